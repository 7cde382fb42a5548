/*
 * Feeds read_axes_report text built in memory. Whole reports must come back number for number;
 * reports that are edited, cut short or out of order must be refused with a message that gives the
 * reason. The sectors are collected through the callback while the text is read, so a refused
 * report can still have delivered its first ones.
 */
#include "axes_report.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Every block holds the same numbers, so sectors differ only in level and child. The first two
// axes are turned by 30 degrees in their plane: 0.866025 and 0.5 are its cosine and sine.
std::string block(int level, int child) {
  return "Level " + std::to_string(level) + " sector " + std::to_string(child) +
         "\n"
         "Center                  -> (20.000000, 15.000000, 10.000000)\n"
         "Scale Measure           -> 5.000000\n"
         "Eigenvalues             -> {16.000000, 4.000000, 1.000000}\n"
         "Eigenvector 1           -> (0.866025, 0.500000, 0.000000)\n"
         "Eigenvector 2           -> (-0.500000, 0.866025, 0.000000)\n"
         "Eigenvector 3           -> (0.000000, 0.000000, 1.000000)\n";
}

// The blocks of a whole report of the given depth, in octant_axes' depth-first order.
std::string whole_report(int depth, int level = 0, int child = 0) {
  std::string text = block(level, child);
  if (level + 1 < depth)
    for (int k = 0; k < 8; ++k)
      text += whole_report(depth, level + 1, k);
  return text;
}

// Changes the first match only. If from does not occur in the text, replace throws
// std::out_of_range, so a mistyped case cannot pass unnoticed.
std::string with(std::string text, const std::string &from, const std::string &to) {
  return text.replace(text.find(from), from.size(), to);
}

bool read_text(const std::string &text, std::vector<SectorAxes> *sectors, std::string *error) {
  FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  if (text.empty())
    in = std::fopen("/dev/null", "r");
  const bool ok = read_axes_report(
      in, [&](const SectorAxes &s) { sectors->push_back(s); }, error);
  std::fclose(in);
  return ok;
}

} // namespace

TEST(AxesReport, ReadsEveryNumberOfEveryBlockOfAWholeReport) {
  for (const int depth : {1, 2, 3}) {
    std::vector<SectorAxes> sectors;
    std::string error;
    ASSERT_TRUE(read_text(whole_report(depth), &sectors, &error)) << error;
    // One root, eight children and 64 grandchildren: 1, then 1 + 8 = 9, then 1 + 8 + 64 = 73.
    ASSERT_EQ(sectors.size(), depth == 1 ? 1u : depth == 2 ? 9u : 73u);
    // In depth-first order the last block is the last child at the deepest level.
    EXPECT_EQ(sectors.back().level, depth - 1);
    EXPECT_EQ(sectors.back().child, depth == 1 ? 0 : 7);
    EXPECT_DOUBLE_EQ(sectors[0].centre[1], 15.0);
    EXPECT_DOUBLE_EQ(sectors[0].eigenvalues[2], 1.0);
    EXPECT_DOUBLE_EQ(sectors[0].axes[1][0], -0.5);
  }
}

TEST(AxesReport, RefusesWhatIsNotAWholeVerboseReport) {
  const std::string two = whole_report(2);
  const std::string plain = "Level 0 sector 0\nCenter                  -> (1.0, 2.0, 3.0)\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "no sector"},
      {plain, "run octant_axes with -v"},
      {"hello\n", "Level <level> sector <index>"},
      {with(block(0, 0), "(20.0", "(x0.0"), "centre"},
      {with(block(0, 0), "{16.000000", "{nan"), "eigenvalues"},
      {with(block(0, 0), "Scale Measure", "Scale"), "scale measure"},
      {two.substr(0, two.rfind("Level")), "ends before the last sector"}, // cut between blocks
      {two.substr(0, two.rfind("Eigenvalues")), "seven lines"},           // cut inside one
      {block(0, 0) + block(1, 1), "not those of a whole"},                // a child skipped
      {block(0, 0) + block(0, 0), "not those of a whole"},                // two roots
      {block(1, 0), "not those of a whole"},                              // no root
      {block(0, 0) + block(-1, 0), "not those of a whole"},               // found by fuzzing
      {std::string(100000, '\0'), "too long"},                            // an endless stream
  };
  for (const auto &[text, message] : cases) {
    std::vector<SectorAxes> sectors;
    std::string error;
    EXPECT_FALSE(read_text(text, &sectors, &error)) << text.substr(0, 60);
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(AxesReport, RefusesLevelsDeeperThanOctantAxesCounts) {
  std::string text;
  // A chain of first children, levels 0 to 11. The eleven sectors of levels 0 to 10 are delivered
  // before level 11 is refused.
  for (int level = 0; level <= 11; ++level)
    text += block(level, 0);
  std::vector<SectorAxes> sectors;
  std::string error;
  EXPECT_FALSE(read_text(text, &sectors, &error));
  EXPECT_EQ(sectors.size(), 11u);
}
