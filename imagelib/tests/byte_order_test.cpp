/*
 * Checks the conversion between the most-significant-byte-first order of files and the memory
 * order of a host. The host is passed in as a pair of probe values, so one machine can exercise
 * all four 32-bit layouts. Reads are fed from streams filled with known bytes; writes go to
 * temporary files, or to a logging stream when the number and size of the stream calls matter. The
 * tests also fix what happens on short reads, short writes, unknown hosts and unusual item sizes.
 */
#include "fixture_items.h"
#include "k_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// The probe values of the four 32-bit layouts, with the 16-bit probe value a host of that kind
// reports, and the memory order of the file bytes b0 b1 b2 b3.
struct HostCase {
  HostOrder host;
  // order[k] is the index of the file byte that lands at memory position k. The third case stores
  // the file bytes as b1 b0 b3 b2, so the memory bytes 00 01 02 03 read there as 0x01000302, which
  // is its probe value.
  int order[4];
};

const HostCase host_cases[] = {
    {{0x0001, 0x00010203u}, {0, 1, 2, 3}},
    {{0x0100, 0x03020100u}, {3, 2, 1, 0}},
    {{0x0100, 0x01000302u}, {1, 0, 3, 2}},
    {{0x0001, 0x02030001u}, {2, 3, 0, 1}},
};

// A stream that records the size of every write call and accepts at most budget bytes in all.
struct WriteLog {
  std::vector<std::size_t> calls;
  std::size_t budget = static_cast<std::size_t>(-1);
  Bytes bytes;
};

ssize_t log_write(void *cookie, const char *data, size_t size) {
  auto *log = static_cast<WriteLog *>(cookie);
  // Logged before the budget is looked at, so even a refused call leaves a trace that a test can
  // count.
  log->calls.push_back(size);
  const std::size_t taken = std::min(size, log->budget);
  if (taken == 0)
    return -1;
  log->budget -= taken;
  log->bytes.insert(log->bytes.end(), data, data + taken);
  return static_cast<ssize_t>(taken);
}

FILE *logging_stream(WriteLog *log) {
  // Only the write callback is set, and the log is passed as the cookie by address, so it must
  // outlive the stream.
  cookie_io_functions_t io{};
  io.write = log_write;
  FILE *fp = fopencookie(log, "w", io);
  setvbuf(fp, nullptr, _IONBF, 0); // every fwrite reaches the log as it is made
  return fp;
}

TEST(ByteOrder, ThisHostHasARecognisedLayout) {
  const HostOrder host = k_host_order();
  EXPECT_NE(k_layout32(host.probe32), K_LAYOUT_UNRECOGNISED);
  EXPECT_TRUE(host.probe16 == 0x0001 || host.probe16 == 0x0100);
}

TEST(ByteOrder, ProbeValuesSelectTheLayouts) {
  // The decimal numbers are the probe values of host_cases in the same order: 66051 is 0x00010203
  // and 50462976 is 0x03020100.
  EXPECT_EQ(k_layout32(66051u), K_LAYOUT_MSB_FIRST);
  EXPECT_EQ(k_layout32(50462976u), K_LAYOUT_LSB_FIRST);
  EXPECT_EQ(k_layout32(16777986u), K_LAYOUT_HALVES_LSB_FIRST);
  EXPECT_EQ(k_layout32(33751041u), K_LAYOUT_HALVES_EXCHANGED);
  EXPECT_EQ(k_layout32(0x00000000u), K_LAYOUT_UNRECOGNISED);
  EXPECT_TRUE(k_swaps16(0x0100));
  EXPECT_FALSE(k_swaps16(0x0001));
  // Any value other than 0x0100 means no swap, so an unknown 16-bit probe leaves the bytes alone.
  EXPECT_FALSE(k_swaps16(0x1234));
}

TEST(ByteOrder, ReadingPlacesFileBytesInEachHostsMemoryOrder) {
  const unsigned char file[] = {0xA0, 0xB1, 0xC2, 0xD3, 0x01, 0x02};
  for (const HostCase &c : host_cases) {
    FILE *fp = stream_of(Bytes(file, file + 4));
    unsigned char four[4];
    ASSERT_EQ(k_read_values_as(four, 4, 1, fp, c.host), 1);
    // With the order 1, 0, 3, 2 the bytes A0 B1 C2 D3 must arrive as B1 A0 D3 C2.
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(four[k], file[c.order[k]]) << std::hex << c.host.probe32 << " byte " << k;
    std::fclose(fp);

    fp = stream_of(Bytes(file + 4, file + 6));
    unsigned char two[2];
    ASSERT_EQ(k_read_values_as(two, 2, 1, fp, c.host), 1);
    // Two-byte items follow the 16-bit probe alone; the 32-bit layout has no say in them.
    const bool swapped = c.host.probe16 == 0x0100;
    EXPECT_EQ(two[0], swapped ? 0x02 : 0x01);
    EXPECT_EQ(two[1], swapped ? 0x01 : 0x02);
    std::fclose(fp);
  }
}

