/*
 * Prints header fields as lines of text to the stream of a FieldPrinter. Every line starts in
 * begin with the padded name and the valid flag, and the value follows on the same line. The four
 * list printers share one template and differ just in the callable that formats an element. An
 * invalid field still has its value printed, so the flag is the reader's sign of how to take it.
 */
#include "field_printer.h"

namespace {

void begin(const FieldPrinter &p, const char *name, bool valid) {
  std::fprintf(p.out, "%-40s valid %d: ", name, valid ? 1 : 0);
}

template <typename T, typename Print>
void print_list(const FieldPrinter &p, const char *name, const T *values, long count, bool valid,
                Print print_one) {
  begin(p, name, valid);
  if (values == nullptr) {
    std::fprintf(p.out, "(none)\n");
    return;
  }
  // A negative count would otherwise be printed as such and make the remainder below meaningless;
  // it is shown as 0 values.
  if (count < 0)
    count = 0;
  std::fprintf(p.out, "%ld value%s:", count, count == 1 ? "" : "s");
  // A negative limit means no limit. With 10 values and a limit of 4, four are printed, then "...
  // (6 more; -a shows all)".
  const long shown = p.limit < 0 || count <= p.limit ? count : p.limit;
  for (long i = 0; i < shown; ++i) {
    std::fputc(' ', p.out);
    print_one(values[i]);
  }
  if (shown < count)
    std::fprintf(p.out, " ... (%ld more; -a shows all)", count - shown);
  std::fputc('\n', p.out);
}

} // namespace

void print_text(const FieldPrinter &p, const char *name, const char *text, bool valid) {
  begin(p, name, valid);
  if (text == nullptr)
    std::fprintf(p.out, "(none)\n");
  else
    std::fprintf(p.out, "\"%s\"\n", text);
}

void print_short(const FieldPrinter &p, const char *name, short value, bool valid) {
  begin(p, name, valid);
  std::fprintf(p.out, "%d\n", value);
}

void print_real(const FieldPrinter &p, const char *name, float value, bool valid) {
  begin(p, name, valid);
  std::fprintf(p.out, "%g\n", double(value));
}

void print_shorts(const FieldPrinter &p, const char *name, const short *values, long count,
                  bool valid) {
  print_list(p, name, values, count, valid, [&](short v) { std::fprintf(p.out, "%d", v); });
}

void print_ints(const FieldPrinter &p, const char *name, const int *values, long count,
                bool valid) {
  print_list(p, name, values, count, valid, [&](int v) { std::fprintf(p.out, "%d", v); });
}

void print_reals(const FieldPrinter &p, const char *name, const float *values, long count,
                 bool valid) {
  print_list(p, name, values, count, valid, [&](float v) { std::fprintf(p.out, "%g", double(v)); });
}

void print_labels(const FieldPrinter &p, const char *name, const char (*labels)[K_LABEL_SIZE],
                  long count, bool valid) {
  // The precision stops the read after K_LABEL_SIZE - 1 characters, so a label that fills its
  // array without a terminator cannot run into the next one.
  print_list(p, name, labels, count, valid,
             [&](const char *label) { std::fprintf(p.out, "\"%.*s\"", K_LABEL_SIZE - 1, label); });
}
