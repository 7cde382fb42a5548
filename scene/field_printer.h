// One line per header field: its name, its valid flag and its value.
#pragma once

#include "imagelib.h"

#include <cstdio>
#include <string>
#include <vector>

// One field as a program other than scene_info takes it: exact values, every list in full.
struct FieldValue {
  std::string name; // "<record>.<field>", as printed
  bool valid;
  bool is_text;                    // a text field
  bool is_list;                    // a list of numbers or labels
  bool present;                    // false for a null text or list
  bool whole;                      // numbers of an integer field
  std::string text;                // the text of a text field
  std::vector<double> numbers;     // a number, or the numbers of a list
  std::vector<std::string> labels; // the texts of a label list
};

// Where the lines go. With collect set, every field goes there instead of being printed.
struct FieldPrinter {
  FILE *out;
  std::vector<FieldValue> *collect = nullptr;
};

// Each prints "<name> valid <flag>: <value>" and a newline. Texts are quoted, null ones shown as
// (none); a list of count values is "<count> values: v0 v1 ...", every value shown. A list
// pointer that is null shows as (none); a count below 0 counts as 0.
void print_text(const FieldPrinter &p, const char *name, const char *text, bool valid);
void print_short(const FieldPrinter &p, const char *name, short value, bool valid);
void print_real(const FieldPrinter &p, const char *name, float value, bool valid);
void print_shorts(const FieldPrinter &p, const char *name, const short *values, long count,
                  bool valid);
void print_ints(const FieldPrinter &p, const char *name, const int *values, long count, bool valid);
void print_reals(const FieldPrinter &p, const char *name, const float *values, long count,
                 bool valid);
void print_labels(const FieldPrinter &p, const char *name, const char (*labels)[K_LABEL_SIZE],
                  long count, bool valid);

// The fields of one record, in record order, each under "<prefix>.<field>" (gen, scn, str, dsp).
// List lengths follow the counts the header reader sizes them with.
void print_general_record(const FieldPrinter &p, const GeneralRecord &gen);
void print_scene_record(const FieldPrinter &p, const SceneRecord &scn);
void print_structure_record(const FieldPrinter &p, const StructureRecord &str);
void print_display_record(const FieldPrinter &p, const DisplayRecord &dsp);

// The general record and then the part record that header's data type selects (scene for 0 and
// 1, display for 200, structure for the others the header reader accepts).
void print_header_fields(const FieldPrinter &p, const FileHeader &header);
