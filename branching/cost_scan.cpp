#include "cost_scan.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// How far "%lf" reads: it gathers sign, digits, one point and an exponent marker with its sign
// greedily, even where no digit follows, and then converts the longest valid prefix.
std::size_t gathered_length(const char *p, const char *end, bool *hex) {
  const char *q = p;
  if (q < end && (*q == '+' || *q == '-'))
    ++q;
  bool got_digit = false;
  bool got_dot = false;
  bool got_exponent = false;
  *hex = false;
  if (q < end && *q == '0') {
    ++q;
    if (q < end && lower(*q) == 'x') {
      ++q;
      *hex = true;
    } else {
      got_digit = true;
    }
  }
  const char exponent = *hex ? 'p' : 'e';
  for (; q < end; ++q) {
    const char c = *q;
    if (is_digit(c) || (*hex && !got_exponent && is_hex_digit(c))) {
      got_digit = true;
    } else if (got_exponent && lower(q[-1]) == exponent && (c == '+' || c == '-')) {
      // the exponent's sign
    } else if (got_digit && !got_exponent && lower(c) == exponent) {
      got_exponent = true;
      got_dot = true;
    } else if (!got_exponent && !got_dot && c == '.') {
      got_dot = true;
    } else {
      break;
    }
  }
  return static_cast<std::size_t>(q - p);
}

} // namespace

CostScan scan_cost(const char *p, const char *end) {
  const char *number = p < end && (*p == '+' || *p == '-') ? p + 1 : p;
  if (number < end && (lower(*number) == 'i' || lower(*number) == 'n'))
    return CostScan{static_cast<std::size_t>(number + 1 - p), false, 0.0};
  bool hex = false;
  const std::size_t length = gathered_length(p, end, &hex);
  // A bare "0x" is no number, although its "0" would be.
  if (hex && length == static_cast<std::size_t>(number - p) + 2)
    return CostScan{length, false, 0.0};
  double value = 0.0;
  const char *stop = p;
  if (!hex && length > 0 && *p != '+') {
    const std::from_chars_result r = std::from_chars(p, p + length, value);
    if (r.ec == std::errc())
      stop = r.ptr;
  }
  if (stop == p && length > 0) {
    // Forms from_chars does not take (a leading '+', hexadecimal, out of range) go to strtod on
    // a terminated copy, so that it sees no more than "%lf" gathered.
    const std::string text(p, length);
    char *text_stop = nullptr;
    value = std::strtod(text.c_str(), &text_stop);
    stop = p + (text_stop - text.c_str());
  }
  const bool converted = stop != p && std::isfinite(value);
  return CostScan{length, converted, value};
}
