// End-to-end tests of iterop, run against a fake morph script placed first on PATH.
#include "run_program.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string usage =
    "Usage: iterop <input> <output> <operation> <iterations>\n operation: [+|-][5|7|9|19|27]\n";

// What a fake run does, in shell: copy makes the destination the source plus one line "x", so the
// output tells how many runs were chained.
const std::string copy = "copy \"$@\"";

// A folder holding a fake morph, and a working folder that iterop runs in, with "in.BIM" in it.
// Run n of morph logs its arguments one per line followed by "<end>", then performs actions[n-1];
// runs beyond the list copy and succeed. Without actions no morph is installed at all.
struct Sandbox {
  TempDir bin;
  TempDir work;

  explicit Sandbox(const std::vector<std::string> &actions, bool with_morph = true,
                   bool with_shebang = true) {
    write_file(work.file("in.BIM"), "scene\n");
    if (!with_morph)
      return;
    std::string script = std::string(with_shebang ? "#!/bin/sh\n" : "") +
                         "printf '%s\\n' \"$@\" '<end>' >> '" + bin.file("log") + "'\necho >> '" +
                         bin.file("count") + "'\nn=$(wc -l < '" + bin.file("count") +
                         "')\ncopy() { cat \"$1\" > \"$2\" && echo x >> \"$2\"; }\ncase $n in\n";
    for (size_t i = 0; i < actions.size(); ++i)
      script += std::to_string(i + 1) + ") " + actions[i] + " ;;\n";
    script += "*) " + copy + " ;;\nesac\n";
    write_file(bin.file("morph"), script);
    chmod(bin.file("morph").c_str(), 0755);
  }

  // The system folders come after bin unless path_tail says otherwise.
  ProgramRun iterop(const std::vector<std::string> &args,
                    const std::string &path_tail = ":/usr/bin:/bin") const {
    RunOptions options;
    options.env = {"PATH=" + bin.path + path_tail};
    options.cwd = work.path;
    return run_program(ITEROP_BIN, args, options);
  }

  // The argument vectors morph received, one per run.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> runs(1);
    if (!std::filesystem::exists(bin.file("log")))
      return {};
    const std::string log = read_file(bin.file("log"));
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = log.substr(at, end - at);
      if (line == "<end>")
        runs.emplace_back();
      else
        runs.back().push_back(line);
    }
    runs.pop_back();
    return runs;
  }

  bool exists(const std::string &name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(work.file(name)));
  }

  std::string read(const std::string &name) const {
    return read_file(work.file(name));
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(work.path))
      names.insert(entry.path().filename().string());
    return names;
  }
};

std::string chained(int runs) {
  std::string text = "scene\n";
  for (int i = 0; i < runs; ++i)
    text += "x\n";
  return text;
}

TEST(Iterop, ChainsRunsThroughTheTemporaryFile) {
  Sandbox box({"echo to-out; echo to-err >&2; " + copy});
  const ProgramRun run = box.iterop({"in.BIM", "out.BIM", "+5", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "to-out\n"); // morph shares our standard streams
  EXPECT_EQ(run.err, "to-err\n");
  const std::vector<std::string> later = {"out_morphTEMP.BIM", "out.BIM", "+5", "2"};
  const std::vector<std::vector<std::string>> expected = {
      {"in.BIM", "out.BIM", "+5", "2"}, later, later};
  EXPECT_EQ(box.calls(), expected);
  EXPECT_EQ(box.read("out.BIM"), chained(3));
  EXPECT_EQ(box.read("in.BIM"), chained(0));
  EXPECT_FALSE(box.exists("out_morphTEMP.BIM"));
}

TEST(Iterop, IterationsAreReadLikePercentD) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"1", 1}, {"3", 3}, {"0", 0}, {"-2", 0}, {" \t+2 runs", 2}, {"-2147483648", 0}};
  for (const auto &[iterations, runs] : cases) {
    Sandbox box({});
    const ProgramRun run = box.iterop({"in.BIM", "out.BIM", "-27", iterations});
    EXPECT_EQ(run.status, 0) << iterations;
    EXPECT_EQ(run.err, "") << iterations;
    const std::vector<std::vector<std::string>> calls = box.calls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(runs)) << iterations;
    if (runs > 0) {
      EXPECT_EQ(calls[0], (std::vector<std::string>{"in.BIM", "out.BIM", "-27", "2"}));
      EXPECT_EQ(box.read("out.BIM"), chained(runs)) << iterations;
    } else {
      EXPECT_FALSE(box.exists("out.BIM")) << iterations;
    }
    EXPECT_FALSE(box.exists("out_morphTEMP.BIM")) << iterations;
  }
}

