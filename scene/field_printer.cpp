/*
 * Turns header values into either printed lines or FieldValue entries. Each print function first
 * asks for an entry: when the printer has a collect vector, it fills the one just appended and
 * returns without writing output. Otherwise it writes the padded name, the valid flag and the
 * value. The list functions share one template and pass in how a single element is formatted.
 */
#include "field_printer.h"

#include <cstring>
#include <type_traits>

namespace {

// Null means the caller must print. Otherwise the pointer leads into the vector, so the entry has
// to be filled before another field is appended, which may move it.
FieldValue *collected(const FieldPrinter &p, const char *name, bool valid, bool is_text,
                      bool is_list, bool present) {
  if (p.collect == nullptr)
    return nullptr;
  // The values follow FieldValue's member order; the literal false is whole, which callers set for
  // integer types.
  p.collect->push_back(FieldValue{name, valid, is_text, is_list, present, false, {}, {}, {}});
  return &p.collect->back();
}

void begin(const FieldPrinter &p, const char *name, bool valid) {
  std::fprintf(p.out, "%-40s valid %d: ", name, valid ? 1 : 0);
}

template <typename T, typename Print>
void print_list(const FieldPrinter &p, const char *name, const T *values, long count, bool valid,
                Print print_one) {
  if (FieldValue *field = collected(p, name, valid, false, true, values != nullptr)) {
    field->whole = std::is_integral_v<T>;
    for (long i = 0; values != nullptr && i < count; ++i) {
      // An array cannot convert to double, so labels need their own compile-time branch. strnlen
      // bounds a label that has no terminator.
      if constexpr (std::is_same_v<T, char[K_LABEL_SIZE]>)
        field->labels.emplace_back(values[i], strnlen(values[i], K_LABEL_SIZE - 1));
      else
        field->numbers.push_back(double(values[i]));
    }
    return;
  }
  begin(p, name, valid);
  if (values == nullptr) {
    std::fprintf(p.out, "(none)\n");
    return;
  }
  // Collecting needs no clamp, as its loop does not run for a negative count; here the count
  // itself is printed.
  if (count < 0)
    count = 0;
  std::fprintf(p.out, "%ld value%s:", count, count == 1 ? "" : "s");
  for (long i = 0; i < count; ++i) {
    std::fputc(' ', p.out);
    print_one(values[i]);
  }
  std::fputc('\n', p.out);
}

} // namespace

void print_text(const FieldPrinter &p, const char *name, const char *text, bool valid) {
  if (FieldValue *field = collected(p, name, valid, true, false, text != nullptr)) {
    // A std::string cannot be built from null, so present is what tells a null text from an empty
    // one.
    field->text = text != nullptr ? text : "";
    return;
  }
  begin(p, name, valid);
  if (text == nullptr)
    std::fprintf(p.out, "(none)\n");
  else
    std::fprintf(p.out, "\"%s\"\n", text);
}

void print_short(const FieldPrinter &p, const char *name, short value, bool valid) {
  if (FieldValue *field = collected(p, name, valid, false, false, true)) {
    field->whole = true;
    field->numbers.push_back(value);
    return;
  }
  begin(p, name, valid);
  std::fprintf(p.out, "%d\n", value);
}

void print_real(const FieldPrinter &p, const char *name, float value, bool valid) {
  if (FieldValue *field = collected(p, name, valid, false, false, true)) {
    // Widening keeps the float's exact value, while the printed form has only the six significant
    // digits of %g.
    field->numbers.push_back(double(value));
    return;
  }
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
  // The precision gives printed labels the same length limit as collected ones.
  print_list(p, name, labels, count, valid,
             [&](const char *label) { std::fprintf(p.out, "\"%.*s\"", K_LABEL_SIZE - 1, label); });
}
