// The names of an atlas's labels, from a lookup file of lines "<value> <name> [...]".
#pragma once

#include <cstddef>
#include <map>
#include <string>

// Far more than any atlas's lookup file needs (a line for each of 65536 values, long names
// included), and a bound on what an endless or mistaken file can take.
constexpr std::size_t kLargestNamesFile = 64u << 20;

// Reads path into *names: value -> name. Fields are separated by blanks, tabs or carriage
// returns (atlas files often end their lines with CR LF); fields after the name are ignored, and
// so are blank lines. Returns false with *why set for a file that cannot be read (a folder,
// device, FIFO or socket is not read, nor a file over kLargestNamesFile bytes), or a line that has
// no whole-number value from 0 to 65535 and a name, or repeats a value.
bool read_label_names(const char *path, std::map<int, std::string> *names, std::string *why);