TEST(ByteOrder, WritingProducesFileOrderOnEveryHostAndKeepsTheCallersArray) {
  const unsigned char file[] = {0xA0, 0xB1, 0xC2, 0xD3};
  for (const HostCase &c : host_cases) {
    unsigned char memory[4];
    // Builds the value as this host would hold it in memory. Each of the four orders is its own
    // inverse, so the table that describes reading serves for writing too.
    for (int k = 0; k < 4; ++k)
      memory[k] = file[c.order[k]];
    const unsigned char before[4] = {memory[0], memory[1], memory[2], memory[3]};
    FILE *fp = std::tmpfile();
    ASSERT_EQ(k_write_values_as(memory, 4, 1, fp, c.host), 1);
    EXPECT_EQ(bytes_of(fp), Bytes(file, file + 4)) << std::hex << c.host.probe32;
    // The conversion has to work on a copy, since the caller's array may be used again after the
    // write.
    EXPECT_EQ(std::memcmp(memory, before, 4), 0);
    std::fclose(fp);
  }
}

TEST(ByteOrder, LittleEndianHostReadsBigEndianValues) {
  FILE *fp = stream_of({0x00, 0x00, 0x01, 0x02, 0x01, 0x02});
  const HostOrder little{0x0100, 0x03020100u};
  unsigned char four[4], two[2];
  ASSERT_EQ(k_read_values_as(four, 4, 1, fp, little), 1);
  ASSERT_EQ(k_read_values_as(two, 2, 1, fp, little), 1);
  // The value is put together by shifts, so the result does not depend on the machine that runs
  // the test: the bytes 02 01 00 00 give 2 + 256 = 258.
  EXPECT_EQ(four[0] | four[1] << 8 | four[2] << 16 | four[3] << 24, 258);
  EXPECT_EQ(two[0] | two[1] << 8, 258);
  std::fclose(fp);
}

TEST(ByteOrder, ShortReadReturnsTheCountAndLeavesFileOrder) {
  const Bytes file = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03};
  FILE *fp = stream_of(file);
  unsigned char items[8] = {};
  // Four items are asked for and six bytes are there, so three whole items arrive. They stay
  // unswapped although this host would normally swap them.
  EXPECT_EQ(k_read_values_as(items, 2, 4, fp, {0x0100, 0x03020100u}), 3);
  EXPECT_EQ(Bytes(items, items + 6), file);
  std::fclose(fp);
}

// Converting reads go block by block; a read of many blocks, into memory of any alignment, must
// convert every item, and one that comes up short in a later block must leave every item that
// arrived in file order, the blocks already converted included.
TEST(ByteOrder, LongReadsConvertEveryItemAndShortOnesNone) {
  Bytes file(4 * 150001);
  for (std::size_t k = 0; k < file.size(); ++k)
    file[k] = static_cast<unsigned char>(k * 7 + k / 251);
  for (const HostCase &c : host_cases) {
    for (const int size : {2, 4}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.host.probe32 << " size " << size);
      const int count = static_cast<int>(file.size()) / size;
      // One spare byte lets items start at an odd address, and one spare item gives room for the
      // read of count + 1 below.
      Bytes memory(file.size() + 1 + static_cast<std::size_t>(size));
      unsigned char *items = memory.data() + 1;
      FILE *fp = stream_of(file);
      ASSERT_EQ(k_read_values_as(items, size, count, fp, c.host), count);
      Bytes expected(file.size());
      for (std::size_t k = 0; k < file.size(); ++k) {
        // Splits k into the start of its item and the place within it. For k = 6 and size 4 that
        // is item 4, place 2, and a least-significant-first host expects file byte 4 + 1 = 5
        // there.
        const std::size_t item = k - k % static_cast<std::size_t>(size);
        const std::size_t at = k % static_cast<std::size_t>(size);
        expected[k] = size == 4 ? file[item + static_cast<std::size_t>(c.order[at])]
                      : c.host.probe16 == 0x0100 ? file[item + 1 - at]
                                                 : file[k];
      }
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), items));
      std::rewind(fp);
      // One item more than the stream holds makes the last block fall short, so the converted
      // bytes of the first read must all be replaced by bytes in file order.
      ASSERT_EQ(k_read_values_as(items, size, count + 1, fp, c.host), count);
      EXPECT_TRUE(std::equal(file.begin(), file.end(), items)) << "a short read converts nothing";
      std::fclose(fp);
    }
  }
}

TEST(ByteOrder, UnrecognisedHostReadsUnconvertedAndWritesNothing) {
  const HostOrder odd{0x0100, 0x12345678u};
  const Bytes file = {1, 2, 3, 4};
  FILE *fp = stream_of(file);
  unsigned char items[4];
  // The read still reports its full count, so the count alone does not tell the caller that no
  // conversion took place.
  EXPECT_EQ(k_read_values_as(items, 4, 1, fp, odd), 1);
  EXPECT_EQ(Bytes(items, items + 4), file);
  std::fclose(fp);

  WriteLog log;
  fp = logging_stream(&log);
  EXPECT_EQ(k_write_values_as(items, 4, 1, fp, odd), 0);
  EXPECT_TRUE(log.calls.empty());
  std::fclose(fp);
}

