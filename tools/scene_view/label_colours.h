// The colours of a label map's labels: a fixed table, or an atlas's own lookup file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The fixed colour of label n (0xRRGGBB): its hue steps round the circle by the golden ratio,
// 0.618 of a turn from n to n + 1, starting from red at label 1 (((n - 1) * 40503 mod 65536) /
// 65536 of a turn, in whole numbers), at saturation 0.75 and a brightness of 1, 0.8 or 0.62 as
// (n - 1) mod 3 is 0, 1 or 2. Neighbouring
// numbers, which atlases give to neighbouring regions, so differ in hue by at least 137 degrees
// and in brightness too; no two labels below 700 share a colour.
uint32_t table_colour(int label);

// A label's look in a picture: its colour and its name ("" when unnamed).
struct LabelLook {
  std::map<int, uint32_t> colours; // labels the lookup file names; the rest take table_colour
  std::map<int, std::string> names;
};

uint32_t label_colour(const LabelLook &look, int label);

// The colour lookup of the labels (ascending, without 0) in the form read_label_colours reads:
// one line "<value> <name> <red> <green> <blue>" each, unnamed labels named label_<value>.
std::string colour_lookup(const std::vector<int> &labels, const LabelLook &look);

// Reads a colour lookup file of lines "<value> <name> <red> <green> <blue> [...]" (values 0 to
// 65535, components 0 to 255; blank lines and lines starting with '#' are skipped, fields after
// blue ignored) into look's colours and names. False with *why for a file that cannot be read or
// a line that is not such, or repeats a value.
bool read_label_colours(const char *path, LabelLook *look, std::string *why);