TEST(Iterop, StatusIsTheOrOfAllRuns) {
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{copy, copy, copy}, 0},
      {{copy + "; exit 1", copy + "; exit 2", copy + "; exit 4"}, 7},
      {{copy + "; exit 3", copy, copy + "; exit 1"}, 3},
      {{copy, copy + "; exit 64", copy + "; exit 0"}, 64},
      // A run killed by a signal counts as 128 + the signal, never as success.
      {{copy, copy + "; kill -KILL $$", copy}, 128 + 9},
      {{copy + "; kill -TERM $$", copy + "; exit 1", copy}, (128 + 15) | 1},
  };
  for (const auto &[actions, status] : cases) {
    Sandbox box(actions);
    const ProgramRun run = box.iterop({"in.BIM", "out.BIM", "+7", "3"});
    EXPECT_EQ(run.status, status) << actions[1];
    EXPECT_FALSE(run.signalled) << actions[1];
    EXPECT_EQ(run.err, "") << actions[1];
    EXPECT_EQ(box.calls().size(), 3u) << actions[1]; // a failing run does not stop the others
    EXPECT_EQ(box.read("out.BIM"), chained(3)) << actions[1];
  }
}

TEST(Iterop, StopsWhenARunLeavesNoOutput) {
  struct Case {
    std::vector<std::string> actions;
    std::string message;
    size_t runs;
    int chained_runs; // what the output holds at the end; -1 for no output
  };
  const std::vector<Case> cases = {
      {{"exit 0"}, "iterop failed at iteration 1\n", 1, -1},
      {{"exit 5"}, "iterop failed at iteration 1\n", 1, -1},
      // A later run that succeeds without output stops the runs; the previous result is put back.
      {{copy, "exit 0"}, "iterop failed at iteration 2\n", 2, 1},
      {{copy, copy, "exit 0"}, "iterop failed at iteration 3\n", 3, 2},
  };
  for (const Case &c : cases) {
    Sandbox box(c.actions);
    const ProgramRun run = box.iterop({"in.BIM", "out.BIM", "+9", "4"});
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(box.calls().size(), c.runs) << c.message;
    if (c.chained_runs < 0)
      EXPECT_FALSE(box.exists("out.BIM")) << c.message;
    else
      EXPECT_EQ(box.read("out.BIM"), chained(c.chained_runs)) << c.message;
    EXPECT_FALSE(box.exists("out_morphTEMP.BIM")) << c.message;
    EXPECT_EQ(box.read("in.BIM"), chained(0)) << c.message;
  }
}

TEST(Iterop, AFailedRunWithoutOutputPutsThePreviousResultBack) {
  // As on a full disk: the failing run writes nothing, and the temporary file held the only copy
  // of the last result. The runs go on from it and the statuses combine.
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{copy, "exit 1", copy}, 2},
      {{copy, "exit 1", "exit 2"}, 1},
      {{copy, copy, "kill -KILL $$"}, 2},
  };
  for (const auto &[actions, runs] : cases) {
    Sandbox box(actions);
    const ProgramRun run = box.iterop({"in.BIM", "out.BIM", "+9", "3"});
    EXPECT_NE(run.status, 0) << actions[2];
    EXPECT_EQ(run.err, "") << actions[2];
    EXPECT_EQ(box.calls().size(), 3u) << actions[2];
    EXPECT_EQ(box.read("out.BIM"), chained(runs)) << actions[2];
    EXPECT_FALSE(box.exists("out_morphTEMP.BIM")) << actions[2];
  }
}

