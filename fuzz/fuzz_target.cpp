// libFuzzer entry: one whole run of the program on the in-memory platform per
// input, in the layout of tests/support/fuzz_input.h. Sanitizer reports,
// crashes and leaks end the fuzzer by themselves; a run that ends in a way
// no input may cause aborts with the rule it broke.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem =
      tavrin::testing::RunFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "tavrin_fuzz: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
