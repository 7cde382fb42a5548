/*
 * Tests the data access calls on small files built item by item, so that every expected offset and
 * length can be worked out by hand. The files come in three forms: streams filled with bytes, real
 * files on disk for KCloseData, which closes its stream, and an in-memory file that can make a
 * chosen write fail. Argument mistakes end the process, so each of them runs in a child of its
 * own.
 */
#include "child_exit.h"
#include "fixture_items.h"
#include "imagelib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

// Groups 0000 (24 bytes) and 0008 of group length 100 (112 bytes), then the data group 7FE0.
Bytes header_156() {
  Bytes file;
  // An item takes 8 bytes for tag and length plus its value, 12 with a 4-byte value. A group's
  // length counts what follows its own length item: 12 + 88 = 100 for group 0008.
  put_item(file, 0x0000, 0x0000, u32_value(12));
  put_item(file, 0x0000, 0x0001, u32_value(0));
  put_item(file, 0x0008, 0x0000, u32_value(100));
  put_item(file, 0x0008, 0x0001, u32_value(0));
  put_item(file, 0x0008, 0x0010, Bytes(80, 'x'));
  put_item(file, 0x7FE0, 0x0000, u32_value(0));
  put_item(file, 0x7FE0, 0x0010, {});
  return file;
}

TEST(KGetHeaderLength, SumsTheGroupsUpToTheDataGroup) {
  Bytes file = header_156();
  file.insert(file.end(), {9, 9, 9});
  FILE *fp = stream_of(file);
  long hdrlen = -1;
  EXPECT_EQ(KGetHeaderLength(fp, &hdrlen), K_OK);
  // 24 + 112 bytes of groups, then 12 for the data group's length item and 8 for the tag and
  // length of the data item.
  EXPECT_EQ(hdrlen, 156);
  EXPECT_EQ(std::ftell(fp), 148); // just after the data group's length item
  EXPECT_EQ(KSeekData(fp, 0), K_OK);
  EXPECT_EQ(std::ftell(fp), 156);
  // Offsets count from the first data byte, whatever the current position: 2 leads to byte 158,
  // the last of the three nines.
  EXPECT_EQ(KSeekData(fp, 2), K_OK);
  EXPECT_EQ(std::fgetc(fp), 9);
  std::fclose(fp);
}

TEST(KGetHeaderLength, RecognisesEveryDataGroup) {
  for (std::uint16_t group : {0x7FE0, 0x8001, 0x8021}) {
    Bytes file;
    put_item(file, 0x0000, 0x0000, u32_value(0));
    put_item(file, group, 0x0000, u32_value(8));
    FILE *fp = stream_of(file);
    long hdrlen = 0;
    EXPECT_EQ(KGetHeaderLength(fp, &hdrlen), K_OK) << std::hex << group;
    // 12 for the empty group 0000, 12 for the length item and 8 for the data item's tag and
    // length. The file ends at byte 24, so the last 8 are added without being read.
    EXPECT_EQ(hdrlen, 32);
    std::fclose(fp);
  }
}

