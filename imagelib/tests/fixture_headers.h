// Test fixtures: whole headers laid out by the shipped dictionaries, which the tests read with
// their own parser.
#pragma once

#include "fixture_items.h"

#include <map>
#include <string>
#include <vector>

struct FixtureEntry {
  std::uint16_t group;
  std::uint16_t element;
  std::string type;
};

// The lines of FILES/<file_name> under the shipped dictionary folder.
std::vector<FixtureEntry> shipped_dictionary(const std::string &file_name);

// Item values by dictionary position; a position left out has no item in the file.
using FieldValues = std::map<int, Bytes>;

// A header with one item per given field, each at its dictionary entry, in dictionary order.
Bytes header_of(const std::vector<FixtureEntry> &dictionary, const FieldValues &fields,
                std::uint16_t data_group);

// Every general field with a value, data_type included.
FieldValues general_fields(int data_type);

// general_fields(0) and every scene field: a 3-dimensional scene of 4 slices of 5 x 6 pixels.
FieldValues scene_fields();