TEST(Iterop, TemporaryNameGoesBeforeTheLastFourCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"out.BIM", "out_morphTEMP.BIM"},
      {"o.BI", "_morphTEMPo.BI"},
      {"sub/out.BIM", "sub/out_morphTEMP.BIM"},
      {"sub/.BIM", "sub/_morphTEMP.BIM"},
      // A '/' among the last four stays before the insertion, keeping the file in sub/.
      {"sub/x.b", "sub/_morphTEMPx.b"},
      {"./ab", "./_morphTEMPab"},
  };
  for (const auto &[output, temporary] : cases) {
    Sandbox box({});
    std::filesystem::create_directory(box.work.file("sub"));
    const ProgramRun run = box.iterop({"in.BIM", output, "+19", "2"});
    EXPECT_EQ(run.status, 0) << output;
    const std::vector<std::vector<std::string>> calls = box.calls();
    ASSERT_EQ(calls.size(), 2u) << output;
    EXPECT_EQ(calls[1], (std::vector<std::string>{temporary, output, "+19", "2"}));
    EXPECT_EQ(box.read(output), chained(2)) << output;
    EXPECT_FALSE(box.exists(temporary)) << output;
  }
}

TEST(Iterop, TemporaryNameKeepsAnAbsolutePath) {
  Sandbox box({});
  const std::string output = box.work.file("out.IM0");
  const ProgramRun run = box.iterop({box.work.file("in.BIM"), output, "+5", "2"});
  EXPECT_EQ(run.status, 0);
  const std::vector<std::vector<std::string>> calls = box.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1][0], box.work.file("out_morphTEMP.IM0"));
  EXPECT_EQ(box.read("out.IM0"), chained(2));
}

TEST(Iterop, NamesReachMorphAsSingleUnchangedArguments) {
  Sandbox box({});
  const std::string input = "in put 'q' \"d\" $HOME;ls.BIM";
  const std::string output = "out $(echo no) `x` *|&.BIM";
  const std::string operation = "+5; echo $PATH > leak";
  write_file(box.work.file(input), chained(0));
  const ProgramRun run = box.iterop({input, output, operation, "2"});
  EXPECT_EQ(run.status, 0);
  const std::vector<std::vector<std::string>> expected = {
      {input, output, operation, "2"},
      {"out $(echo no) `x` *|&_morphTEMP.BIM", output, operation, "2"}};
  EXPECT_EQ(box.calls(), expected);
  EXPECT_EQ(box.read(output), chained(2));
  EXPECT_FALSE(box.exists("leak"));
}

TEST(Iterop, BadCommandLinesGiveTheUsageText) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"in.BIM", "out.BIM", "+5"},
      {"in.BIM", "out.BIM", "+5", "2", "extra"},
      {"in.BIM", "out.BIM", "+5", "two"},
      {"in.BIM", "out.BIM", "+5", ""},
      {"in.BIM", "out.BIM", "+5", "-"},
      {"in.BIM", "out.BIM", "+5", "2147483648"},
      {"in.BIM", "out.BIM", "+5", "-2147483649"},
      {"in.BIM", "out.BIM", "+5", "99999999999999999999"},
      {"in.BIM", "o.B", "+5", "2"},
      {"in.BIM", "", "+5", "2"},
  };
  for (const std::vector<std::string> &args : cases) {
    Sandbox box({});
    const ProgramRun run = box.iterop(args);
    const std::string shown = args.size() == 4 ? args[1] + " " + args[3] : "argc";
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.err, usage) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_TRUE(box.calls().empty()) << shown;
  }
}

TEST(Iterop, MorphMissingFromPathIsAFailureNotACrash) {
  // PATH holds the sandbox's folder alone: an installed kit's morph must not stand in.
  Sandbox box({}, false);
  const ProgramRun once = box.iterop({"in.BIM", "out.BIM", "+5", "1"}, "");
  EXPECT_FALSE(once.signalled);
  EXPECT_NE(once.status, 0);
  EXPECT_EQ(once.err, "");
  const ProgramRun twice = box.iterop({"in.BIM", "out.BIM", "+5", "2"}, "");
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, "iterop failed at iteration 1\n");
}

