// The names of an atlas's labels read from a lookup file.
#include "label_names.h"

#include "run_program.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(LabelNames, ReadsAtlasLookupLines) {
  TempDir dir;
  const std::string path = dir.file("names.txt");
  // One text covers CRLF and LF line ends, an empty line, leading blanks, a tab as separator,
  // leading zeros (007 is 7), quotes kept in a name, and a third column that is dropped.
  write_file(path, "1 Precentral_L 2001\r\n\r\n  2\tPrecentral_R\r\n0 Unclassified\n007 a,\"b\"\n");
  std::map<int, std::string> names;
  std::string why;
  ASSERT_TRUE(read_label_names(path.c_str(), &names, &why)) << why;
  const std::map<int, std::string> expected = {
      {0, "Unclassified"}, {1, "Precentral_L"}, {2, "Precentral_R"}, {7, "a,\"b\""}};
  EXPECT_EQ(names, expected);
}

// The line number in each message counts from 1, and a value may be named only once, even with a
// different name.
TEST(LabelNames, RefusesLinesWithoutValueAndName) {
  const struct {
    const char *text;
    const char *why;
  } cases[] = {
      {"1 a\nx b\n", "line 2 is not"},
      {"1 a\n3\n", "line 2 is not"},
      {"70000 big\n", "line 1 is not"},
      {"-1 minus\n", "line 1 is not"},
      {"1 a\n2 b\n1 c\n", "line 3 names value 1 again"},
  };
  TempDir dir;
  for (const auto &c : cases) {
    const std::string path = dir.file("names.txt");
    write_file(path, c.text);
    std::map<int, std::string> names;
    std::string why;
    EXPECT_FALSE(read_label_names(path.c_str(), &names, &why)) << c.text;
    // rfind from position 0 matches only at the start, so the rest of the message is left open.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
  }
  std::map<int, std::string> names;
  std::string why;
  // A file that cannot be opened gives the system's own text.
  EXPECT_FALSE(read_label_names(dir.file("absent").c_str(), &names, &why));
  EXPECT_EQ(why, "No such file or directory");
}
