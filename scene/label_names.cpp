/*
 * Turns a text of "value name" lines into a map, stopping at the first bad line. read_input_text
 * loads the whole file, getline splits it, and next_field takes two fields from each line through
 * a shared position. whole_number then checks the first field before it becomes a key.
 */
#include "label_names.h"

#include "input_file.h"

#include <cstdlib>
#include <sstream>

namespace {

constexpr const char *kBlanks = " \t\r\f\v";

// The field of line that starts at or after *from, and moves *from past it; empty at the end.
std::string next_field(const std::string &line, std::size_t *from) {
  const std::size_t start = line.find_first_not_of(kBlanks, *from);
  if (start == std::string::npos) {
    *from = line.size();
    return {};
  }
  std::size_t end = line.find_first_of(kBlanks, start);
  if (end == std::string::npos)
    end = line.size();
  *from = end;
  return line.substr(start, end - start);
}

bool whole_number(const std::string &text, int *value) {
  // Five digits at most keep atoi far from overflow, and a sign fails the digit test. "65535"
  // passes, "65536" gets as far as the range test below, and "000007" is refused for its length.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *value = std::atoi(text.c_str()); // at most five digits, all checked
  return *value <= 65535;
}

} // namespace

bool read_label_names(const char *path, std::map<int, std::string> *names, std::string *why) {
  std::string text;
  int system_error = 0;
  if (const InputError read = read_input_text(path, kLargestNamesFile, &text, &system_error);
      read != InputError::none) {
    *why = input_error_reason(read, system_error);
    return false;
  }
  std::istringstream in(text);
  std::string line;
  // Blank lines are counted too, so the number in a message is the line's place in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t at = 0;
    const std::string value_text = next_field(line, &at);
    if (value_text.empty())
      continue;
    const std::string name = next_field(line, &at);
    int value = 0;
    if (!whole_number(value_text, &value) || name.empty()) {
      *why = "line " + std::to_string(number) +
             " is not \"<value> <name>\" with a value of 0 to 65535";
      return false;
    }
    // emplace keeps the existing entry, and keys compare as numbers, so "7" and "007" clash. The
    // map is not cleared first: entries the caller left in it clash as well, and earlier lines
    // stay in it after a failure.
    if (!names->emplace(value, name).second) {
      *why = "line " + std::to_string(number) + " names value " + value_text + " again";
      return false;
    }
  }
  return true;
}
