/* Loaded with LD_PRELOAD in front of a program: counts its allocations, writes and reads from the
 * start of main and makes one of them fail, or makes every write or read go short.
 *
 *   KORALIN_FAULT=alloc|write|read   the kind of call that fails once, at call number
 *   KORALIN_FAULT_AT=k               k of that kind (1 is the first); a failed allocation returns
 *                                    NULL with ENOMEM, a failed write or read reports EIO
 *   KORALIN_FAULT=short-write|short-read  every raw write or read moves at most half of its bytes
 *   KORALIN_FAULT_COUNTS=file        at exit, "<allocs> <writes> <reads>\n" is appended to file
 *
 * Writes and reads are counted where a program can see them fail: the raw system calls that reach
 * us through the dynamic linker (read, write, ... as zlib and C++ streams make them) and each call
 * of the C stream functions, whose own system calls stay inside the C library. A failed stream
 * write drops what the stream still buffers and sets its error flag, as a failed flush would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

/* Optimised builds make some stream functions macros; the shim defines the functions themselves. */
#undef fwrite_unlocked
#undef fread_unlocked
#undef getc
#undef putc
#undef getchar
#undef putchar

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *block, size_t size);
extern void *__libc_memalign(size_t alignment, size_t size);

enum kind { ALLOC, WRITE, READ, KINDS };
enum mode { NONE, FAIL_ONCE, SHORT };

static int armed;
static enum mode mode;
static enum kind faulted;
static unsigned long fail_at;
static unsigned long counts[KINDS];
static const char *counts_file;
/* Set while a stream function of ours runs, so the writes and reads it makes itself are not counted
 * twice; its allocations are. */
static int inside;

static int (*real_vfprintf)(FILE *, const char *, va_list);
static int (*real_fputs)(const char *, FILE *);
static int (*real_puts)(const char *);
static int (*real_fputc)(int, FILE *);
static int (*real_putc)(int, FILE *);
static size_t (*real_fwrite)(const void *, size_t, size_t, FILE *);
static size_t (*real_fwrite_unlocked)(const void *, size_t, size_t, FILE *);
static int (*real_fflush)(FILE *);
static int (*real_fclose)(FILE *);
static int (*real_overflow)(FILE *, int);
static size_t (*real_fread)(void *, size_t, size_t, FILE *);
static size_t (*real_fread_unlocked)(void *, size_t, size_t, FILE *);
static char *(*real_fgets)(char *, int, FILE *);
static int (*real_getc)(FILE *);
static int (*real_vfscanf)(FILE *, const char *, va_list);
static ssize_t (*real_getdelim)(char **, size_t *, int, FILE *);
static int (*real_uflow)(FILE *);

/* One fault: returns 1 when this call of the kind is the one that fails. */
static int fails(enum kind k) {
  if (!armed || (inside && k != ALLOC))
    return 0;
  ++counts[k];
  return mode == FAIL_ONCE && faulted == k && counts[k] == fail_at;
}

static int goes_short(enum kind k) {
  return armed && mode == SHORT && faulted == k;
}

static void stream_failed(FILE *fp) {
  if (fp != NULL) {
    if (__fwritable(fp))
      __fpurge(fp);
    fp->_flags |= 0x0020; /* the stream's error flag, _IO_ERR_SEEN */
  }
  errno = EIO;
}

static void write_counts(void) {
  armed = 0;
  if (counts_file == NULL)
    return;
  char line[96];
  const int n =
      snprintf(line, sizeof line, "%lu %lu %lu\n", counts[ALLOC], counts[WRITE], counts[READ]);
  const int fd = (int)syscall(SYS_open, counts_file, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    syscall(SYS_write, fd, line, (size_t)n);
    syscall(SYS_close, fd);
  }
}

/* The form POSIX gives for storing dlsym's result in a function pointer. */
#define RESOLVE_AS(pointer, name) (*(void **)(&(pointer)) = dlsym(RTLD_NEXT, name))
#define RESOLVE(name) RESOLVE_AS(real_##name, #name)

static void resolve(void) {
  RESOLVE(vfprintf);
  RESOLVE(fputs);
  RESOLVE(puts);
  RESOLVE(fputc);
  RESOLVE(putc);
  RESOLVE(fwrite);
  RESOLVE(fwrite_unlocked);
  RESOLVE(fflush);
  RESOLVE(fclose);
  RESOLVE_AS(real_overflow, "__overflow");
  RESOLVE(fread);
  RESOLVE(fread_unlocked);
  RESOLVE(fgets);
  RESOLVE(getc);
  RESOLVE_AS(real_vfscanf, "__isoc99_vfscanf");
  RESOLVE(getdelim);
  RESOLVE_AS(real_uflow, "__uflow");
  const char *kind = getenv("KORALIN_FAULT");
  const char *at = getenv("KORALIN_FAULT_AT");
  counts_file = getenv("KORALIN_FAULT_COUNTS");
  if (kind != NULL && strncmp(kind, "short-", 6) == 0) {
    mode = SHORT;
    faulted = strcmp(kind + 6, "write") == 0 ? WRITE : READ;
  } else if (kind != NULL && at != NULL) {
    mode = FAIL_ONCE;
    faulted = strcmp(kind, "alloc") == 0 ? ALLOC : strcmp(kind, "write") == 0 ? WRITE : READ;
    fail_at = strtoul(at, NULL, 10);
  }
}

