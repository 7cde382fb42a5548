// Cost tables that once broke the reader under the fuzzer, each kept as found.
#include "cost_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string fixture(const std::string &name) {
  return (std::filesystem::path(__FILE__).parent_path() / "fuzz_fixtures" / name).string();
}

TEST(CostTableFuzzRegression, ACountIsNotTakenOnTrustBeforeItsCostsAreRead) {
  // "21727" nodes, then two names and half a cost: room for 21727^2 costs (3.8 GB) must not be
  // set aside for a table that ends after its first number.
  FILE *in = std::fopen(fixture("count_beyond_text").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  CostTable table;
  EXPECT_EQ(read_cost_table(in, &table), TableStatus::read_error);
  std::fclose(in);
  std::size_t reserved = 0;
  for (const std::vector<double> &row : table.rows)
    reserved += row.capacity();
  EXPECT_LT(reserved, std::size_t{1} << 20);
}

} // namespace
