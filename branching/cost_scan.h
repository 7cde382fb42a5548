// Reading one cost out of a text buffer exactly as the formatted-input conversion "%lf" reads it,
// without going through a stream number by number.
#pragma once

#include <cstddef>

struct CostScan {
  std::size_t length; // characters "%lf" consumes, including any it reads past the number
  bool converted;     // a finite number was read
  double value;
};

// Scans a cost at the start of [p, end). The length tells where the next reading continues; when
// it reaches end, the text may have been cut short and the scan should be repeated with more of
// it. Infinities, NaNs and numbers too large for a double do not count as converted.
CostScan scan_cost(const char *p, const char *end);

// The six white-space characters of the C locale.
inline bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
