// The names of an atlas's labels, from a lookup file of lines "<value> <name> [...]".
#pragma once

#include <map>
#include <string>

// Reads path into *names: value -> name. Fields are separated by blanks, tabs or carriage
// returns (atlas files often end their lines with CR LF); fields after the name are ignored, and
// so are blank lines. Returns false with *why set for a file that cannot be read, or a line that
// has no whole-number value from 0 to 65535 and a name, or repeats a value.
bool read_label_names(const char *path, std::map<int, std::string> *names, std::string *why);
