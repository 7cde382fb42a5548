/*
 * Checks the program from outside: a child process gets a cost table on standard input or as a
 * file, and its exit status, standard error and report are compared with expected text. For runs
 * that should succeed, expect_report compares the report to the last character, edge order
 * included, while expect_tree ignores the order of the edges. Failures are checked on the
 * ProgramRun itself, because both helpers demand status 0 and an empty standard error. The tables
 * are shared constants, and files go into a TempDir local to one test, so no test depends on
 * another.
 */
#include "run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The input reaches standard input even when args name a file; such calls pass "", which the
// program would reject as a table, so a correct report proves that the file was read.
ProgramRun run_branching(const std::vector<std::string> &args, const std::string &input) {
  RunOptions options;
  options.stdin_text = input;
  return run_program(BRANCHING_BIN, args, options);
}

// The cost is compared as text, so callers must write it as the stream prints it, with six
// significant digits: 1234567 becomes "1.23457e+06".
std::string report(const std::vector<std::string> &edges, const std::string &cost) {
  std::string text = "This is the minimum branching\n";
  for (const std::string &e : edges)
    text += "(" + e + ")\n";
  return text + "Tree cost = " + cost + "\n";
}

// Rows are sources and columns are targets: a -> b costs 1 and b -> c costs 1, which gives the
// tree of cost 2.
const std::string three_nodes = "3 nodes\na b c\n0 1 5\n2 0 1\n3 4 0\n";
// Every tree costs 2 here, so the expected reports also pin which of several equally light edges
// is chosen and in what order edges are printed.
const std::string three_equal = "3 nodes\na b c\n0 1 1\n1 0 1\n1 1 0\n";
// The best tree costs 1 + 1 + 2 = 4 from v0 (v0 -> v2 -> v1 -> v3) and 2 + 1 + 1 = 4 from v3 (v3
// -> v1 -> v0 -> v2), so the root changes the edges but not the total.
const std::string four_nodes = "4 nodes\nv0 v1 v2 v3\n0 5 1 9\n1 0 7 2\n3 1 0 8\n6 2 4 0\n";

struct Case {
  const char *what;
  std::string input;
  std::vector<std::string> args;
  std::string out;
};

void expect_report(const Case &c) {
  const ProgramRun run = run_branching(c.args, c.input);
  EXPECT_EQ(run.status, 0) << c.what;
  EXPECT_EQ(run.err, "") << c.what;
  EXPECT_EQ(run.out, c.out) << c.what;
}

// For trees whose edge order no rule of interest fixes: the edges as a set, then the cost.
void expect_tree(const ProgramRun &run, std::vector<std::string> edges, const std::string &cost) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);)
    lines.push_back(line);
  // Fatal, unlike the other checks: the code below takes the first and last line and the range
  // between them, which needs at least two lines. Two edges make four lines: heading, edges, cost.
  ASSERT_EQ(lines.size(), edges.size() + 2) << run.out;
  EXPECT_EQ(lines.front(), "This is the minimum branching");
  EXPECT_EQ(lines.back(), "Tree cost = " + cost);
  // These lines keep their parentheses, so callers pass "(a, b)" here, where report takes "a, b"
  // and adds them.
  std::vector<std::string> got(lines.begin() + 1, lines.end() - 1);
  std::sort(got.begin(), got.end());
  std::sort(edges.begin(), edges.end());
  EXPECT_EQ(got, edges);
}

} // namespace

TEST(BranchingCli, KnownTablesGiveTheirReports) {
  const std::vector<Case> cases = {
      {"three nodes", three_nodes, {}, report({"a, b", "b, c"}, "2")},
      {"three nodes from a", three_nodes, {"-root=a"}, report({"a, b", "b, c"}, "2")},
      {"all equal", three_equal, {}, report({"a, b", "a, c"}, "2")},
      {"all equal from c", three_equal, {"-root=c"}, report({"c, a", "a, b"}, "2")},
      {"four nodes", four_nodes, {}, report({"v0, v2", "v2, v1", "v1, v3"}, "4")},
      {"four nodes from v3", four_nodes, {"-root=v3"}, report({"v3, v1", "v0, v2", "v1, v0"}, "4")},
      {"one node", "1 nodes\nsolo\n0\n", {}, report({}, "0")},
      {"one node as root", "1 nodes\nsolo\n0\n", {"-root=solo"}, report({}, "0")},
      {"no nodes", "0 nodes\nunused\n", {}, report({}, "0")},
      {"negative costs", "2 nodes\na b\n0 -1.5\n-2.25 0\n", {}, report({"b, a"}, "-2.25")},
      {"total in exponent form",
       "2 nodes\na b\n0 1234567\n2e6 0\n",
       {},
       report({"a, b"}, "1.23457e+06")},
      {"every form of number", "2 nodes\na b\n+0 0x1p-1\n.75e+0 -0\n", {}, report({"a, b"}, "0.5")},
      {"lines do not matter", "2 nodes a b\n0\n3 1 0\n", {}, report({"b, a"}, "1")},
      {"extra names and text after the rows",
       "2 nodes\na b c\n0 3 1 0 trailing\n",
       {},
       report({"b, a"}, "1")},
  };
  for (const Case &c : cases)
    expect_report(c);
}

