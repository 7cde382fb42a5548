#include "axes_report.h"

#include <gtest/gtest.h>

namespace {

const char *kBlock = "Level 0 sector 0\n"
                     "Center                  -> (20.000000, 15.000000, 10.000000)\n"
                     "Scale Measure           -> 5.000000\n"
                     "Eigenvalues             -> {16.000000, 4.000000, 1.000000}\n"
                     "Eigenvector 1           -> (0.866025, 0.500000, 0.000000)\n"
                     "Eigenvector 2           -> (-0.500000, 0.866025, 0.000000)\n"
                     "Eigenvector 3           -> (0.000000, 0.000000, 1.000000)\n";

std::string with(std::string text, const std::string &from, const std::string &to) {
  return text.replace(text.find(from), from.size(), to);
}

} // namespace

TEST(AxesReport, ReadsEveryNumberOfAVerboseBlock) {
  std::vector<SectorAxes> sectors;
  std::string error;
  ASSERT_TRUE(
      parse_axes_report(std::string(kBlock) + "Level 1 sector 7\n" + std::string(kBlock).substr(17),
                        &sectors, &error))
      << error;
  ASSERT_EQ(sectors.size(), 2u);
  EXPECT_EQ(sectors[1].level, 1);
  EXPECT_EQ(sectors[1].child, 7);
  EXPECT_DOUBLE_EQ(sectors[0].centre[1], 15.0);
  EXPECT_DOUBLE_EQ(sectors[0].eigenvalues[2], 1.0);
  EXPECT_DOUBLE_EQ(sectors[0].axes[1][0], -0.5);
}

TEST(AxesReport, RefusesWhatIsNotAVerboseReport) {
  const std::string plain = "Level 0 sector 0\nCenter                  -> (1.0, 2.0, 3.0)\n";
  const std::string cases[] = {"",
                               plain,
                               "hello\n",
                               with(kBlock, "(20.0", "(x0.0"),
                               with(kBlock, "{16.000000", "{nan"),
                               with(kBlock, "Scale Measure", "Scale")};
  for (const std::string &text : cases) {
    std::vector<SectorAxes> sectors;
    std::string error;
    EXPECT_FALSE(parse_axes_report(text, &sectors, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}
