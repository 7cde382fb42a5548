/*
 * Checks scan_cost against sscanf with "%lf" on the same text. One helper takes the library's
 * reading and another compares it with scan_cost's; a fixed list, random text and printed random
 * doubles go through that pair. The last test works alone, on a range that ends inside a number.
 */
#include "cost_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// What " %lf" makes of text that starts with no blank: whether a finite number converts, its
// value and how many characters the conversion consumed.
CostScan scanf_reading(const std::string &text) {
  double value = 0.0;
  // %n is reached only after %lf has converted, so this 0 is what remains when the text holds no
  // number.
  int consumed = 0;
  const bool converted = std::sscanf(text.c_str(), "%lf%n", &value, &consumed) == 1;
  // sscanf also converts overflow and the inf and nan words; these count as unconverted here, so
  // "1e999" expects false.
  return CostScan{static_cast<std::size_t>(consumed), converted && std::isfinite(value), value};
}

// Value and length are compared only where a finite number is expected. The fatal assertion leaves
// just this helper, so the random loops ask HasFailure themselves to stop at the first bad text.
void expect_reads_as_scanf(const std::string &text) {
  const CostScan expected = scanf_reading(text);
  const CostScan got = scan_cost(text.data(), text.data() + text.size());
  ASSERT_EQ(got.converted, expected.converted) << '"' << text << '"';
  if (expected.converted) {
    // Comparing bytes tells -0 from 0, which == would not.
    EXPECT_EQ(std::memcmp(&got.value, &expected.value, sizeof(double)), 0)
        << '"' << text << "\" " << got.value << " vs " << expected.value;
    EXPECT_EQ(got.length, expected.length) << '"' << text << '"';
  }
}

} // namespace

TEST(ScanCost, ReadsEveryFormAsTheConversionDoes) {
  const std::vector<std::string> cases = {
      "0",
      "-0",
      "+0",
      "1",
      "+1",
      "-17",
      "3.25",
      ".5",
      "5.",
      "-.5e1",
      "1e5",
      "1E+5",
      "1e-5",
      "2.5e",
      "2.5e+",
      "2.5e-x",
      "1e5e3",
      "1.2.3",
      "0x1p3",
      "0X1P-2",
      "-0x.8p1",
      "0x",
      "0xg",
      "0x1.8p",
      "0xe",
      "0xep1",
      "00012",
      "1,5",
      "1x",
      "-",
      "+",
      ".",
      "-.",
      "e5",
      "x",
      "",
      "123456789012345678901234567890",
      "0.1000000000000000055511151231257827021181583404541015625",
      "2.2250738585072011e-308",
      "4.9e-324",
      "1e-400",
      "1.7976931348623157e308",
      "1e999",
      "-1e999",
      "123456789012345",
      "1234567890123456",
      "0.000000000000001",
      "-999999999999.999",
      "0.5x",
      "7-",
      "inf",
      "-INF",
      "infinity",
      "nan",
      "NaN(12)",
      "in",
      "n",
      "9007199254740993",
      "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"};
  for (const std::string &text : cases)
    expect_reads_as_scanf(text);
}

TEST(ScanCost, RandomTextReadsAsTheConversionDoes) {
  std::mt19937 rng(7);
  const std::string alphabet = "0123456789012345678901234567890123456789..eE+-xXpPaf ni";
  for (int trial = 0; trial < 200000; ++trial) {
    std::string text;
    const std::size_t length = 1 + rng() % 12;
    for (std::size_t k = 0; k < length; ++k)
      text += alphabet[rng() % alphabet.size()];
    // %lf skips leading blanks and %n counts them, while the expected reading is meant for text
    // without any.
    if (is_blank(text[0]))
      continue;
    expect_reads_as_scanf(text);
    if (::testing::Test::HasFailure())
      break;
  }
}

TEST(ScanCost, RandomDecimalsReadExactly) {
  std::mt19937_64 rng(11);
  char text[64];
  for (int trial = 0; trial < 100000; ++trial) {
    // The 53 random bits fit a double exactly and the exponent runs from -150 to 49. Values stay
    // below 2^102, so %f with 20 decimals needs at most 31 + 1 + 20 = 52 characters of the 64.
    const double value =
        std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 200) - 150);
    const int digits = 1 + static_cast<int>(rng() % 20);
    std::snprintf(text, sizeof text, trial % 2 == 0 ? "%.*g" : "%.*f", digits, value);
    expect_reads_as_scanf(text);
    if (::testing::Test::HasFailure())
      break;
  }
}

TEST(ScanCost, ReportsWhereATruncatedTextStops) {
  const std::string text = "12.5e";
  const CostScan cut = scan_cost(text.data(), text.data() + 3); // "12." may go on
  EXPECT_EQ(cut.length, 3u);
  const CostScan whole = scan_cost(text.data(), text.data() + text.size());
  // The e without digits counts in the length but leaves the value at 12.5.
  EXPECT_EQ(whole.length, 5u);
  EXPECT_TRUE(whole.converted);
  EXPECT_EQ(whole.value, 12.5);
}
