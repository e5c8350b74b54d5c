/* Times programs side by side: each round runs every command once, in the
 * given order in even rounds and in the reverse order in odd ones, so that
 * neither always runs first after the other. A command's time is the wall
 * clock (CLOCK_MONOTONIC) from just before posix_spawn to just after its
 * waitpid; its standard output goes to /dev/null.
 *
 *   pair_timer ROUNDS WARMUP [--restore DEST SOURCE]... [--remove PATH]...
 *              -- PROGRAM [ARG]... [-- PROGRAM [ARG]...]...
 *
 * Before every run, untimed, each DEST is rewritten with the bytes SOURCE had
 * when the timer started and each PATH is removed, so that every run starts
 * from the same files. WARMUP rounds run first and are not reported. Then one
 * line per round: the seconds of each command, in the order given, separated
 * by tabs. Ends with 1 and a message when a run fails or ends with a status
 * other than 0.
 */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMaxItems = 16 };

struct restore {
  const char* dest;
  unsigned char* bytes;
  size_t size;
};

static void die(const char* what, const char* name) {
  fprintf(stderr, "pair_timer: %s %s: %s\n", what, name, strerror(errno));
  exit(1);
}

static void usage(void) {
  fprintf(stderr,
          "usage: pair_timer ROUNDS WARMUP [--restore DEST SOURCE]... [--remove PATH]...\n"
          "                  -- PROGRAM [ARG]... [-- PROGRAM [ARG]...]...\n");
  exit(2);
}

static void load(struct restore* r, const char* source) {
  int fd = open(source, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) die("cannot open", source);
  r->size = (size_t)st.st_size;
  r->bytes = malloc(r->size ? r->size : 1);
  if (!r->bytes) die("no memory for", source);
  for (size_t got = 0; got < r->size;) {
    ssize_t n = read(fd, r->bytes + got, r->size - got);
    if (n <= 0) die("cannot read", source);
    got += (size_t)n;
  }
  close(fd);
}

/* In place and to the same length, as a fresh copy would leave it. */
static void put_back(const struct restore* r) {
  int fd = open(r->dest, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) die("cannot restore", r->dest);
  for (size_t done = 0; done < r->size;) {
    ssize_t n = pwrite(fd, r->bytes + done, r->size - done, (off_t)done);
    if (n <= 0) die("cannot restore", r->dest);
    done += (size_t)n;
  }
  if (ftruncate(fd, (off_t)r->size) != 0 || close(fd) != 0) die("cannot restore", r->dest);
}

static double run(char** argv, const posix_spawn_file_actions_t* actions) {
  struct timespec start, stop;
  pid_t pid;
  int status;
  clock_gettime(CLOCK_MONOTONIC, &start);
  errno = posix_spawn(&pid, argv[0], actions, NULL, argv, environ);
  if (errno != 0) die("cannot start", argv[0]);
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) die("cannot wait for", argv[0]);
  }
  clock_gettime(CLOCK_MONOTONIC, &stop);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "pair_timer: %s ended with status %d\n", argv[0], status);
    exit(1);
  }
  return (double)(stop.tv_sec - start.tv_sec) + (double)(stop.tv_nsec - start.tv_nsec) * 1e-9;
}

int main(int argc, char** argv) {
  struct restore restores[kMaxItems];
  const char* removes[kMaxItems];
  char** commands[kMaxItems];
  int n_restores = 0, n_removes = 0, n_commands = 0;
  if (argc < 5) usage();
  char* end;
  long rounds = strtol(argv[1], &end, 10);
  if (*end || rounds < 1) usage();
  long warmup = strtol(argv[2], &end, 10);
  if (*end || warmup < 0) usage();

  int i = 3;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    if (strcmp(argv[i], "--restore") == 0 && i + 2 < argc && n_restores < kMaxItems) {
      restores[n_restores].dest = argv[i + 1];
      load(&restores[n_restores++], argv[i + 2]);
      i += 2;
    } else if (strcmp(argv[i], "--remove") == 0 && i + 1 < argc && n_removes < kMaxItems) {
      removes[n_removes++] = argv[++i];
    } else {
      usage();
    }
  }
  /* Each "--" ends the arguments before it and starts a command. */
  for (; i < argc; ++i) {
    if (strcmp(argv[i], "--") != 0) continue;
    argv[i] = NULL;
    if (i + 1 >= argc || strcmp(argv[i + 1], "--") == 0 || n_commands == kMaxItems) usage();
    commands[n_commands++] = &argv[i + 1];
  }
  if (n_commands == 0) usage();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  double seconds[kMaxItems];
  for (long round = -warmup; round < rounds; ++round) {
    for (int k = 0; k < n_commands; ++k) {
      int c = (round & 1) ? n_commands - 1 - k : k;
      for (int r = 0; r < n_restores; ++r) put_back(&restores[r]);
      for (int r = 0; r < n_removes; ++r) {
        if (unlink(removes[r]) != 0 && errno != ENOENT) die("cannot remove", removes[r]);
      }
      seconds[c] = run(commands[c], &actions);
    }
    if (round < 0) continue;
    for (int c = 0; c < n_commands; ++c) printf("%s%.9f", c ? "\t" : "", seconds[c]);
    putchar('\n');
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