TEST(BranchingCli, NamesAreCutAtEverySingleBlank) {
  // Two blanks make an empty name, which "-root=" names. Best chain: a, "", b; from "" it is
  // "" -> b -> a.
  const std::string input = "3 nodes\na  b\n0 1 9\n9 0 1\n5 9 0\n";
  expect_tree(run_branching({}, input), {"(a, )", "(, b)"}, "2");
  expect_tree(run_branching({"-root="}, input), {"(, b)", "(b, a)"}, "6");
  // A tab and a carriage return separate names just as a blank does.
  const std::string tabs = "3 nodes\nx\ty\rz\n0 1 9\n9 0 9\n1 9 0\n";
  expect_tree(run_branching({"-root=z"}, tabs), {"(z, x)", "(x, y)"}, "2");
}

TEST(BranchingCli, TheLaterOfTwoEqualNamesIsTheRoot) {
  // From node 0 the tree costs 2, from node 2 it costs 11.
  const std::string input = "3 nodes\nx y x\n0 1 1\n10 0 10\n10 10 0\n";
  expect_report({"no root", input, {}, report({"x, y", "x, x"}, "2")});
  // Both ends print as x, so only the cost shows which node was the root: 2 -> 0 costs 10 and 0 ->
  // 1 costs 1, together 11.
  expect_report({"root x", input, {"-root=x"}, report({"x, x", "x, y"}, "11")});
}

TEST(BranchingCli, HeaderWordIsOptionalAndNeverEatsAName) {
  // The name shares its first letter with the word "nodes", so a reader that consumed a partial
  // match would print a shortened name.
  expect_report(
      {"bare count", "3\nnancy b c\n0 1 5\n2 0 1\n3 4 0\n", {}, report({"nancy, b", "b, c"}, "2")});
  expect_report({"name starting like the word",
                 "2\nnodesy b\n0 1\n1 0\n",
                 {"-root=nodesy"},
                 report({"nodesy, b"}, "1")});
  // Blanks that lead the names line make no empty names, unlike a double blank between two names;
  // otherwise a and b would not be the first two.
  expect_report({"word and blank lines",
                 "  2   nodes \n\n\t a b\n0 1\n1 0\n",
                 {"-root=a"},
                 report({"a, b"}, "1")});
}

TEST(BranchingCli, NamesLineOfAnyLengthStaysOneLine) {
  // Nodes 1 to 900: the chain k -> k+1 costs 1 a step, every other edge 10, so the chain is the
  // one best tree. The names line is about 3500 characters long.
  const int n = 900;
  std::ostringstream input;
  input << n << " nodes\n";
  for (int k = 1; k <= n; ++k)
    input << k << (k < n ? " " : "\n");
  for (int k = 1; k <= n; ++k) {
    for (int l = 1; l <= n; ++l)
      input << (l == k + 1 ? 1 : 10) << ' ';
    input << '\n';
  }
  std::vector<std::string> chain;
  for (int k = 1; k < n; ++k)
    chain.push_back("(" + std::to_string(k) + ", " + std::to_string(k + 1) + ")");
  // Any other tree replaces at least one step of 1 by an edge of 10, so it costs 908 or more
  // against the chain's 899.
  expect_tree(run_branching({}, input.str()), chain, "899");
}