TEST(Iterop, RefusesAnInputThatTheRenameWouldReplace) {
  for (const std::string input : {"out_morphTEMP.BIM", "./out_morphTEMP.BIM"}) {
    Sandbox box({});
    write_file(box.work.file("out_morphTEMP.BIM"), chained(0));
    const ProgramRun run = box.iterop({input, "out.BIM", "+5", "2"});
    EXPECT_EQ(run.status, 1) << input;
    EXPECT_EQ(run.err, usage) << input;
    EXPECT_TRUE(box.calls().empty()) << input;
    EXPECT_EQ(box.read("out_morphTEMP.BIM"), chained(0)) << input;
  }
  // A single run never touches the temporary name, so it goes ahead.
  Sandbox box({});
  write_file(box.work.file("out_morphTEMP.BIM"), chained(0));
  const ProgramRun run = box.iterop({"out_morphTEMP.BIM", "out.BIM", "+5", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(box.read("out.BIM"), chained(1));
}

TEST(Iterop, RefusesATemporaryNameThatExistsAlreadyBeforeTheFirstRun) {
  const std::string message = "iterop: out_morphTEMP.BIM exists already and is not replaced: "
                              "remove it or choose another output\n";
  for (const bool as_link : {false, true}) {
    Sandbox box({});
    if (as_link)
      std::filesystem::create_symlink("in.BIM", box.work.file("out_morphTEMP.BIM"));
    else
      write_file(box.work.file("out_morphTEMP.BIM"), "a user's file\n");
    const ProgramRun run = box.iterop({"in.BIM", "out.BIM", "+5", "3"});
    EXPECT_EQ(run.status, 1) << as_link;
    EXPECT_EQ(run.err, message) << as_link;
    EXPECT_TRUE(box.calls().empty()) << as_link;
    EXPECT_EQ(box.read("out_morphTEMP.BIM"), as_link ? chained(0) : "a user's file\n");
    EXPECT_EQ(box.entries(), (std::set<std::string>{"in.BIM", "out_morphTEMP.BIM"}));
  }
}

TEST(Iterop, NeverReplacesNorRemovesAFileThatAnotherProgramPutsAtTheTemporaryName) {
  // Another program's file at the temporary name: made while run 1 goes on (so the rename before
  // run 2 finds the name taken), or put in place of the last result while run 2 reads it.
  const std::string other = "echo other > o.tmp && mv o.tmp out_morphTEMP.BIM";
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{copy + "; echo other > out_morphTEMP.BIM"}, 1},
      {{copy + "; " + other}, 1},
      {{copy, copy + "; " + other}, 2},
  };
  for (const auto &[actions, runs] : cases) {
    Sandbox box(actions);
    const ProgramRun run = box.iterop({"in.BIM", "out.BIM", "+5", "3"});
    EXPECT_EQ(run.status, 1) << actions.back();
    EXPECT_EQ(run.err, "iterop: out_morphTEMP.BIM holds a file that iterop did not make, which is "
                       "left alone: stopped after iteration " +
                           std::to_string(runs) + "\n")
        << actions.back();
    EXPECT_EQ(box.calls().size(), size_t(runs)) << actions.back();
    EXPECT_EQ(box.read("out_morphTEMP.BIM"), "other\n") << actions.back();
    EXPECT_EQ(box.read("out.BIM"), chained(runs)) << actions.back();
  }
}

TEST(Iterop, RefusesAnOutputThatIsNotARegularFile) {
  // The renames would move such an output away and put a scene in its place.
  for (const std::string kind : {"folder", "link to a folder", "fifo"}) {
    Sandbox box({});
    std::filesystem::create_directory(box.work.file("results"));
    write_file(box.work.file("results/kept"), "kept\n");
    std::string output = "results";
    if (kind == "link to a folder") {
      output = "linked";
      std::filesystem::create_directory_symlink("results", box.work.file(output));
    } else if (kind == "fifo") {
      output = "pipe.BIM";
      ASSERT_EQ(mkfifo(box.work.file(output).c_str(), 0600), 0);
    }
    const ProgramRun run = box.iterop({"in.BIM", output, "+5", "2"});
    EXPECT_EQ(run.status, 1) << kind;
    EXPECT_EQ(run.err, "iterop: " + output + " is not a regular file\n") << kind;
    EXPECT_TRUE(box.calls().empty()) << kind;
    EXPECT_EQ(box.read("results/kept"), "kept\n") << kind;
    EXPECT_EQ(box.entries(), (std::set<std::string>{"in.BIM", "results", output})) << kind;
  }
  // No run, nothing to refuse.
  Sandbox box({});
  std::filesystem::create_directory(box.work.file("results"));
  EXPECT_EQ(box.iterop({"in.BIM", "results", "+5", "0"}).status, 0);
}

