/*
 * Builds headers from the shipped dictionaries for other tests. The general and scene functions
 * give values keyed by dictionary position, and header_of turns the positions into tags from the
 * entries that shipped_dictionary parsed, then leaves the byte layout to header_bytes. Values must
 * therefore follow the positions of the shipped files.
 */
#include "fixture_headers.h"

#include <fstream>
#include <sstream>

std::vector<FixtureEntry> shipped_dictionary(const std::string &file_name) {
  std::ifstream in(std::string(KORALIN_DICTIONARY_DIR) + "/FILES/" + file_name);
  std::vector<FixtureEntry> entries;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    unsigned group = 0, element = 0;
    std::string type, name;
    // The hex setting stays on for both numbers. Unlike the loader, this reader works line by
    // line, so a blank line would add an entry of zeros.
    fields >> std::hex >> group >> element >> type >> name;
    entries.push_back(
        {static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(element), type});
  }
  return entries;
}

Bytes header_of(const std::vector<FixtureEntry> &dictionary, const FieldValues &fields,
                std::uint16_t data_group) {
  std::vector<FixtureItem> items;
  // The map iterates by rising position, which gives header_bytes its items in file order as long
  // as the dictionary is sorted. A position beyond the dictionary makes at() throw.
  for (const auto &[position, value] : fields)
    items.push_back({dictionary.at(position).group, dictionary.at(position).element, value});
  return header_bytes(items, data_group);
}

FieldValues general_fields(int data_type) {
  FieldValues f;
  f[0] = text_value("KORALIN1.0");
  f[1] = text_value("2026.12.22");
  f[2] = text_value("06:10:00");
  f[3] = short_value(data_type);
  f[4] = text_value("ID");
  // Texts such as "text 10" have an odd length and so also exercise the padding.
  for (int k = 5; k <= 11; ++k)
    f[k] = text_value("text " + std::to_string(k));
  f[12] = text_value("private string one");
  f[13] = text_value("private string two");
  f[14] = text_value("patient");
  f[15] = text_value("patient two");
  f[16] = reals_value({1.5});
  f[17] = reals_value({120, 80});
  f[18] = reals_value({2.5});
  f[19] = reals_value({3.5});
  f[20] = text_value("acquisition");
  f[21] = reals_value({4.5});
  f[22] = text_value("R1");
  f[23] = text_value("R2");
  for (int k = 24; k <= 27; ++k)
    f[k] = shorts_value({2, 0, 16});
  // Position 28 holds 280 and 281, position 31 holds 310 and 311, so a mix-up of neighbouring
  // fields shows in the values.
  for (int k = 28; k <= 31; ++k)
    f[k] = shorts_value({10 * k, 10 * k + 1});
  return f;
}

FieldValues scene_fields() {
  FieldValues f = general_fields(0);
  // The dimension 3 has to agree with the three labels at position 34 and the three values at 35.
  f[32] = short_value(3);
  f[33] = reals_value({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  f[34] = text_value("x\\y\\z");
  f[35] = shorts_value({3, 3, 3});
  f[36] = short_value(1);
  f[37] = shorts_value({0});
  f[38] = reals_value({0});
  f[39] = reals_value({255});
  f[40] = short_value(1);
  f[41] = shorts_value({0});
  f[42] = short_value(8);
  f[43] = shorts_value({0, 7});
  f[44] = short_value(2);
  f[45] = short_value(1);
  f[46] = shorts_value({5, 6});
  f[47] = shorts_value({4});
  f[48] = reals_value({0.5, 0.75});
  f[49] = reals_value({0, 1, 2, 3});
  f[50] = text_value("a scene");
  return f;
}
