// Every program on a small input, with one allocation, write or read failing, or with every write
// or read going short: each run must end with a message and a non-zero status or succeed with
// exactly the output of a run without faults. KORALIN_FAULT_EVERY_K=1 tries every k instead of a
// sample (see README.md in this folder).
#include "fault_run.h"
#include "program_cases.h"
#include "run_checks.h"
#include "run_program.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <tuple>

// Test names show the case's name, not its bytes.
void PrintTo(const ProgramCase &c, std::ostream *os) {
  *os << c.name;
}

namespace {

const std::vector<std::string> kinds = {"alloc", "write", "read", "short-write", "short-read"};

// Cases that still fail in programs mended elsewhere: their findings are shown and the test is
// skipped, so the suite stays green while they are open. Take a line out once its case is sound.
struct KnownFailure {
  const char *test; // "<case>_<kind>", as the test is named
  const char *reason;
};
// None is open now; a case found failing goes here with its reason until it is mended.
const std::vector<KnownFailure> known_failures = {};

const char *known_reason(const std::string &test) {
  for (const KnownFailure &known : known_failures)
    if (test == known.test)
      return known.reason;
  return nullptr;
}

std::string test_name(const ProgramCase &c, const std::string &kind) {
  std::string name = c.name + "_" + kind;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The largest count of each kind over the processes of a run (iterop's children count apart).
std::vector<unsigned long> read_counts(const std::string &path) {
  std::vector<unsigned long> most(3, 0);
  std::ifstream in(path);
  for (unsigned long alloc, write, read; in >> alloc >> write >> read;) {
    most[0] = std::max(most[0], alloc);
    most[1] = std::max(most[1], write);
    most[2] = std::max(most[2], read);
  }
  return most;
}

// The first k one by one, where start-up failures cluster, then an even spread up to the total.
std::vector<unsigned long> sample_of(unsigned long total) {
  std::vector<unsigned long> ks;
  const bool every = std::getenv("KORALIN_FAULT_EVERY_K") != nullptr;
  const unsigned long head = every ? total : std::min(total, 8ul);
  for (unsigned long k = 1; k <= head; ++k)
    ks.push_back(k);
  const unsigned long spread = 40;
  for (unsigned long i = 1; head < total && i <= spread; ++i) {
    const unsigned long k = head + (total - head) * i / spread;
    if (k > ks.back())
      ks.push_back(k);
  }
  return ks;
}

std::vector<std::string> shim_environment(const std::string &kind, unsigned long k,
                                          const std::string &counts) {
  std::vector<std::string> env = program_environment();
  env.push_back("LD_PRELOAD=" FAULT_SHIM);
  env.push_back("KORALIN_FAULT=" + kind);
  env.push_back("KORALIN_FAULT_AT=" + std::to_string(k));
  if (!counts.empty())
    env.push_back("KORALIN_FAULT_COUNTS=" + counts);
  return env;
}

class EveryFault : public testing::TestWithParam<std::tuple<ProgramCase, std::string>> {};

TEST_P(EveryFault, EndsWithAMessageOrSucceedsSoundly) {
  if (KORALIN_SANITIZED)
    GTEST_SKIP() << "the shim's allocator cannot stand in front of the sanitizers' own";
  const auto &[c, kind] = GetParam();
  TempDir scratch;
  const std::string counts = scratch.file("counts");
  Expected expected;
  std::string why;
  if (!expected_results(c, shim_environment("none", 0, counts), &expected, &why))
    GTEST_SKIP() << why;
  const std::vector<unsigned long> totals = read_counts(counts);
  std::vector<unsigned long> ks = {0};
  if (!kind.starts_with("short-"))
    ks = sample_of(totals[kind == "alloc" ? 0 : kind == "write" ? 1 : 2]);

  std::ostringstream findings;
  int sound = 0;
  for (unsigned long k : ks) {
    TempDir work;
    prepare_folder(work.path, c);
    RunSpec spec;
    spec.program = program_path(c.program);
    spec.args = c.args;
    spec.env = shim_environment(kind, k, "");
    spec.cwd = work.path;
    spec.time_limit = 10;
    const FaultRun done = run(spec);
    const std::string found = unsound(c, done, work.path, expected);
    if (found.empty())
      ++sound;
    else
      findings << "  " << kind << " k=" << k << ": " << found << "status " << done.status
               << ", stderr: " << done.err.substr(0, 200) << "\n";
  }
  std::printf("%s %s: %zu faults tried, %d survived soundly\n", c.name.c_str(), kind.c_str(),
              ks.size(), sound);
  if (sound == static_cast<int>(ks.size()))
    return;
  if (const char *reason = known_reason(test_name(c, kind)))
    GTEST_SKIP() << "known failure (" << reason << "):\n" << findings.str();
  ADD_FAILURE() << findings.str();
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryFault,
                         testing::Combine(testing::ValuesIn(program_cases()),
                                          testing::ValuesIn(kinds)),
                         [](const auto &param_info) {
                           return test_name(std::get<0>(param_info.param),
                                            std::get<1>(param_info.param));
                         });

} // namespace
