// Runs a built program as a child process and captures what it does, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

// Set the fields a test needs on a default-made record (GCC warns on partial designated lists).
struct RunOptions {
  std::string stdin_text;       // fed through a pipe unless stdin_path is set
  std::string stdin_path;       // when set, standard input is this file
  std::string stdout_path;      // when set, standard output goes to this file (e.g. /dev/full)
  std::vector<std::string> env; // "NAME=value" sets or replaces, a bare "NAME" unsets
  std::string cwd;              // working directory of the child, the caller's when empty
};

struct ProgramRun {
  int status = -1; // exit status 0..255, or 128 + signal number when killed
  bool signalled = false;
  std::string out; // standard output, empty when stdout_path was set
  std::string err; // standard error
};

// This process's environment with changes made: "NAME=value" sets or replaces, a bare "NAME"
// unsets.
std::vector<std::string> child_environment(const std::vector<std::string> &changes);

// Starts program with args (argv[0] is the program path itself), waits for it and returns what it
// printed and how it ended. Never goes through a shell.
ProgramRun run_program(const std::string &program, const std::vector<std::string> &args,
                       const RunOptions &options = {});

// As run_program, but with argv[0] given separately (for programs that print their invocation
// name).
ProgramRun run_program_as(const std::string &program, const std::string &argv0,
                          const std::vector<std::string> &args, const RunOptions &options = {});

// A fresh directory under the system's temporary folder, removed with everything in it at the end
// of the scope.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::string file(const std::string &name) const {
    return path + "/" + name;
  }
  std::string path;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
