// Runs a piece of test code in a child process and captures how it ended and what it printed.
#pragma once

#include <functional>
#include <string>

struct ChildExit {
  int status = -1; // exit status, or -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// Runs body in a forked child with standard output and error captured; a body that returns ends
// the child with status 0.
ChildExit run_in_child(const std::function<void()> &body);
