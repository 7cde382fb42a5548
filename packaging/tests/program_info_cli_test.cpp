// --help and --version of every program: the answer on standard output with status 0. The
// specified programs answer only a lone option, so every other command line keeps its meaning.
#include "koralin_version.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

std::string bin(const std::string &name) {
  return std::string(KORALIN_BIN_DIR) + "/" + name;
}

struct InfoCase {
  const char *program;
  bool anywhere; // companion tools take the options among other arguments
};

const std::vector<InfoCase> kPrograms = {
    {"octant_axes", false},  {"branching", false},   {"chunk_copy", false},  {"best_label", false},
    {"iterop", false},       {"scene_info", true},   {"scene_import", true}, {"scene_export", true},
    {"scene_phantom", true}, {"octant_table", true},
};

// "Usage: name" or, as Python's argparse writes it, "usage: name".
bool starts_with_usage(std::string text, const std::string &name) {
  if (!text.empty())
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text.rfind("Usage: " + name, 0) == 0;
}

TEST(ProgramInfo, VersionAndHelpGoToStandardOutputWithStatusZero) {
  for (const InfoCase &c : kPrograms) {
    const ProgramRun version = run_program(bin(c.program), {"--version"});
    EXPECT_EQ(version.status, 0) << c.program;
    EXPECT_EQ(version.out, std::string(c.program) + " (Koralin) " KORALIN_VERSION "\n");
    EXPECT_EQ(version.err, "") << c.program;
    const ProgramRun help = run_program(bin(c.program), {"--help"});
    EXPECT_EQ(help.status, 0) << c.program;
    EXPECT_TRUE(starts_with_usage(help.out, c.program)) << help.out;
    EXPECT_GT(help.out.size(), 60u) << c.program << ": the help says what the program does";
    EXPECT_EQ(help.err, "") << c.program;
    if (c.anywhere) {
      const ProgramRun among = run_program(bin(c.program), {"some-file", "--version"});
      EXPECT_EQ(among.status, 0) << c.program;
      EXPECT_EQ(among.out, version.out) << c.program;
    }
  }
}

TEST(ProgramInfo, AnAnswerThatCannotBeWrittenFails) {
  RunOptions full;
  full.stdout_path = "/dev/full";
  for (const InfoCase &c : kPrograms) {
    const ProgramRun run = run_program(bin(c.program), {"--version"}, full);
    EXPECT_EQ(run.status, 1) << c.program;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << c.program << ": " << run.err;
  }
}

TEST(ProgramInfo, SpecifiedProgramsKeepTheirMeaningWhenTheOptionIsNotAlone) {
  struct Call {
    const char *program;
    std::vector<std::string> args;
    int status;
    const char *err; // expected start of standard error
  };
  const std::vector<Call> calls = {
      {"branching", {"--help", "-root=a"}, 1, "Cannot open --help."},
      {"chunk_copy", {"0", "--version"}, 1, "Usage: "},
      {"best_label", {"--help", "b", "1", "2", "0.1", "0.2"}, 0, ""},
      {"iterop", {"in", "--help", "+7", "0"}, 0, ""},
      {"octant_axes", {"--version", "-v"}, 255, ""},
      // A full morph call, as iterop makes it, is a call whatever its file names are.
      {"morph", {"--help", "out.BIM", "+7", "2"}, 1, "morph: --help"},
  };
  for (const Call &call : calls) {
    const ProgramRun run = run_program(bin(call.program), call.args);
    EXPECT_EQ(run.status, call.status) << call.program << ": " << run.err;
    EXPECT_EQ(run.err.rfind(call.err, 0), 0u) << call.program << ": " << run.err;
    EXPECT_EQ(run.out.find("(Koralin)"), std::string::npos) << call.program;
  }
}

} // namespace
