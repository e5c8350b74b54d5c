/* The floor of one tavrin job: the input and output a run cannot avoid, and
 * nothing else. It reads each input completely and writes each of tavrin's
 * outputs with one write call: the reports, the console bytes, and after a
 * reset the backup and the cleared statistics. It is linked statically, as
 * the least a process can be.
 *
 * Built as it is, each input is read into one buffer of its size. Built with
 * -DFLOOR_STRICT, the strictest floor: an input marked streamed (the
 * configuration file, which no output copies) is read through one reused
 * 64 KiB buffer instead, still every byte of it, so that no fresh page is
 * faulted in for bytes that are only looked at once.
 *
 * The job comes from floor_job.h, which run_bench.sh writes from a tavrin run
 * on the same inputs; the output bytes are built into this program (.incbin),
 * so producing them costs nothing but the write. The header lists
 *
 *   FLOOR_BLOB(symbol, "absolute path of the bytes")
 *   static const struct floor_input floor_inputs[] = {{path, ...}, ...};
 *   static const struct floor_output floor_outputs[] = {{path, ...}, ...};
 *
 * An output with no path goes to standard output; one with in_place >= 0
 * rewrites that input through its open descriptor from offset 0, as the
 * reset does with the statistics file; one with copy_of >= 0 is the backup:
 * the bytes that input was read with, written under a temporary name with
 * the input's permission bits, flushed to the disk, renamed over the
 * output's name once complete and the folder flushed after it, as the reset
 * does: its backup is durable before the first counter is cleared.
 *
 * Ends with 0, or with 1 and a message when any call fails or falls short.
 */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct floor_input {
  const char* path;
  int rewritten; /* opened for reading and writing */
  int streamed;  /* with FLOOR_STRICT, read through the reused buffer */
};

struct floor_output {
  const char* path; /* NULL: standard output */
  const unsigned char* begin;
  const unsigned char* end;
  int copy_of;  /* >= 0: the bytes of that input instead of begin..end */
  int in_place; /* >= 0: written into that input's descriptor at 0 */
};

#define FLOOR_BLOB(symbol, file)                                   \
  extern const unsigned char symbol[], symbol##_end[];             \
  __asm__(".pushsection .rodata\n.balign 64\n" #symbol ":\n"       \
          ".incbin \"" file "\"\n" #symbol "_end:\n.popsection\n");

#include "floor_job.h"

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

#ifdef FLOOR_STRICT
enum { kStreamed = 1 };
#else
enum { kStreamed = 0 };
#endif

static unsigned char stream_buffer[64 * 1024];

static void fail(const char* what, const char* path) {
  fprintf(stderr, "floor: %s %s: %s\n", what, path ? path : "standard output",
          strerror(errno));
  exit(1);
}

/* One call unless the kernel splits it; a short count is taken up again. */
static void write_all(int fd, off_t offset, const unsigned char* p, size_t n,
                      const char* path) {
  while (n > 0) {
    ssize_t done = offset >= 0 ? pwrite(fd, p, n, offset) : write(fd, p, n);
    if (done <= 0) fail("cannot write", path);
    p += done;
    n -= (size_t)done;
    if (offset >= 0) offset += done;
  }
}

/* count bytes of fd into p, or through the reused buffer when p is NULL. */
static void read_all(int fd, unsigned char* p, size_t count, const char* path) {
  for (size_t got = 0; got < count;) {
    size_t want = count - got;
    unsigned char* into = p ? p + got : stream_buffer;
    if (!p && want > sizeof stream_buffer) want = sizeof stream_buffer;
    ssize_t n = read(fd, into, want);
    if (n <= 0) fail("cannot read", path);
    got += (size_t)n;
  }
}

/* exact_mode: the file gets mode whatever the umask takes away; durable: its
 * bytes are on the disk before it is closed. */
static void write_file(const char* path, mode_t mode, int exact_mode, int durable,
                       const unsigned char* p, size_t n) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) fail("cannot create", path);
  if (exact_mode && fchmod(fd, mode) != 0) fail("cannot set the mode of", path);
  write_all(fd, -1, p, n, path);
  if (durable && fsync(fd) != 0) fail("cannot flush", path);
  if (close(fd) != 0) fail("cannot close", path);
}

/* The names of the folder path lies in, on the disk. */
static void flush_folder_of(const char* path) {
  char folder[4096];
  const char* slash = strrchr(path, '/');
  size_t length = slash ? (size_t)(slash - path) : 0;
  if (length >= sizeof folder) fail("too long a name", path);
  if (slash && length == 0) length = 1;
  memcpy(folder, slash ? path : ".", slash ? length : 1);
  folder[slash ? length : 1] = '\0';
  int fd = open(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) fail("cannot open the folder of", path);
  if (fsync(fd) != 0) fail("cannot flush the folder of", path);
  if (close(fd) != 0) fail("cannot close the folder of", path);
}

int main(void) {
  int fds[COUNT(floor_inputs)];
  unsigned char* data[COUNT(floor_inputs)];
  size_t sizes[COUNT(floor_inputs)];
  mode_t modes[COUNT(floor_inputs)];

  for (size_t i = 0; i < COUNT(floor_inputs); ++i) {
    const char* path = floor_inputs[i].path;
    int fd = open(path, floor_inputs[i].rewritten ? O_RDWR : O_RDONLY);
    struct stat st;
    if (fd < 0) fail("cannot open", path);
    if (fstat(fd, &st) != 0) fail("cannot stat", path);
    sizes[i] = (size_t)st.st_size;
    modes[i] = st.st_mode & 0777;
    data[i] = NULL;
    if (!(kStreamed && floor_inputs[i].streamed)) {
      data[i] = malloc(sizes[i] ? sizes[i] : 1);
      if (!data[i]) fail("no memory for", path);
    }
    read_all(fd, data[i], sizes[i], path);
    if (floor_inputs[i].rewritten) {
      fds[i] = fd;
    } else {
      if (close(fd) != 0) fail("cannot close", path);
      fds[i] = -1;
    }
  }

  for (size_t i = 0; i < COUNT(floor_outputs); ++i) {
    const struct floor_output* o = &floor_outputs[i];
    if (o->copy_of >= 0) {
      /* The temporary name lies beside the target, so the rename stays on
       * one file system. */
      static const char temporary[] = "floor-backup.tmp";
      if (!data[o->copy_of]) fail("cannot copy a streamed input to", o->path);
      write_file(temporary, modes[o->copy_of], 1, 1, data[o->copy_of], sizes[o->copy_of]);
      if (rename(temporary, o->path) != 0) fail("cannot rename to", o->path);
      flush_folder_of(o->path);
    } else if (o->in_place >= 0) {
      write_all(fds[o->in_place], 0, o->begin, (size_t)(o->end - o->begin), o->path);
    } else if (!o->path) {
      write_all(STDOUT_FILENO, -1, o->begin, (size_t)(o->end - o->begin), o->path);
    } else {
      write_file(o->path, 0666, 0, 0, o->begin, (size_t)(o->end - o->begin));
    }
  }

  for (size_t i = 0; i < COUNT(floor_inputs); ++i) {
    if (fds[i] >= 0 && close(fds[i]) != 0) fail("cannot close", floor_inputs[i].path);
  }
  return 0;
}