TEST(BranchingCli, InputErrorsGiveOneMessageAndNoReport) {
  struct Failure {
    const char *what;
    std::string input;
    std::vector<std::string> args;
    std::string err;
    // A missing root gives 255 because the program returns -1 and an exit status keeps only the
    // low eight bits.
    int status;
  };
  const std::string read_error = "error reading input file\n";
  const std::string names_missing = "names missing in input file\n";
  const std::string too_large = "cost table too large to hold in memory\n";
  // The order of the checks matters where an input has two faults. A missing name is reported when
  // its row is reached: a bad cost in row 2 comes before a missing third name, but a missing
  // second name comes before absent later rows. An excessive count comes before both.
  const std::vector<Failure> failures = {
      {"empty input", "", {}, read_error, 1},
      {"no count", "nodes\na\n0\n", {}, read_error, 1},
      {"sign without digits", "- 2 nodes\na b\n0 1\n1 0\n", {}, read_error, 1},
      {"negative count", "-1 nodes\n\n", {}, read_error, 1},
      {"no names line", "2 nodes\n", {}, read_error, 1},
      {"no names line for no nodes", "0 nodes", {}, read_error, 1},
      {"cost not a number", "2 nodes\na b\n0 1\nx 0\n", {}, read_error, 1},
      {"costs end early", "2 nodes\na b\n0 1\n1\n", {}, read_error, 1},
      {"diagonal missing", "1 nodes\na\n", {}, read_error, 1},
      {"infinite cost", "2 nodes\na b\n0 inf\n1 0\n", {}, read_error, 1},
      {"negative infinity", "2 nodes\na b\n0 1\n-INFINITY 0\n", {}, read_error, 1},
      {"not a number", "2 nodes\na b\n0 nan\n1 0\n", {}, read_error, 1},
      {"NaN with payload", "2 nodes\na b\n0 NaN(7)\n1 0\n", {}, read_error, 1},
      {"cost beyond double", "2 nodes\na b\n0 1e999\n1 0\n", {}, read_error, 1},
      {"names missing", "3 nodes\na b\n0 1 1\n1 0 1\n1 1 0\n", {}, names_missing, 1},
      {"row error before missing name", "3 nodes\na b\n0 1 1\n1 0 x\n", {}, read_error, 1},
      {"names missing before later rows", "3 nodes\na\n0 1 1\n", {}, names_missing, 1},
      {"no such root", three_nodes, {"-root=d"}, "No such root.\n", 255},
      {"root is case-sensitive", three_nodes, {"-root=A"}, "No such root.\n", 255},
      {"no nodes, any root", "0 nodes\nunused\n", {"-root="}, "No such root.\n", 255},
      {"blank lines are no names line", "0 nodes\n\n\n", {}, read_error, 1},
      {"more nodes than addressable", "70000 nodes\na\n", {}, too_large, 1},
      {"count beyond int", "99999999999999999999 nodes\n", {}, too_large, 1},
  };
  for (const Failure &f : failures) {
    const ProgramRun run = run_branching(f.args, f.input);
    EXPECT_EQ(run.status, f.status) << f.what;
    EXPECT_EQ(run.err, f.err) << f.what;
    EXPECT_EQ(run.out, "") << f.what;
  }
}

TEST(BranchingCli, TableBeyondPhysicalMemoryIsRefusedUpFront) {
  // A count whose costs alone would not fit: refused before anything is allocated.
  const double memory = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  // Rounding the root down and adding one makes n * n doubles just exceed memory: 16 GiB holds
  // 2^31 doubles, whose root is about 46340.95, so n is 46341.
  const auto n = static_cast<long>(std::sqrt(memory / sizeof(double))) + 1;
  if (n > 65536)
    GTEST_SKIP() << "this machine could hold a table of every addressable size";
  // Only one name and no costs follow, so the expected message can appear only if the count is
  // judged before the rest is read.
  const ProgramRun run = run_branching({}, std::to_string(n) + " nodes\na\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "cost table too large to hold in memory\n");
  EXPECT_EQ(run.out, "");
}

TEST(BranchingCli, ExhaustedMemoryIsReportedNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  // 2000 nodes fit the machine, but not a 50 MB address-space limit.
  std::string input = "2000 nodes\n";
  for (int k = 0; k < 2000; ++k)
    input += "n" + std::to_string(k) + " ";
  input += "\n";
  for (int k = 0; k < 2000 * 2000; ++k)
    input += "1 ";
  RunOptions options;
  options.stdin_text = input;
  // The limit is in KiB, about 51 MB, while the graph's nearly 4 million edges take 12 bytes each
  // and their entering weights 8 more, about 80 MB. exec replaces the shell, so the status and any
  // signal are the program's own.
  const ProgramRun run = run_program(
      "/bin/sh", {"-c", std::string("ulimit -v 50000 && exec ") + BRANCHING_BIN}, options);
  EXPECT_FALSE(run.signalled);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "cost table too large to hold in memory\n");
  EXPECT_EQ(run.out, "");
#endif
}