TEST(KGetHeaderLength, MalformedGroupsEndTheScan) {
  struct Case {
    const char *what;
    Bytes file;
    int rc;
  };
  std::vector<Case> cases;
  Bytes not_a_length_item;
  put_item(not_a_length_item, 0x0000, 0x0000, u32_value(12));
  put_item(not_a_length_item, 0x0000, 0x0001, u32_value(0));
  put_item(not_a_length_item, 0x0008, 0x0010, u32_value(0));
  cases.push_back({"element other than 0000", not_a_length_item, K_BAD_LAYOUT});
  Bytes wrong_length;
  put_item(wrong_length, 0x0000, 0x0000, shorts_value({0, 12, 0}));
  cases.push_back({"value length 6", wrong_length, K_BAD_LAYOUT});
  Bytes huge_group;
  // 12 + 0xFFFFFFF4 is exactly 2^32, which would be offset 0 in 32 bits and lead back to the first
  // group. Taken in full, it lies far beyond the end of the file.
  put_item(huge_group, 0x0000, 0x0000, u32_value(0xFFFFFFF4u));
  put_item(huge_group, 0x7FE0, 0x0000, u32_value(0));
  cases.push_back({"group length that would wrap a 32-bit offset", huge_group, K_SHORT_READ});
  Bytes no_data_group;
  put_item(no_data_group, 0x0000, 0x0000, u32_value(0));
  cases.push_back({"no data group", no_data_group, K_SHORT_READ});
  cases.push_back({"tag of only the group", {0x00, 0x00}, K_SHORT_READ});
  Bytes no_value;
  // Written by hand because put_item would add the value: the length says 4, but the file ends
  // there.
  put_u16(no_value, 0);
  put_u16(no_value, 0);
  put_u32(no_value, 4);
  cases.push_back({"length without its value", no_value, K_SHORT_READ});
  for (const Case &c : cases) {
    FILE *fp = stream_of(c.file);
    long hdrlen = 0;
    EXPECT_EQ(KGetHeaderLength(fp, &hdrlen), c.rc) << c.what;
    // The stream still stands where the first scan stopped, so an equal result shows that the
    // outcome does not depend on the starting position.
    EXPECT_EQ(KSeekData(fp, 0), c.rc) << c.what;
    std::fclose(fp);
  }
}

TEST(KReadData, ConvertsValuesToHostOrder) {
  FILE *fp = stream_of({0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x01, 0x00});
  std::uint16_t two[2];
  std::uint32_t four;
  int n = 0;
  EXPECT_EQ(KReadData(two, 2, 2, fp, &n), K_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(two[0], 0x0102);
  EXPECT_EQ(two[1], 0x0304);
  // Goes on where the first read stopped: 00 00 01 00 is 256 in file order.
  EXPECT_EQ(KReadData(&four, 4, 1, fp, &n), K_OK);
  EXPECT_EQ(four, 256u);
  std::fclose(fp);
}

TEST(KReadData, ShortReadKeepsFileOrder) {
  const Bytes file = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};
  FILE *fp = stream_of(file);
  unsigned char items[20] = {};
  int n = 0;
  // Twelve bytes hold six of the ten items asked for. The count is reported along with the error,
  // so a caller can still use what arrived.
  EXPECT_EQ(KReadData(items, 2, 10, fp, &n), K_SHORT_READ);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(Bytes(items, items + 12), file);
  std::fclose(fp);
}

