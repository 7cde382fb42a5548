/*
 * Decides whether a run under a fault behaved soundly, by comparing it with runs of the same case
 * without faults. expected_results() makes those runs first and records the standard output, the
 * final outputs and the contents a failed run may leave. After the faulty run, unsound() judges
 * how it ended and what it printed, then damage() inspects the folder. Findings are joined into
 * one string, and an empty string means nothing was found. The case must be the same throughout,
 * since the recorded outputs are looked up by its output names.
 */
#include "run_checks.h"

#include "run_program.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// The caller must make sure that at + count does not pass the end of bytes.
bool digits(const std::string &bytes, size_t at, size_t count) {
  for (size_t i = at; i < at + count; ++i)
    if (bytes[i] < '0' || bytes[i] > '9')
      return false;
  return true;
}

// The bytes with every time of day (12:34:56) and date (2026.12.22) turned into zeros: scene
// headers carry the moment they were written, which differs between two runs a second apart.
std::string without_times(std::string bytes) {
  // Ten is the length of a date, the longer pattern, so the lookups below stay inside the string.
  // Adding to at, not subtracting from size(), keeps strings shorter than ten from wrapping round.
  for (size_t at = 0; at + 10 <= bytes.size(); ++at) {
    const bool time = digits(bytes, at, 2) && bytes[at + 2] == ':' && digits(bytes, at + 3, 2) &&
                      bytes[at + 5] == ':' && digits(bytes, at + 6, 2);
    const bool date = digits(bytes, at, 4) && bytes[at + 4] == '.' && digits(bytes, at + 5, 2) &&
                      bytes[at + 7] == '.' && digits(bytes, at + 8, 2);
    // Separators stay as they are, so 12:34:56 becomes 00:00:00 and the length does not change.
    if (time || date)
      for (size_t i = at; i < at + (time ? 8 : 10); ++i)
        bytes[i] = bytes[i] == ':' || bytes[i] == '.' ? bytes[i] : '0';
  }
  return bytes;
}

} // namespace

bool same_output(const std::string &a, const std::string &b) {
  // The masked copies are made only when the sizes agree and the plain bytes differ.
  return a.size() == b.size() && (a == b || without_times(a) == without_times(b));
}

std::string old_destination(const ProgramCase &c) {
  return c.old_outputs_from.empty() ? "the old destination\n"
                                    : fixture_files().at(c.old_outputs_from);
}

void prepare_folder(const std::string &folder, const ProgramCase &c) {
  put_fixtures(folder);
  for (const std::string &name : c.outputs)
    write_file(folder + "/" + name, old_destination(c));
}

bool expected_results(const ProgramCase &c, const std::vector<std::string> &env, Expected *expected,
                      std::string *why) {
  // Partial runs come first, so out and outputs end with the values of the full run, while kept
  // collects the result of each. Every run gets a fresh folder and so starts from the old
  // destination, not from the previous result.
  std::vector<std::vector<std::string>> runs = c.partial_args;
  runs.push_back(c.args);
  for (const std::string &name : c.outputs)
    expected->kept[name] = {old_destination(c)};
  for (const std::vector<std::string> &args : runs) {
    TempDir work;
    prepare_folder(work.path, c);
    RunSpec spec;
    spec.program = program_path(c.program);
    spec.args = args;
    spec.env = env;
    spec.cwd = work.path;
    const FaultRun done = run(spec);
    if (done.status != 0) {
      *why = c.program + " fails without faults: " + done.err + done.out;
      return false;
    }
    expected->out = done.out;
    for (const std::string &name : c.outputs) {
      expected->outputs[name] = read_file(work.file(name));
      expected->kept[name].push_back(expected->outputs[name]);
    }
  }
  return true;
}

std::string damage(const ProgramCase &c, bool succeeded, const std::string &folder,
                   const Expected &expected, const std::map<std::string, std::string> &inputs,
                   const std::set<std::string> &also_there) {
  std::string found;
  for (const std::string &name : c.outputs) {
    const std::string path = folder + "/" + name;
    // The old destination stood here before the run, so a missing file is a loss whether the run
    // succeeded or failed.
    if (!std::filesystem::exists(path)) {
      found += name + " is gone; ";
      continue;
    }
    const std::string bytes = read_file(path);
    if (succeeded && !same_output(bytes, expected.outputs.at(name)))
      found += "succeeds with " + name + " other than without faults; ";
    const std::vector<std::string> &kept = expected.kept.at(name);
    // A failed run may also leave the complete result, which is the last entry in kept: it can
    // fail after its output is in place.
    if (!succeeded && std::none_of(kept.begin(), kept.end(),
                                   [&](const std::string &k) { return same_output(bytes, k); }))
      found += "leaves a damaged " + name + "; ";
  }
  std::set<std::string> allowed = also_there;
  allowed.insert(c.outputs.begin(), c.outputs.end());
  for (const auto &[name, bytes] : inputs) {
    allowed.insert(name);
    // Inputs are compared byte for byte, without masking times, because a run has no reason to
    // rewrite them.
    if (read_file(folder + "/" + name) != bytes)
      found += "changes its input " + name + "; ";
  }
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (!allowed.contains(entry.path().filename().string())) {
      // With an error code, file_size() does not throw for an entry that has no file size, such as
      // a folder, and the leftover is still reported.
      std::error_code not_a_file;
      found += "leaves " + entry.path().filename().string() + " (" +
               std::to_string(entry.file_size(not_a_file)) + " bytes) behind; ";
    }
  return found;
}

std::string unsound(const ProgramCase &c, const FaultRun &run, const std::string &folder,
                    const Expected &expected, const std::set<std::string> &also_there) {
  std::string found;
  // Only the first matching branch reports, so a run that timed out is not also blamed for a
  // signal or for silence. The signal number is recovered from the status: 139 gives 11.
  if (run.timed_out)
    found += "hangs; ";
  else if (run.signalled)
    found += "ends with signal " + std::to_string(run.status - 128) + "; ";
  else if (run.status != 0 && run.err.empty() && !(c.messages_on_stdout && !run.out.empty()))
    found += "fails with status " + std::to_string(run.status) + " and no message; ";
  if (run.status == 0 && run.out != expected.out)
    found += "succeeds with other standard output; ";
  // The files are checked even after a hang or a crash. Status 0 alone decides whether the
  // complete result is demanded or a kept one will do.
  return found + damage(c, run.status == 0, folder, expected, fixture_files(), also_there);
}
