// Keeps an outside library's own messages off the terminal while it runs, for tools whose one
// message says what went wrong: standard error goes to /dev/null from construction to
// destruction, and what the tool itself wrote before is flushed first.
#pragma once

struct QuietStderr {
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr &) = delete;
  QuietStderr &operator=(const QuietStderr &) = delete;
  int saved; // the duplicate of the real standard error, -1 when it could not be made
};
