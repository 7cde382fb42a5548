// The small inputs the programs run on in the fault suites, and one run of each program.
#pragma once

#include <map>
#include <string>
#include <vector>

// One run of a built program on the fixture files.
struct ProgramCase {
  std::string name;                 // names the test: "morph", "scene_import_raw"
  std::string program;              // a program of the build's bin folder
  std::vector<std::string> args;    // file names are relative to the working folder
  std::vector<std::string> outputs; // the files the run writes
  // Other runs whose outputs a failed run may leave in place of the old ones: iterop's earlier
  // iterations, the last complete result when a later run fails.
  std::vector<std::vector<std::string>> partial_args;
  bool messages_on_stdout = false; // the image library's fatal reports go to standard output
  // The fixture whose bytes stand at each output before a run; a short text when empty. iterop's
  // old output is a scene, so that a run from it can fail only where iterop loses it.
  std::string old_outputs_from = {};
};

const std::vector<ProgramCase> &program_cases();

// The path of a built program.
std::string program_path(const std::string &program);

// What every run needs: the data dictionaries, and morph first on PATH for iterop.
std::vector<std::string> program_environment();

// The fixture files by name, with their bytes; made once per process by the real programs.
const std::map<std::string, std::string> &fixture_files();

// Writes every fixture file into folder.
void put_fixtures(const std::string &folder);
