/*
 * Gives labels their colours and carries those colours to and from a text lookup. A colour listed
 * in a LabelLook comes first; otherwise table_colour works one out from the number alone.
 * read_label_colours cuts the text into lines and lets read_line check and store each one, while
 * colour_lookup writes the same form, resolving colours through label_colour, so table colours end
 * up in the written file too.
 */
#include "label_colours.h"

#include "input_file.h"
#include "label_names.h"

#include <cstdio>
#include <sstream>

uint32_t table_colour(int label) {
  // HSV to RGB in whole numbers, so every machine gets the same bytes.
  const uint32_t n = static_cast<uint32_t>(label > 0 ? label - 1 : 0); // label 1 is red
  // The product may wrap at 32 bits without harm, since 65536 divides 2^32. Label 2 has n = 1, so
  // hue 40503 and brightness 204.
  const uint32_t hue = n * 40503u % 65536u;                            // of 65536 a turn
  static const int brightness[3] = {255, 204, 158};
  const int v = brightness[n % 3];
  const int low = v - v * 3 / 4; // saturation 0.75
  // hue is at most 65535, so sector stays within 0 to 5, and 0 is the default case. For label 2,
  // sixth is 243018, sector 3 and f 46410, which gives 51, 96, 204.
  const uint32_t sixth = hue * 6;
  const int sector = static_cast<int>(sixth >> 16);
  const int f = static_cast<int>(sixth & 0xffff); // of 65536 through the sector
  const int rising = low + (v - low) * f / 65536, falling = v - (v - low) * f / 65536;
  int r = v, g = rising, b = low;
  switch (sector) {
  case 1:
    r = falling, g = v, b = low;
    break;
  case 2:
    r = low, g = v, b = rising;
    break;
  case 3:
    r = low, g = falling, b = v;
    break;
  case 4:
    r = rising, g = low, b = v;
    break;
  case 5:
    r = v, g = low, b = falling;
    break;
  default:
    break;
  }
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

uint32_t label_colour(const LabelLook &look, int label) {
  const auto found = look.colours.find(label);
  return found != look.colours.end() ? found->second : table_colour(label);
}

std::string colour_lookup(const std::vector<int> &labels, const LabelLook &look) {
  std::string text;
  for (const int label : labels) {
    const auto name = look.names.find(label);
    const uint32_t c = label_colour(look, label);
    char line[64];
    std::snprintf(line, sizeof line, " %u %u %u\n", c >> 16, c >> 8 & 0xff, c & 0xff);
    text += std::to_string(label) + " " +
            (name != look.names.end() && !name->second.empty() ? name->second
                                                               : "label_" + std::to_string(label)) +
            line;
  }
  return text;
}

namespace {

bool read_line(const std::string &line, LabelLook *look) {
  std::istringstream fields(line);
  long value = -1, red = -1, green = -1, blue = -1;
  std::string name;
  if (!(fields >> value >> name >> red >> green >> blue) || value < 0 || value > 65535)
    return false;
  for (const long c : {red, green, blue})
    if (c < 0 || c > 255)
      return false;
  const int label = static_cast<int>(value);
  // A repeated value is refused before anything is stored, so the first entry stands. Entries from
  // earlier lines remain in look when a later line fails.
  if (look->colours.count(label) != 0)
    return false;
  look->colours[label] = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
                         static_cast<uint32_t>(blue);
  look->names[label] = name;
  return true;
}

} // namespace

bool read_label_colours(const char *path, LabelLook *look, std::string *why) {
  // Bounded as a names file is: an endless or mistaken file must not take all memory.
  std::string text;
  if (const InputError read = read_input_text(path, kLargestNamesFile, &text);
      read != InputError::none) {
    *why = std::string("the colour file ") + path + " " + input_error_text(read);
    return false;
  }
  std::string line;
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    line.assign(text, at, end - at);
    // Only spaces are looked for below, so a line holding just tabs or a carriage return has to
    // become spaces to count as blank.
    for (char &c : line)
      if (c == '\r' || c == '\t')
        c = ' ';
    // Blank and comment lines count too, so the message gives the line number an editor shows.
    ++number;
    at = end + 1;
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] != '#' && !read_line(line, look)) {
      *why = std::string(path) + ": line " + std::to_string(number) +
             " is not \"<value> <name> <red> <green> <blue>\" with a new value from 0 to 65535 "
             "and components from 0 to 255";
      return false;
    }
  }
  return true;
}
