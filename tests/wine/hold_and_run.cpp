// hold_and_run FILE PROGRAM: opens FILE as another Windows program may hold
// it (sharing reading, writing and deletion, and asking for delete access),
// runs PROGRAM in the current folder with this program's standard handles,
// and ends with its exit code once it has ended; FILE is closed last. Exit
// code 125: FILE could not be opened; 126: PROGRAM could not be started.

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_and_run FILE PROGRAM\n");
    return 2;
  }
  // Not inherited: only this program holds it.
  const HANDLE held = CreateFileA(argv[1], GENERIC_READ | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_and_run: %s cannot be opened: error %lu\n", argv[1], GetLastError());
    return 125;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  std::string commandLine = std::string("\"") + argv[2] + "\"";
  if (!CreateProcessA(argv[2], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "hold_and_run: %s cannot be started: error %lu\n", argv[2],
                 GetLastError());
    CloseHandle(held);
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(held);
  return static_cast<int>(exitCode);
}
