/*
 * Feeds texts to read_cost_table through a temporary file and checks the status, names and rows
 * that come back, for numbers split between read blocks and for a zero byte in the names line.
 */
#include "cost_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TableStatus read_text(const std::string &text, CostTable *table) {
  std::FILE *in = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), in);
  std::rewind(in);
  const TableStatus status = read_cost_table(in, table);
  std::fclose(in);
  return status;
}

} // namespace

TEST(ReadCostTable, NumbersCutByTheEndOfABlockReadWhole) {
  // Ignored names pad the names line so that the long costs fall across the first 1 MiB block
  // boundary at every offset.
  const std::string zeros(300, '0');
  // The zeros leave the values unchanged: 1.5, -2e1 = -20, 3 and 0.25e1 = 2.5.
  const std::string rows = zeros + "1.5 -" + zeros + "2e" + zeros + "1 " + zeros + "3 0.25e1\n";
  // The rows start at byte pad + 13, so the boundary moves from 987 bytes into them to just before
  // them.
  for (std::size_t pad = (1u << 20) - 1000; pad < (1u << 20) + 20; pad += 13) {
    const std::string text = "2 nodes\na b " + std::string(pad, 'x') + "\n" + rows;
    CostTable table;
    ASSERT_EQ(read_text(text, &table), TableStatus::ok) << pad;
    EXPECT_EQ(table.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table.rows, (std::vector<std::vector<double>>{{1.5, -20.0}, {3.0, 2.5}})) << pad;
  }
}

TEST(ReadCostTable, NamesLineKeepsEveryByteUpToItsFirstNul) {
  CostTable table;
  static const char with_nul[] = "2 nodes\n\xc3\xa9t\xc3\xa9 b\0 c\n0 1\n1 0\n";
  // The explicit size keeps the embedded NUL, where a plain C string would end.
  const std::string text(with_nul, sizeof with_nul - 1);
  ASSERT_EQ(read_text(text, &table), TableStatus::ok);
  EXPECT_EQ(table.names, (std::vector<std::string>{"\xc3\xa9t\xc3\xa9", "b"}));
  static const char cut_short[] = "3 nodes\na b\0 c\n0 1 1\n1 0 1\n1 1 0\n";
  const std::string cut(cut_short, sizeof cut_short - 1);
  // Only a and b precede the NUL, one short of the three nodes declared.
  EXPECT_EQ(read_text(cut, &table), TableStatus::names_missing);
}
