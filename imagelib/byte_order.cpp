#include "k_internal.h"

#include <cstring>

static const unsigned char k_order_probe16[2] = {0x00, 0x01};
static const unsigned char k_order_probe32[4] = {0x00, 0x01, 0x02, 0x03};

// The staging buffer of converting writes: 500 two-byte or 250 four-byte items.
constexpr int K_STAGING_BYTES = 1000;

KHostOrder k_host_order() {
  KHostOrder host;
  std::memcpy(&host.probe16, k_order_probe16, sizeof host.probe16);
  std::memcpy(&host.probe32, k_order_probe32, sizeof host.probe32);
  return host;
}

bool k_swaps16(std::uint16_t probe16) {
  return probe16 == 0x0100;
}

KLayout32 k_layout32(std::uint32_t probe32) {
  switch (probe32) {
  case 0x00010203u:
    return K_LAYOUT_MSB_FIRST;
  case 0x03020100u:
    return K_LAYOUT_LSB_FIRST;
  case 0x01000302u:
    return K_LAYOUT_HALVES_LSB_FIRST;
  case 0x02030001u:
    return K_LAYOUT_HALVES_EXCHANGED;
  default:
    return K_LAYOUT_UNRECOGNISED;
  }
}

// Exchanges the bytes of every 16-bit pair, eight bytes at a time: this runs at memory speed
// without relying on the compiler to vectorise a byte loop. The masks pick alternate bytes in
// any host order, so the result is the same on every host.
static void k_exchange_pairs(const unsigned char *from, unsigned char *to, std::size_t bytes) {
  constexpr std::uint64_t even = 0x00FF00FF00FF00FFull;
  std::size_t k = 0;
  for (; k + 8 <= bytes; k += 8) {
    std::uint64_t w;
    std::memcpy(&w, from + k, 8);
    w = ((w & even) << 8) | ((w >> 8) & even);
    std::memcpy(to + k, &w, 8);
  }
  for (; k < bytes; k += 2) {
    const unsigned char b0 = from[k];
    to[k] = from[k + 1];
    to[k + 1] = b0;
  }
}

static void k_copy(const unsigned char *from, unsigned char *to, std::size_t bytes) {
  if (from != to)
    std::memmove(to, from, bytes);
}

void k_convert16(const unsigned char *from, unsigned char *to, int count, std::uint16_t probe16) {
  const std::size_t bytes = 2 * static_cast<std::size_t>(count);
  if (k_swaps16(probe16))
    k_exchange_pairs(from, to, bytes);
  else
    k_copy(from, to, bytes);
}

void k_convert32(const unsigned char *from, unsigned char *to, int count, KLayout32 layout) {
  const std::size_t bytes = 4 * static_cast<std::size_t>(count);
  switch (layout) {
  case K_LAYOUT_HALVES_LSB_FIRST:
    k_exchange_pairs(from, to, bytes);
    return;
  case K_LAYOUT_LSB_FIRST:
  case K_LAYOUT_HALVES_EXCHANGED:
    // Exchanging the halves of a 32-bit word moves bytes 0 1 2 3 to 2 3 0 1 in memory on any host;
    // exchanging the pairs first as well reverses all four.
    for (std::size_t k = 0; k < bytes; k += 4) {
      std::uint32_t w;
      std::memcpy(&w, from + k, 4);
      if (layout == K_LAYOUT_LSB_FIRST)
        w = ((w & 0x00FF00FFu) << 8) | ((w >> 8) & 0x00FF00FFu);
      w = (w << 16) | (w >> 16);
      std::memcpy(to + k, &w, 4);
    }
    return;
  default:
    k_copy(from, to, bytes);
    return;
  }
}

int k_read_values_as(void *data, int size, int count, FILE *fp, KHostOrder host) {
  if (size <= 0 || count <= 0)
    return 0;
  const int read = static_cast<int>(
      std::fread(data, static_cast<std::size_t>(size), static_cast<std::size_t>(count), fp));
  if (read < count)
    return read;
  auto *bytes = static_cast<unsigned char *>(data);
  if (size == 2)
    k_convert16(bytes, bytes, count, host.probe16);
  else if (size == 4)
    k_convert32(bytes, bytes, count, k_layout32(host.probe32));
  return count;
}

// Writes count items through the staging buffer, converting each chunk with convert.
template <typename Convert>
static int k_staged_write(const unsigned char *data, int size, int count, FILE *fp,
                          Convert convert) {
  unsigned char staging[K_STAGING_BYTES];
  const int chunk = K_STAGING_BYTES / size;
  int total = 0;
  while (total + chunk <= count) {
    convert(data + static_cast<std::size_t>(total) * size, staging, chunk);
    const int written = static_cast<int>(std::fwrite(staging, size, chunk, fp));
    total += written;
    if (written < chunk)
      return total;
  }
  const int rest = count - total;
  convert(data + static_cast<std::size_t>(total) * size, staging, rest);
  return total + static_cast<int>(std::fwrite(staging, size, rest, fp));
}

int k_write_values_as(const void *data, int size, int count, FILE *fp, KHostOrder host) {
  if (count <= 0)
    return 0;
  const auto *bytes = static_cast<const unsigned char *>(data);
  const auto write_all = [&] { return static_cast<int>(std::fwrite(data, size, count, fp)); };
  if (size == 1)
    return write_all();
  if (size == 2) {
    if (!k_swaps16(host.probe16))
      return write_all();
    return k_staged_write(bytes, 2, count, fp,
                          [&](const unsigned char *from, unsigned char *to, int n) {
                            k_convert16(from, to, n, host.probe16);
                          });
  }
  if (size == 4) {
    const KLayout32 layout = k_layout32(host.probe32);
    if (layout == K_LAYOUT_MSB_FIRST)
      return write_all();
    if (layout == K_LAYOUT_UNRECOGNISED)
      return 0;
    return k_staged_write(bytes, 4, count, fp,
                          [&](const unsigned char *from, unsigned char *to, int n) {
                            k_convert32(from, to, n, layout);
                          });
  }
  return 0;
}

int k_read_values(void *data, int size, int count, FILE *fp) {
  return k_read_values_as(data, size, count, fp, k_host_order());
}

int k_write_values(const void *data, int size, int count, FILE *fp) {
  return k_write_values_as(data, size, count, fp, k_host_order());
}

int k_read_tag(FILE *fp, KTag *tag) {
  std::uint16_t words[2];
  if (k_read_values(words, 2, 2, fp) != 2)
    return K_SHORT_READ;
  tag->group = words[0];
  tag->element = words[1];
  return K_OK;
}