/* Main is wrapped so that counting starts with the program's own code, not the start-up of the C
 * and C++ libraries. */
static int (*real_main)(int, char **, char **);

static int counted_main(int argc, char **argv, char **envp) {
  resolve();
  atexit(write_counts);
  armed = 1;
  return real_main(argc, argv, envp);
}

typedef int (*start_main_fn)(int (*)(int, char **, char **), int, char **, void (*)(void),
                             void (*)(void), void (*)(void), void *);

int __libc_start_main(int (*main)(int, char **, char **), int argc, char **argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void *stack_end) {
  start_main_fn real_start;
  RESOLVE_AS(real_start, "__libc_start_main");
  real_main = main;
  return real_start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

/* Allocations. */

void *malloc(size_t size) {
  if (fails(ALLOC)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) {
  if (fails(ALLOC)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size) {
  if (fails(ALLOC)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(block, size);
}

void *reallocarray(void *block, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return NULL;
  }
  return realloc(block, count * size);
}

void *memalign(size_t alignment, size_t size) {
  if (fails(ALLOC)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}

int posix_memalign(void **block, size_t alignment, size_t size) {
  if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  void *p = memalign(alignment, size);
  if (p == NULL)
    return ENOMEM;
  *block = p;
  return 0;
}

/* Raw writes and reads. */

static size_t shortened(size_t count) {
  return count > 1 ? count / 2 : count;
}

ssize_t write(int fd, const void *data, size_t count) {
  if (fails(WRITE)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_write, fd, data, goes_short(WRITE) ? shortened(count) : count);
}

ssize_t pwrite64(int fd, const void *data, size_t count, off_t at) {
  if (fails(WRITE)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_pwrite64, fd, data, goes_short(WRITE) ? shortened(count) : count, at);
}

ssize_t pwrite(int fd, const void *data, size_t count, off_t at) {
  return pwrite64(fd, data, count, at);
}

ssize_t writev(int fd, const struct iovec *parts, int n) {
  if (fails(WRITE)) {
    errno = EIO;
    return -1;
  }
  if (goes_short(WRITE) && n > 0)
    return write(fd, parts[0].iov_base, parts[0].iov_len);
  return syscall(SYS_writev, fd, parts, n);
}

ssize_t read(int fd, void *data, size_t count) {
  if (fails(READ)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_read, fd, data, goes_short(READ) ? shortened(count) : count);
}

ssize_t pread64(int fd, void *data, size_t count, off_t at) {
  if (fails(READ)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_pread64, fd, data, goes_short(READ) ? shortened(count) : count, at);
}

ssize_t pread(int fd, void *data, size_t count, off_t at) {
  return pread64(fd, data, count, at);
}

ssize_t readv(int fd, const struct iovec *parts, int n) {
  if (fails(READ)) {
    errno = EIO;
    return -1;
  }
  if (goes_short(READ) && n > 0)
    return read(fd, parts[0].iov_base, parts[0].iov_len);
  return syscall(SYS_readv, fd, parts, n);
}

/* The kernel's own copies move data to an output: they count as writes. */

ssize_t copy_file_range(int in, off_t *in_at, int out, off_t *out_at, size_t count,
                        unsigned flags) {
  if (fails(WRITE)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_copy_file_range, in, in_at, out, out_at,
                 goes_short(WRITE) ? shortened(count) : count, flags);
}

ssize_t sendfile64(int out, int in, off_t *at, size_t count) {
  if (fails(WRITE)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_sendfile, out, in, at, goes_short(WRITE) ? shortened(count) : count);
}

ssize_t sendfile(int out, int in, off_t *at, size_t count) {
  return sendfile64(out, in, at, count);
}

ssize_t splice(int in, loff_t *in_at, int out, loff_t *out_at, size_t count, unsigned flags) {
  if (fails(WRITE)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_splice, in, in_at, out, out_at, goes_short(WRITE) ? shortened(count) : count,
                 flags);
}

/* Stream writes. */

#define STREAM_CALL(result, call)                                                                  \
  do {                                                                                             \
    ++inside;                                                                                      \
    result = call;                                                                                 \
    --inside;                                                                                      \
  } while (0)

int vfprintf(FILE *fp, const char *format, va_list args) {
  if (fails(WRITE)) {
    stream_failed(fp);
    return -1;
  }
  int n;
  STREAM_CALL(n, real_vfprintf(fp, format, args));
  return n;
}

int fprintf(FILE *fp, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(fp, format, args);
  va_end(args);
  return n;
}

int printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(stdout, format, args);
  va_end(args);
  return n;
}

int vprintf(const char *format, va_list args) {
  return vfprintf(stdout, format, args);
}

int __fprintf_chk(FILE *fp, int flag, const char *format, ...) {
  (void)flag;
  va_list args;
  va_start(args, format);
  const int n = vfprintf(fp, format, args);
  va_end(args);
  return n;
}

int __printf_chk(int flag, const char *format, ...) {
  (void)flag;
  va_list args;
  va_start(args, format);
  const int n = vfprintf(stdout, format, args);
  va_end(args);
  return n;
}

int __vfprintf_chk(FILE *fp, int flag, const char *format, va_list args) {
  (void)flag;
  return vfprintf(fp, format, args);
}

int fputs(const char *text, FILE *fp) {
  if (fails(WRITE)) {
    stream_failed(fp);
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_fputs(text, fp));
  return n;
}

int puts(const char *text) {
  if (fails(WRITE)) {
    stream_failed(stdout);
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_puts(text));
  return n;
}

int fputc(int c, FILE *fp) {
  if (fails(WRITE)) {
    stream_failed(fp);
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_fputc(c, fp));
  return n;
}

int putc(int c, FILE *fp) {
  return fputc(c, fp);
}

int putchar(int c) {
  return fputc(c, stdout);
}

size_t fwrite(const void *data, size_t size, size_t count, FILE *fp) {
  if (fails(WRITE)) {
    stream_failed(fp);
    return 0;
  }
  size_t n;
  STREAM_CALL(n, real_fwrite(data, size, count, fp));
  return n;
}

size_t fwrite_unlocked(const void *data, size_t size, size_t count, FILE *fp) {
  if (fails(WRITE)) {
    stream_failed(fp);
    return 0;
  }
  size_t n;
  STREAM_CALL(n, real_fwrite_unlocked(data, size, count, fp));
  return n;
}

/* Called by the inline putc_unlocked when a stream's buffer is full. */
int __overflow(FILE *fp, int c) {
  if (fails(WRITE)) {
    stream_failed(fp);
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_overflow(fp, c));
  return n;
}

int fflush(FILE *fp) {
  if (fp != NULL && __fwritable(fp) && fails(WRITE)) {
    stream_failed(fp);
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_fflush(fp));
  return n;
}

int fclose(FILE *fp) {
  if (__fwritable(fp) && fails(WRITE)) {
    __fpurge(fp);
    int ignored;
    STREAM_CALL(ignored, real_fclose(fp));
    (void)ignored;
    errno = EIO;
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_fclose(fp));
  return n;
}

/* Stream reads. */

size_t fread(void *data, size_t size, size_t count, FILE *fp) {
  if (fails(READ)) {
    stream_failed(fp);
    return 0;
  }
  size_t n;
  STREAM_CALL(n, real_fread(data, size, count, fp));
  return n;
}

size_t fread_unlocked(void *data, size_t size, size_t count, FILE *fp) {
  if (fails(READ)) {
    stream_failed(fp);
    return 0;
  }
  size_t n;
  STREAM_CALL(n, real_fread_unlocked(data, size, count, fp));
  return n;
}

size_t __fread_chk(void *data, size_t room, size_t size, size_t count, FILE *fp) {
  (void)room;
  return fread(data, size, count, fp);
}

char *fgets(char *line, int room, FILE *fp) {
  if (fails(READ)) {
    stream_failed(fp);
    return NULL;
  }
  char *n;
  STREAM_CALL(n, real_fgets(line, room, fp));
  return n;
}

int getc(FILE *fp) {
  if (fails(READ)) {
    stream_failed(fp);
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_getc(fp));
  return n;
}

int fgetc(FILE *fp) {
  return getc(fp);
}

int getchar(void) {
  return getc(stdin);
}

/* Called by the inline getc_unlocked when a stream's buffer is empty. */
int __uflow(FILE *fp) {
  if (fails(READ)) {
    stream_failed(fp);
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_uflow(fp));
  return n;
}

int __isoc99_vfscanf(FILE *fp, const char *format, va_list args) {
  if (fails(READ)) {
    stream_failed(fp);
    return EOF;
  }
  int n;
  STREAM_CALL(n, real_vfscanf(fp, format, args));
  return n;
}

int __isoc99_fscanf(FILE *fp, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = __isoc99_vfscanf(fp, format, args);
  va_end(args);
  return n;
}

int __isoc99_scanf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = __isoc99_vfscanf(stdin, format, args);
  va_end(args);
  return n;
}

ssize_t getdelim(char **line, size_t *room, int delimiter, FILE *fp) {
  if (fails(READ)) {
    stream_failed(fp);
    return -1;
  }
  ssize_t n;
  STREAM_CALL(n, real_getdelim(line, room, delimiter, fp));
  return n;
}

ssize_t getline(char **line, size_t *room, FILE *fp) {
  return getdelim(line, room, '\n', fp);
}
