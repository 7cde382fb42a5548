// Judging what a run of a program did to its folder against fault-free runs.
#pragma once

#include "fault_run.h"
#include "program_cases.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// What fault-free runs of a case produce.
struct Expected {
  std::string out;                                      // standard output of the run
  std::map<std::string, std::string> outputs;           // each output file's bytes
  std::map<std::string, std::vector<std::string>> kept; // what each may hold after a failure
};

// True when two output files are the same but for the times and dates written into them.
bool same_output(const std::string &a, const std::string &b);

// What the old destination files of c hold before a run.
std::string old_destination(const ProgramCase &c);

// Fills folder with the fixture files and an old destination at each output of c.
void prepare_folder(const std::string &folder, const ProgramCase &c);

// Runs c and its partial runs without faults (the environment may load the shim to count) and
// records what they produce; empty when a run fails, with its message in *why.
bool expected_results(const ProgramCase &c, const std::vector<std::string> &env, Expected *expected,
                      std::string *why);

// What a run of c left wrong in folder: after a success, outputs that differ from the fault-free
// ones; after a failure, a destination that holds anything but its old bytes or a complete result;
// always, a changed input or a file that was not there before (besides the names in also_there).
// Empty when nothing is wrong.
std::string damage(const ProgramCase &c, bool succeeded, const std::string &folder,
                   const Expected &expected, const std::map<std::string, std::string> &inputs,
                   const std::set<std::string> &also_there = {});

// Everything unsound about a run of c on the fixture files in folder: a crash, a hang, a failure
// without a message, a success with other standard output, or any damage. Empty when it was sound.
std::string unsound(const ProgramCase &c, const FaultRun &run, const std::string &folder,
                    const Expected &expected, const std::set<std::string> &also_there = {});
