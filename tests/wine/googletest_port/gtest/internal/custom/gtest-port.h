#ifndef TAVRIN_TESTS_WINE_GOOGLETEST_PORT_H_
#define TAVRIN_TESTS_WINE_GOOGLETEST_PORT_H_

// GoogleTest's place for a port's own choices, for the cross build of the
// wine leg. On Windows GoogleTest takes its locks and threads from Win32,
// all but the Notification that starts the threads of its own tests, which
// it builds on std::mutex; the win32 thread model of mingw-w64 has none.
// This one waits on a flag: no case of ours starts a thread.

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) Sleep(1);
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal

#endif  // TAVRIN_TESTS_WINE_GOOGLETEST_PORT_H_
