#include "k_internal.h"

#include <algorithm>
#include <cstring>

static const unsigned char k_order_probe16[2] = {0x00, 0x01};
static const unsigned char k_order_probe32[4] = {0x00, 0x01, 0x02, 0x03};

// The staging buffer of converting writes: 500 two-byte or 250 four-byte items.
constexpr int K_STAGING_BYTES = 1000;

// Converting reads go in blocks of this many bytes: one read for a 512 x 512 slice of 16-bit
// voxels, and small enough for a core's cache (each read costs a system call, so smaller blocks
// are slower on slices).
constexpr int K_READ_BLOCK_BYTES = 512 * 1024;

HostOrder k_host_order() {
  HostOrder host;
  std::memcpy(&host.probe16, k_order_probe16, sizeof host.probe16);
  std::memcpy(&host.probe32, k_order_probe32, sizeof host.probe32);
  return host;
}

bool k_swaps16(std::uint16_t probe16) {
  return probe16 == 0x0100;
}

Layout32 k_layout32(std::uint32_t probe32) {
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

// The conversions work on 32 bytes at a time in the vector unit: lane shifts are plain C++ to the
// compiler at every optimisation level, and the AVX2 clone does in one register what the default
// build does in two SSE2 halves, so converting reads keep close to the speed of the copy.
// Rotating a 16-bit word by 8 exchanges its bytes in memory, and rotating a 32-bit word by 16
// exchanges its halves, on every host. Items go through memcpy: any alignment, from == to allowed.
typedef std::uint16_t Words16 __attribute__((vector_size(32)));
typedef std::uint32_t Words32 __attribute__((vector_size(32)));

// Exchanges the two bytes of each of count 16-bit words.
__attribute__((target_clones("avx2", "default"))) static void
k_exchange_pairs(const unsigned char *from, unsigned char *to, std::size_t count) {
  constexpr std::size_t lanes = sizeof(Words16) / 2;
  std::size_t k = 0;
  for (; k + lanes <= count; k += lanes) {
    Words16 w;
    std::memcpy(&w, from + 2 * k, sizeof w);
    w = w << 8 | w >> 8;
    std::memcpy(to + 2 * k, &w, sizeof w);
  }
  for (; k < count; ++k) {
    std::uint16_t w;
    std::memcpy(&w, from + 2 * k, 2);
    w = static_cast<std::uint16_t>(w << 8 | w >> 8);
    std::memcpy(to + 2 * k, &w, 2);
  }
}

// Exchanges the two 16-bit halves of each of count 32-bit words, and with pairs_too the two bytes
// of each half as well, which reverses all four.
__attribute__((target_clones("avx2", "default"))) static void
k_exchange_halves(const unsigned char *from, unsigned char *to, std::size_t count, bool pairs_too) {
  constexpr std::size_t lanes = sizeof(Words32) / 4;
  constexpr std::uint32_t even = 0x00FF00FFu;
  std::size_t k = 0;
  for (; k + lanes <= count; k += lanes) {
    Words32 w;
    std::memcpy(&w, from + 4 * k, sizeof w);
    if (pairs_too)
      w = (w & even) << 8 | (w >> 8 & even);
    w = w << 16 | w >> 16;
    std::memcpy(to + 4 * k, &w, sizeof w);
  }
  for (; k < count; ++k) {
    std::uint32_t w;
    std::memcpy(&w, from + 4 * k, 4);
    if (pairs_too)
      w = (w & even) << 8 | (w >> 8 & even);
    w = w << 16 | w >> 16;
    std::memcpy(to + 4 * k, &w, 4);
  }
}

static void k_copy(const unsigned char *from, unsigned char *to, std::size_t bytes) {
  if (from != to)
    std::memmove(to, from, bytes);
}

void k_convert16(const unsigned char *from, unsigned char *to, int count, std::uint16_t probe16) {
  const auto n = static_cast<std::size_t>(count);
  if (k_swaps16(probe16))
    k_exchange_pairs(from, to, n);
  else
    k_copy(from, to, 2 * n);
}

void k_convert32(const unsigned char *from, unsigned char *to, int count, Layout32 layout) {
  const auto n = static_cast<std::size_t>(count);
  switch (layout) {
  case K_LAYOUT_HALVES_LSB_FIRST:
    k_exchange_pairs(from, to, 2 * n);
    return;
  case K_LAYOUT_LSB_FIRST:
    k_exchange_halves(from, to, n, true);
    return;
  case K_LAYOUT_HALVES_EXCHANGED:
    k_exchange_halves(from, to, n, false);
    return;
  default:
    k_copy(from, to, 4 * n);
    return;
  }
}

// Converts count items of size bytes in place for host; the conversion is its own inverse.
static void k_convert_in_place(unsigned char *bytes, int size, int count, HostOrder host) {
  if (size == 2)
    k_convert16(bytes, bytes, count, host.probe16);
  else
    k_convert32(bytes, bytes, count, k_layout32(host.probe32));
}

int k_read_values_as(void *data, int size, int count, FILE *fp, HostOrder host) {
  if (size <= 0 || count <= 0)
    return 0;
  const Layout32 layout = k_layout32(host.probe32);
  const bool converts =
      (size == 2 && k_swaps16(host.probe16)) ||
      (size == 4 && layout != K_LAYOUT_MSB_FIRST && layout != K_LAYOUT_UNRECOGNISED);
  if (!converts)
    return static_cast<int>(
        std::fread(data, static_cast<std::size_t>(size), static_cast<std::size_t>(count), fp));
  // Each block is converted right after it arrives, while it is still in the cache, rather than
  // in a second pass over the whole array once it has gone back to memory.
  auto *bytes = static_cast<unsigned char *>(data);
  const int block = K_READ_BLOCK_BYTES / size;
  int done = 0;
  while (done < count) {
    const int wanted = std::min(block, count - done);
    unsigned char *at = bytes + static_cast<std::size_t>(done) * size;
    const int read = static_cast<int>(
        std::fread(at, static_cast<std::size_t>(size), static_cast<std::size_t>(wanted), fp));
    if (read < wanted) {
      // A short read leaves every item that arrived in file order.
      k_convert_in_place(bytes, size, done, host);
      return done + read;
    }
    k_convert_in_place(at, size, wanted, host);
    done += wanted;
  }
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

int k_write_values_as(const void *data, int size, int count, FILE *fp, HostOrder host) {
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
    const Layout32 layout = k_layout32(host.probe32);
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

int k_read_tag(FILE *fp, ItemTag *tag) {
  std::uint16_t words[2];
  if (k_read_values(words, 2, 2, fp) != 2)
    return K_SHORT_READ;
  tag->group = words[0];
  tag->element = words[1];
  return K_OK;
}