TEST(Iterop, WaitsForRunsEvenWhenStartedWithSigchldIgnored) {
  // An inherited SIG_IGN would let the kernel reap each run before its status is taken (dash does
  // not pass an ignored SIGCHLD on to what it runs, bash does).
  Sandbox box({copy + "; exit 4"});
  RunOptions options;
  options.env = {"PATH=" + box.bin.path + ":/usr/bin:/bin"};
  options.cwd = box.work.path;
  const ProgramRun run = run_program(
      "/bin/bash",
      {"-c", "trap '' CHLD; exec \"$0\" \"$@\"", ITEROP_BIN, "in.BIM", "out.BIM", "+5", "3"},
      options);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(box.read("out.BIM"), chained(3));
}

TEST(Iterop, RunsAMorphScriptWithoutAnInterpreterLineAsTheShellWould) {
  Sandbox box({}, true, false);
  const ProgramRun run = box.iterop({"in.BIM", "out.BIM", "+5", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(box.calls().size(), 3u);
  EXPECT_EQ(box.read("out.BIM"), chained(3));
}

// Starts iterop in the sandbox without waiting for it; its output streams are dropped.
pid_t start_iterop(const Sandbox &box, const std::vector<std::string> &args) {
  const std::string path = "PATH=" + box.bin.path + ":/usr/bin:/bin";
  std::vector<char *> argv = {const_cast<char *>(ITEROP_BIN)};
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  char *envp[] = {const_cast<char *>(path.c_str()), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(box.work.path.c_str()) == 0)
      execve(ITEROP_BIN, argv.data(), envp);
    _exit(127);
  }
  return pid;
}

bool wait_for_file(const std::string &path) {
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(path))
      return true;
    usleep(10000);
  }
  return false;
}

TEST(Iterop, AnInterruptReachesMorphAndLeavesTheLastCompleteResult) {
  struct Case {
    int signal;
    int interrupted_run;
    int chained_runs; // what the output holds afterwards; -1 for no output
  };
  const std::vector<Case> cases = {
      {SIGTERM, 1, -1}, {SIGINT, 2, 1}, {SIGTERM, 3, 2}, {SIGHUP, 2, 1}};
  for (const Case &c : cases) {
    std::vector<std::string> actions(c.interrupted_run - 1, copy);
    // The run records the pid of the sleep it becomes, which only a passed-on signal ends.
    actions.push_back("echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 60");
    Sandbox sandbox(actions);
    const pid_t pid = start_iterop(sandbox, {"in.BIM", "out.BIM", "+5", "4"});
    ASSERT_TRUE(wait_for_file(sandbox.bin.file("pid"))) << c.interrupted_run;
    kill(pid, c.signal);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus)) << c.interrupted_run;
    EXPECT_EQ(WEXITSTATUS(wstatus), 128 + c.signal) << c.interrupted_run;
    const pid_t morph = std::stoi(read_file(sandbox.bin.file("pid")));
    EXPECT_NE(kill(morph, 0), 0) << "morph still runs after run " << c.interrupted_run;
    kill(morph, SIGKILL);
    if (c.chained_runs < 0)
      EXPECT_FALSE(sandbox.exists("out.BIM")) << c.interrupted_run;
    else
      EXPECT_EQ(sandbox.read("out.BIM"), chained(c.chained_runs)) << c.interrupted_run;
    EXPECT_FALSE(sandbox.exists("out_morphTEMP.BIM")) << c.interrupted_run;
    EXPECT_EQ(sandbox.calls().size(), static_cast<size_t>(c.interrupted_run));
  }
}

} // namespace
