// Runs a program as on a file system that cannot refuse a replacement in
// the rename itself: renameat2 fails with EINVAL, through a seccomp filter.
// With "nolinks" first, link and linkat fail with EPERM too, as on FAT.
// Usage: rename_unsupported [nolinks] PROGRAM [ARGUMENT...]

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int first = 1;
  const bool noLinks = argc > 1 && std::strcmp(argv[1], "nolinks") == 0;
  if (noLinks) ++first;
  if (argc <= first) {
    std::fprintf(stderr, "usage: rename_unsupported [nolinks] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  // Without nolinks the link calls jump to the end as allowed.
  const unsigned char linkErrno = noLinks ? EPERM : 0;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 2, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, linkErrno == 0
                                    ? SECCOMP_RET_ALLOW
                                    : SECCOMP_RET_ERRNO | (linkErrno & SECCOMP_RET_DATA)),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("rename_unsupported: seccomp");
    return 2;
  }
  execv(argv[first], argv + first);
  std::perror("rename_unsupported: exec");
  return 2;
}