TEST(BranchingCli, ReadsTheFileOrStandardInput) {
  TempDir dir;
  const std::string path = dir.file("costs.txt");
  write_file(path, three_equal);
  const std::string expected = report({"c, a", "a, b"}, "2");
  expect_report({"file", "", {path, "-root=c"}, expected});
  expect_report({"arguments between are ignored", "", {path, "extra", "-root=c"}, expected});
  expect_report({"standard input", three_equal, {"-root=c"}, expected});
  expect_report({"standard input, no root", three_equal, {}, report({"a, b", "a, c"}, "2")});
  RunOptions from_file;
  from_file.stdin_path = path;
  // Here standard input is itself a regular file, which the program can ask for its size just like
  // a named one.
  const ProgramRun run = run_program(BRANCHING_BIN, {}, from_file);
  EXPECT_EQ(run.out, report({"a, b", "a, c"}, "2"));
}

// A file of some megabytes has the heap set up ahead for its size; standard input has not. Both
// must give the same report, with and without a root.
TEST(BranchingCli, LargeFileAndStandardInputGiveTheSameReport) {
  // Each cost takes at least 5 characters, so the file exceeds 3.2 MB and four times its size
  // exceeds the 8 MiB below which the program leaves the heap alone. A much smaller n would no
  // longer test the prepared heap.
  constexpr int n = 800;
  std::string input = std::to_string(n) + " nodes\n";
  for (int k = 0; k < n; ++k)
    input += "n" + std::to_string(k) + (k + 1 < n ? " " : "\n");
  // A fixed start gives the same table on every run. The first step yields 3554416254, whose upper
  // 16 bits, 54236, leave 36 modulo 40, so the first cost is 36.25. With only 40 distinct costs,
  // ties are plentiful.
  unsigned state = 12345;
  for (int k = 0; k < n * n; ++k) {
    state = state * 1103515245u + 12345u;
    input += std::to_string((state >> 16) % 40) + ".25" + ((k + 1) % n == 0 ? "\n" : " ");
  }
  TempDir dir;
  const std::string path = dir.file("costs.txt");
  write_file(path, input);
  for (const std::vector<std::string> &root : {std::vector<std::string>{}, {"-root=n17"}}) {
    std::vector<std::string> file_args{path};
    file_args.insert(file_args.end(), root.begin(), root.end());
    const ProgramRun from_file = run_branching(file_args, "");
    const ProgramRun from_stdin = run_branching(root, input);
    EXPECT_EQ(from_file.status, 0);
    EXPECT_EQ(from_file.err, "");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // without it two equally wrong outputs would satisfy the comparison below.
    EXPECT_EQ(from_file.out.rfind("This is the minimum branching\n", 0), 0u);
    EXPECT_EQ(from_file.out, from_stdin.out);
  }
}

TEST(BranchingCli, RootOptionCountsOnlyAsTheLastArgument) {
  TempDir dir;
  const std::string path = dir.file("costs.txt");
  write_file(path, three_equal);
  // With the file last, the option is no longer the last argument, so it is taken as the first
  // one, the input path, and the real file is ignored.
  const ProgramRun run = run_branching({"-root=c", path}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot open -root=c.\n");
  EXPECT_EQ(run.out, "");
  const ProgramRun missing = run_branching({dir.file("absent.txt")}, "");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Cannot open " + dir.file("absent.txt") + ".\n");
}

TEST(BranchingCli, AReportThatCannotBeWrittenIsOneMessageAndStatusOne) {
  RunOptions full;
  full.stdin_text = three_nodes;
  full.stdout_path = "/dev/full";
  RunOptions closed;
  closed.stdin_text = three_nodes;
  // Writes to /dev/full fail with ENOSPC. In the second run the shell closes descriptor 1 before
  // exec, so writing fails with EBADF; the argument after the command string becomes $0, which
  // names the program to run.
  const std::vector<std::pair<ProgramRun, int>> runs = {
      {run_program(BRANCHING_BIN, {}, full), ENOSPC},
      {run_program("/bin/sh", {"-c", "exec \"$0\" >&-", BRANCHING_BIN}, closed), EBADF}};
  for (const auto &[run, error] : runs) {
    EXPECT_EQ(run.status, 1) << error;
    EXPECT_EQ(run.err, "error writing the report: " + std::string(std::strerror(error)) + "\n");
    EXPECT_EQ(run.out, "");
  }
}