TEST(KWriteData, WritesFileOrderAndReportsShortWrites) {
  FILE *fp = std::tmpfile();
  const std::uint16_t two[2] = {0x0102, 0x0304};
  int n = 0;
  EXPECT_EQ(KWriteData(two, 2, 2, fp, &n), K_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(bytes_of(fp), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(two[0], 0x0102);
  std::fclose(fp);

  FILE *full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Writes to /dev/full fail for lack of space. Without buffering the failure shows in the write
  // itself and not as late as the close.
  setvbuf(full, nullptr, _IONBF, 0);
  // n still holds 2 from the write above, so the 0 below shows that it is set on failure too.
  EXPECT_EQ(KWriteData(two, 1, 4, full, &n), K_SHORT_WRITE);
  EXPECT_EQ(n, 0);
  std::fclose(full);
}

// A file of 1000 bytes: a 600-byte header with G0 = 12 and 400 data bytes.
std::string write_thousand_byte_file() {
  Bytes file;
  put_item(file, 0x0000, 0x0000, u32_value(12));
  put_item(file, 0x0000, 0x0001, u32_value(0));
  // Group 0008 takes 12 + 544 = 556 bytes; with 24 before it and 20 for the data group's two items
  // the header comes to 600.
  put_item(file, 0x0008, 0x0000, u32_value(12 + 8 + 524));
  put_item(file, 0x0008, 0x0001, u32_value(0));
  put_item(file, 0x0008, 0x0010, Bytes(524, 'k'));
  put_item(file, 0x7FE0, 0x0000, u32_value(0));
  put_item(file, 0x7FE0, 0x0010, {});
  file.resize(1000, 0x5A);
  std::string path = (std::filesystem::temp_directory_path() / "koralin-close-XXXXXX").string();
  // mkstemp replaces the Xs in path itself, so path names the real file afterwards. The descriptor
  // passes to the stream and is closed with it.
  const int fd = mkstemp(path.data());
  FILE *fp = fdopen(fd, "wb");
  std::fwrite(file.data(), 1, file.size(), fp);
  std::fclose(fp);
  return path;
}

TEST(KCloseData, FillsTheLengthFieldsAndCloses) {
  const std::string path = write_thousand_byte_file();
  FILE *fp = std::fopen(path.c_str(), "rb+");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(KCloseData(fp), K_OK);
  // A successful KCloseData has closed the stream, so the file is opened again to look at the
  // result.
  fp = std::fopen(path.c_str(), "rb");
  const Bytes after = bytes_of(fp);
  std::fclose(fp);
  std::filesystem::remove(path);
  ASSERT_EQ(after.size(), 1000u);
  // Each filled field holds the number of bytes from its own end to the end of the file: this one
  // ends at 24, so 1000 - 24 = 976. The fields ending at 48 and 592 give 952 and 408 in the same
  // way.
  EXPECT_EQ(u32_at(after, 20), 976u);
  EXPECT_EQ(u32_at(after, 44), 952u);
  EXPECT_EQ(u32_at(after, 600 - 12), 408u);
  EXPECT_EQ(u32_at(after, 600 - 4), 0u); // the data item's own length stays 0
  EXPECT_EQ(after[600], 0x5A);
}

TEST(KCloseData, LeavesTheStreamOpenOnFailure) {
  Bytes file;
  // The group claims 12 more bytes that are not there, so the scan runs out before it finds a data
  // group.
  put_item(file, 0x0000, 0x0000, u32_value(12));
  FILE *fp = stream_of(file);
  EXPECT_EQ(KCloseData(fp), K_SHORT_READ);
  EXPECT_EQ(std::fseek(fp, 0, SEEK_SET), 0); // still ours to use
  std::fclose(fp);
}

// An in-memory file whose writes fail when they start at fail_at.
struct MemoryFile {
  Bytes data;
  long position = 0;
  // No position is ever -1 in these tests, so this default lets all writes through.
  long fail_at = -1;
};

ssize_t memory_read(void *cookie, char *buffer, size_t size) {
  auto *file = static_cast<MemoryFile *>(cookie);
  const auto available = static_cast<long>(file->data.size()) - file->position;
  // At the end of the data n is 0, which stdio takes as end of file.
  const size_t n = available > 0 ? std::min(size, static_cast<size_t>(available)) : 0;
  std::copy_n(file->data.begin() + file->position, n, buffer);
  file->position += static_cast<long>(n);
  return static_cast<ssize_t>(n);
}

ssize_t memory_write(void *cookie, const char *buffer, size_t size) {
  auto *file = static_cast<MemoryFile *>(cookie);
  // The test is for equality, so a write that starts earlier and runs across fail_at still
  // succeeds.
  if (file->position == file->fail_at)
    return -1;
  // Writing past the end makes the file grow, as a file on disk would.
  if (file->data.size() < file->position + size)
    file->data.resize(file->position + size);
  std::copy_n(buffer, size, file->data.begin() + file->position);
  file->position += static_cast<long>(size);
  return static_cast<ssize_t>(size);
}

int memory_seek(void *cookie, off64_t *offset, int whence) {
  auto *file = static_cast<MemoryFile *>(cookie);
  const long base = whence == SEEK_SET   ? 0
                    : whence == SEEK_CUR ? file->position
                                         : static_cast<long>(file->data.size());
  // The stream library expects the new absolute position back through offset, whichever origin was
  // used.
  file->position = base + static_cast<long>(*offset);
  *offset = file->position;
  return 0;
}

TEST(KCloseData, FailedFinalWriteIsNotReportedAsSuccess) {
  const std::string path = write_thousand_byte_file();
  FILE *disk = std::fopen(path.c_str(), "rb");
  MemoryFile file;
  file.data = bytes_of(disk);
  std::fclose(disk);
  std::filesystem::remove(path);
  file.fail_at = 44; // the value of (0008,0001), the last field patched
  cookie_io_functions_t io{};
  io.read = memory_read;
  io.write = memory_write;
  io.seek = memory_seek;
  FILE *fp = fopencookie(&file, "r+", io);
  // The stream is buffered, so a patch may reach memory_write only when the buffer is flushed. The
  // failure has to be noticed at that point and must keep KCloseData from closing the stream.
  EXPECT_EQ(KCloseData(fp), K_SHORT_WRITE);
  // Writes are allowed again before fclose, which may still flush buffered bytes into file; file
  // must therefore outlive the stream.
  file.fail_at = -1;
  std::fclose(fp); // still open, and ours to close
  // The field patched before the failing one has kept its new value, so a failed close can leave a
  // file partly updated.
  EXPECT_EQ(u32_at(file.data, 20), 976u);
}

// Argument checks: the function and message of the report for each mistake.
struct Mistake {
  const char *what;
  std::function<void()> call;
  const char *function;
  const char *message;
};

TEST(DataAccessFatal, ArgumentMistakesAreReportedBeforeAnythingIsRead) {
  // Static storage lets the lambdas below use these without capturing them.
  static FILE *fp = stream_of(header_156());
  static unsigned char buffer[16];
  static int n;
  static long hdrlen;
  const std::vector<Mistake> mistakes = {
      {"header length without stream", [] { KGetHeaderLength(nullptr, &hdrlen); },
       "KGetHeaderLength", "The specified file pointer should not be NULL."},
      {"header length without out pointer", [] { KGetHeaderLength(fp, nullptr); },
       "KGetHeaderLength", "The pointer of hdrlen should not be NULL."},
      {"seek without stream", [] { KSeekData(nullptr, 0); }, "KReadData",
       "The specified file pointer should not be NULL."},
      {"read without stream", [] { KReadData(buffer, 1, 1, nullptr, &n); }, "KReadData",
       "The specified file pointer should not be NULL."},
      {"read without data", [] { KReadData(nullptr, 1, 1, fp, &n); }, "KReadData",
       "The data pointer should not be NULL."},
      {"read without count", [] { KReadData(buffer, 1, 1, fp, nullptr); }, "KReadData",
       "The items_read pointer should not be NULL."},
      {"read of no items", [] { KReadData(buffer, 1, 0, fp, &n); }, "KReadData",
       "The value of items is greater than 0."},
      {"read of 3-byte items", [] { KReadData(buffer, 3, 1, fp, &n); }, "KReadData",
       "The value of size should be 1, 2 or 4."},
      {"write without count", [] { KWriteData(buffer, 1, 1, fp, nullptr); }, "KWriteData",
       "The items_written pointer should not be NULL."},
      {"write of -1 items", [] { KWriteData(buffer, 2, -1, fp, &n); }, "KWriteData",
       "The value of items is greater than 0."},
      {"write of 8-byte items", [] { KWriteData(buffer, 8, 1, fp, &n); }, "KWriteData",
       "The value of size should be 1, 2 or 4."},
      {"close without stream", [] { KCloseData(nullptr); }, "KCloseData",
       "The specified file pointer should not be NULL"},
  };
  for (const Mistake &m : mistakes) {
    const long before = std::ftell(fp);
    const ChildExit run = run_in_child(m.call);
    // An exit code of -1 reaches the parent as 255, since only its low eight bits are passed on.
    // The -1 of ChildExit would mean that the child did not exit normally.
    EXPECT_EQ(run.status, 255) << m.what;
    // The text after " on " is left unchecked.
    EXPECT_NE(run.out.find(std::string("Error occurs in the function ") + m.function + " on "),
              std::string::npos)
        << m.what << ": " << run.out;
    // The newlines on both sides pin the message to a whole line, so a missing or added full stop
    // is noticed too.
    EXPECT_NE(run.out.find(std::string("\n") + m.message +
                           "\nPlease note that the value "
                           "assigned was 0\n"),
              std::string::npos)
        << m.what << ": " << run.out;
    // The parent's position must be the same as before, which also leaves the shared stream ready
    // for the next case.
    EXPECT_EQ(std::ftell(fp), before) << m.what;
  }
}

} // namespace