TEST(ByteOrder, OtherItemSizesAreNeverConvertedAndNotWritten) {
  const HostOrder little{0x0100, 0x03020100u};
  const Bytes file = {1, 2, 3, 4, 5, 6};
  FILE *fp = stream_of(file);
  unsigned char items[6];
  EXPECT_EQ(k_read_values_as(items, 1, 6, fp, little), 6);
  EXPECT_EQ(Bytes(items, items + 6), file);
  std::fclose(fp);

  WriteLog log;
  fp = logging_stream(&log);
  // Size 3 is refused with a count of 0, while single bytes have no order to convert and are
  // written as they are. The log must therefore hold the six bytes just once.
  EXPECT_EQ(k_write_values_as(items, 3, 2, fp, little), 0);
  EXPECT_EQ(k_write_values_as(items, 1, 6, fp, little), 6);
  EXPECT_EQ(log.bytes, file);
  std::fclose(fp);
}

TEST(ByteOrder, UnconvertedWritesAreOneStreamCall) {
  const HostOrder big{0x0001, 0x00010203u};
  std::vector<std::uint16_t> twos(1200, 0x0102);
  std::vector<std::uint32_t> fours(700, 0x01020304u);
  WriteLog log;
  FILE *fp = logging_stream(&log);
  EXPECT_EQ(k_write_values_as(twos.data(), 2, 1200, fp, big), 1200);
  EXPECT_EQ(k_write_values_as(fours.data(), 4, 700, fp, big), 700);
  // 1200 * 2 and 700 * 4 bytes, each passed on whole, because a host with file order needs no
  // staging buffer.
  EXPECT_EQ(log.calls, (std::vector<std::size_t>{2400, 2800}));
  std::fclose(fp);
}

TEST(ByteOrder, ConvertingWritesGoInChunksOfTheStagingBuffer) {
  const HostOrder little{0x0100, 0x03020100u};
  std::vector<std::uint16_t> twos(501);
  for (std::size_t k = 0; k < twos.size(); ++k)
    twos[k] = static_cast<std::uint16_t>(k);
  const std::vector<std::uint16_t> twos_before = twos;
  WriteLog log;
  FILE *fp = logging_stream(&log);
  EXPECT_EQ(k_write_values_as(twos.data(), 2, 501, fp, little), 501);
  // The buffer takes 1000 bytes, which is 500 two-byte items; item 501 goes out in a second call
  // of 2 bytes.
  EXPECT_EQ(log.calls, (std::vector<std::size_t>{1000, 2}));
  EXPECT_EQ(twos, twos_before);
  // The items arrive most significant byte first.
  EXPECT_EQ(log.bytes[2 * 300], 300 >> 8);
  EXPECT_EQ(log.bytes[2 * 300 + 1], 300 & 0xFF);
  std::fclose(fp);

  std::vector<std::uint32_t> fours(250, 0x01020304u);
  WriteLog log4;
  fp = logging_stream(&log4);
  EXPECT_EQ(k_write_values_as(fours.data(), 4, 250, fp, little), 250);
  EXPECT_EQ(log4.calls, (std::vector<std::size_t>{1000})); // the empty final write reaches no one
  EXPECT_EQ(Bytes(log4.bytes.begin(), log4.bytes.begin() + 4), (Bytes{1, 2, 3, 4}));
  std::fclose(fp);
}

TEST(ByteOrder, StreamTakingPartOfAChunkEndsTheWrite) {
  const HostOrder little{0x0100, 0x03020100u};
  std::vector<std::uint16_t> twos(1200, 7);
  WriteLog log;
  log.budget = 1000 + 300; // the first chunk whole, 150 items of the second
  FILE *fp = logging_stream(&log);
  // 1000 bytes make 500 items and the 300 accepted bytes another 150, giving 650 of the 1200.
  EXPECT_EQ(k_write_values_as(twos.data(), 2, 1200, fp, little), 650);
  // No third chunk and no remainder are offered once the second chunk fell short.
  EXPECT_EQ(log.bytes.size(), 1300u);
  EXPECT_EQ(log.calls, (std::vector<std::size_t>{1000, 1000}));
  std::fclose(fp);
}

TEST(ByteOrder, TagReadNeedsBothWords) {
  ItemTag tag{};
  FILE *fp = stream_of({0x00, 0x08, 0x00, 0x10});
  EXPECT_EQ(k_read_tag(fp, &tag), K_OK);
  EXPECT_EQ(tag.group, 0x0008);
  EXPECT_EQ(tag.element, 0x0010);
  std::fclose(fp);
  // The stream ends after the group word, so the element is missing and the tag does not count as
  // read.
  fp = stream_of({0x00, 0x08});
  EXPECT_EQ(k_read_tag(fp, &tag), K_SHORT_READ);
  std::fclose(fp);
}

} // namespace
