#ifndef TAVRIN_TESTS_SUPPORT_MEMORY_PLATFORM_INTERNAL_H_
#define TAVRIN_TESTS_SUPPORT_MEMORY_PLATFORM_INTERNAL_H_

// Between the memory platform and RunToEnd, which lives in a file of its own
// so that the platform links without the program.

namespace tavrin::testing::internal {

// What a fresh process would see: empty console and standard error
// captures, operations numbered from 1 again. Files, directories, planned
// failures, date and free space stay as the test set them.
void StartRun();

// Whether the program's requests for memory are counted (and failed as
// planned) from now on.
void CountAllocations(bool on);

}  // namespace tavrin::testing::internal

#endif  // TAVRIN_TESTS_SUPPORT_MEMORY_PLATFORM_INTERNAL_H_
