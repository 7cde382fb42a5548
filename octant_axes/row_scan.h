// Finding the stretches of non-zero voxels in a row a machine word at a time: most of a scene is
// background, and testing it value by value is the bulk of the work of listing an object's voxels.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace row_scan_detail {

// A word holds kPerWord values; kLows has the lowest bit of each value set, kHighs the highest.
template <typename T> constexpr int kPerWord = sizeof(std::uint64_t) / sizeof(T);
template <typename T>
constexpr std::uint64_t kLows = ~std::uint64_t{0} / std::numeric_limits<T>::max();
template <typename T>
constexpr std::uint64_t kHighs = kLows<T> << (std::numeric_limits<T>::digits - 1);

template <typename T> std::uint64_t word_at(const T *values) {
  std::uint64_t w;
  std::memcpy(&w, values, sizeof w); // any alignment, any byte order: only zero tests follow
  return w;
}

// Whether one of the values packed in w is 0. A 0 value turns into all ones when 1 is subtracted
// from every value; without one no borrow crosses between values, and v - 1 then has its high
// bit set only where v had it already, which ~w masks.
template <typename T> bool has_zero_value(std::uint64_t w) {
  const std::uint64_t borrowed = w - kLows<T>;
  return (borrowed & ~w & kHighs<T>) != 0;
}

} // namespace row_scan_detail

// The first x, from <= x < end, with row[x] != 0; end when there is none.
template <typename T> int first_nonzero(const T *row, int from, int end) {
  using namespace row_scan_detail;
  constexpr int n = kPerWord<T>;
  int x = from;
  for (; x + 4 * n <= end; x += 4 * n)
    if ((word_at(row + x) | word_at(row + x + n) | word_at(row + x + 2 * n) |
         word_at(row + x + 3 * n)) != 0)
      break;
  for (; x + n <= end && word_at(row + x) == 0; x += n) {
  }
  for (; x < end && row[x] == 0; ++x) {
  }
  return x;
}

// The first x, from <= x < end, with row[x] == 0; end when there is none.
template <typename T> int first_zero(const T *row, int from, int end) {
  using namespace row_scan_detail;
  constexpr int n = kPerWord<T>;
  int x = from;
  for (; x + n <= end && !has_zero_value<T>(word_at(row + x)); x += n) {
  }
  for (; x < end && row[x] != 0; ++x) {
  }
  return x;
}

// The end of the last non-zero value of row[from, end): the least e >= from with row[e, end) all
// zero.
template <typename T> int nonzero_end(const T *row, int from, int end) {
  using namespace row_scan_detail;
  constexpr int n = kPerWord<T>;
  int e = end;
  for (; e - n >= from && word_at(row + e - n) == 0; e -= n) {
  }
  for (; e > from && row[e - 1] == 0; --e) {
  }
  return e;
}

// Calls run(i0, i1) for every stretch i0 <= i < i1 of non-zero values of row[0, n), in order.
template <typename T, typename Run> void for_each_run(const T *row, int n, Run &&run) {
  int i = first_nonzero(row, 0, n);
  while (i < n) {
    const int i0 = i;
    i = first_zero(row, i, n);
    run(i0, i);
    i = first_nonzero(row, i, n);
  }
}
