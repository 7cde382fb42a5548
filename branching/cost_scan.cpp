#include "cost_scan.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// The common plain form, an optional '-', at most 15 digits and at most one point: the digits
// make an exact double and so does the power of ten, so one division rounds exactly as strtod
// does. False for anything else, which goes the general way.
bool scan_plain_decimal(const char *p, const char *end, CostScan *scan) {
  static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round to double");
  static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char *q = p;
  const bool negative = q < end && *q == '-';
  if (negative)
    ++q;
  // Integer and fraction digits in two tight loops; a mantissa of more than 15 digits may have
  // wrapped, but it is then not used.
  std::uint64_t mantissa = 0;
  const char *integer_start = q;
  for (; q < end && is_digit(*q); ++q)
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
  const auto integer_digits = q - integer_start;
  std::ptrdiff_t fraction_digits = 0;
  if (q < end && *q == '.') {
    const char *fraction_start = ++q;
    for (; q < end && is_digit(*q); ++q)
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
    fraction_digits = q - fraction_start;
  }
  const auto digits = integer_digits + fraction_digits;
  if (digits > 15)
    return false;
  if (digits == 0 || q == end || lower(*q) == 'e' || lower(*q) == 'x')
    return false; // also when the text may go on past end
  const double magnitude = static_cast<double>(mantissa) / powers_of_ten[fraction_digits];
  *scan = CostScan{static_cast<std::size_t>(q - p), true, negative ? -magnitude : magnitude};
  return true;
}

} // namespace

CostScan scan_cost(const char *p, const char *end) {
  CostScan plain{};
  if (scan_plain_decimal(p, end, &plain))
    return plain;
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
