// End-to-end tests of chunk_copy: the real binary on files, pipes, a directory and /dev/full.
#include "run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Starts the built program as a child process and checks its exit status, output and error text
// against values worked out in the test. Sources come from random_bytes, expected_chunk cuts the
// wanted range out of the same bytes, and copied gives the report line that follows a copy,
// successful or not. Tests that need a closed, redirected or abandoned output go through
// run_in_shell, the rest start the program directly. No test relies on files left by another.
const std::string kBin = CHUNK_COPY_BIN;

// The fixed seed makes every call with the same size return the same bytes, so a failing run can
// be repeated.
std::string random_bytes(std::size_t size) {
  std::mt19937 gen(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (char &c : bytes)
    c = static_cast<char>(byte(gen));
  return bytes;
}

// The chunk as the source defines it, for whole non-negative offsets.
std::string expected_chunk(const std::string &source, long long offset, long long size) {
  // substr throws for an offset past the end, so such offsets are answered first. A size reaching
  // past the end is clipped by substr: offset 4999 and size 10 of 5000 bytes give one byte.
  if (size <= 0 || offset >= static_cast<long long>(source.size()))
    return "";
  return source.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

// The number must be what the output really took, so failing runs that wrote nothing expect
// copied(0).
std::string copied(std::size_t bytes) {
  return std::to_string(bytes) + " bytes copied\n";
}

// Runs chunk_copy with args under sh, whose script text stands before them (as "$0" "$@").
ProgramRun run_in_shell(const std::string &script, const std::vector<std::string> &args,
                        const RunOptions &options = {}) {
  // sh takes the first word after the script as $0, so kBin lands there and args become "$@". The
  // program therefore sees kBin as its argv[0], and error messages start with it.
  std::vector<std::string> argv{"-c", script, kBin};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program("/bin/sh", argv, options);
}

// The members depend on their order: path is built from dir, and both path and bytes must exist
// before the constructor body writes the file.
struct SourceFile {
  TempDir dir;
  std::string path = dir.file("source.bin");
  std::string bytes = random_bytes(5000);
  SourceFile() {
    write_file(path, bytes);
  }
};

TEST(ChunkCopy, CopiesTheRangeOfAFileByteForByte) {
  SourceFile src;
  // Offset 5000 is exactly the end of the file and 6000 lies past it; both seeks succeed and copy
  // nothing. The sizes 1023 to 1025 stand around the 1024-byte read limit, and 4900 from offset
  // 100 ends exactly at the end.
  for (long long offset : {0LL, 100LL, 4999LL, 5000LL, 6000LL})
    for (long long size : {0LL, -5LL, 1LL, 1023LL, 1024LL, 1025LL, 4900LL, 10000LL}) {
      const ProgramRun run =
          run_program(kBin, {std::to_string(offset), std::to_string(size), src.path});
      const std::string want = expected_chunk(src.bytes, offset, size);
      EXPECT_EQ(run.status, 0) << offset << " " << size;
      EXPECT_EQ(run.out, want) << offset << " " << size;
      EXPECT_EQ(run.err, copied(want.size())) << offset << " " << size;
    }
}

TEST(ChunkCopy, ReadsNumbersAsLfDoesAndTakesTheirWholePart) {
  SourceFile src;
  struct Case {
    std::string offset, size;
    long long skip, count;
  };
  // Fractions are cut, not rounded: 10.9 skips 10 bytes and a size of 0.7 copies none. Blanks
  // before a number and text after it are ignored, and exponents count, so " 1e2" is 100.
  const std::vector<Case> cases = {
      {"10.9", "5", 10, 5},  {"0", "0.7", 0, 0},       {"0", "1024.6", 0, 1024},
      {"3", "  7xyz", 3, 7}, {" 1e2", "1e1", 100, 10}, {"2", "20.99", 2, 20},
  };
  for (const Case &c : cases) {
    const ProgramRun run = run_program(kBin, {c.offset, c.size, src.path});
    const std::string want = expected_chunk(src.bytes, c.skip, c.count);
    EXPECT_EQ(run.status, 0) << c.offset << " " << c.size;
    EXPECT_EQ(run.out, want) << c.offset << " " << c.size;
    EXPECT_EQ(run.err, copied(want.size())) << c.offset << " " << c.size;
  }
}

TEST(ChunkCopy, CountsTheOffsetBackFromTheEndWithE) {
  SourceFile src;
  // With 5000 bytes, 100 back starts at 4900. The offset 1.5 is cut to 1 before it is negated, so
  // the chunk starts at 4999 and holds one byte although 50 are asked for.
  const std::vector<std::pair<std::string, long long>> cases = {
      {"100", 4900}, {"5000", 0}, {"0", 5000}, {"1.5", 4999}};
  for (const auto &[offset, skip] : cases) {
    const ProgramRun run = run_program(kBin, {offset, "50", src.path, "-e"});
    EXPECT_EQ(run.status, 0) << offset;
    EXPECT_EQ(run.out, expected_chunk(src.bytes, skip, 50)) << offset;
  }
}

TEST(ChunkCopy, UnreachableOffsetsAreSeekErrors) {
  SourceFile src;
  // -1 from the start and 5001 back from the end both point before byte 0, which lseek refuses.
  // The huge values, down to 9.3e18, exceed 2^63 (about 9.22e18) and are turned away before any
  // seek.
  const std::vector<std::vector<std::string>> cases = {
      {"-1", "10", src.path},           {"5001", "10", src.path, "-e"}, {"1e30", "10", src.path},
      {"-1e30", "10", src.path},        {"1e30", "10", src.path, "-e"}, {"1e19", "10", src.path},
      {"9.3e18", "10", src.path, "-e"},
  };
  for (const auto &args : cases) {
    const ProgramRun run = run_program(kBin, args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(run.err, "seek error\n") << args[0];
  }
}

TEST(ChunkCopy, ReadsStandardInputFromAFile) {
  SourceFile src;
  RunOptions options;
  options.stdin_path = src.path;
  const ProgramRun run = run_program(kBin, {"1500", "2000"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected_chunk(src.bytes, 1500, 2000));
  EXPECT_EQ(run.err, copied(2000));
}

TEST(ChunkCopy, SkipsToTheChunkOfAPipeByReading) {
  const std::string bytes = random_bytes(300000);
  // An input that ends during the skip is no error: offsets 300000 and 400000 succeed with 0
  // bytes. From 299990 only 10 of the 100 bytes are left.
  const std::vector<std::pair<long long, long long>> cases = {
      {0, 100}, {0, 0}, {3000, 1500}, {299990, 100}, {300000, 5}, {400000, 5}, {1025, 200000}};
  for (const auto &[offset, size] : cases) {
    RunOptions options;
    options.stdin_text = bytes;
    const ProgramRun run =
        run_program(kBin, {std::to_string(offset), std::to_string(size)}, options);
    const std::string want = expected_chunk(bytes, offset, size);
    EXPECT_EQ(run.status, 0) << offset;
    EXPECT_EQ(run.out, want) << offset;
    EXPECT_EQ(run.err, copied(want.size())) << offset;
  }
}

TEST(ChunkCopy, APipeCannotGoBackOrCountFromItsEnd) {
  // For -1, lseek reports ESPIPE but the fallback of reading forward needs a distance of at least
  // 0. With -e there is no fallback at all; /dev/stdin is named because -e is accepted only after
  // a file argument.
  const std::vector<std::vector<std::string>> cases = {{"-1", "10"},
                                                       {"5", "10", "/dev/stdin", "-e"}};
  for (const auto &args : cases) {
    RunOptions options;
    options.stdin_text = "0123456789abcdef";
    const ProgramRun run = run_program(kBin, args, options);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(run.err, "seek error\n") << args[0];
  }
}

TEST(ChunkCopy, MalformedCommandLinesGetTheUsageText) {
  TempDir dir;
  const std::string absent = dir.file("absent"); // usage comes before any open
  // The first three have too few or too many arguments. "inf" and "nan" are numbers to "%lf", and
  // 1e999 overflows to infinity, so it is the finiteness check that refuses them. The last
  // argument must equal "-e" exactly.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"1"},
      {"1", "2", absent, "-e", "x"},
      {"abc", "1"},
      {"1", "abc"},
      {"", "1"},
      {"1", "2", absent, "-E"},
      {"1", "2", absent, "-ee"},
      {"1", "2", absent, "e"},
      {"inf", "1"},
      {"1", "nan"},
      {"1e999", "1"},
      {"1", "-1e400", absent},
  };
  for (const auto &args : cases) {
    // A made-up argv[0] shows that the usage line prints the invocation name and not a fixed one.
    const ProgramRun run = run_program_as(kBin, "cc-name", args);
    EXPECT_EQ(run.status, 1) << args.size();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Usage: cc-name chunk_offset chunk_size [file [-e]]\n");
  }
}

TEST(ChunkCopy, ReportsAFileThatCannotBeOpened) {
  TempDir dir;
  const std::string absent = dir.file("absent");
  const ProgramRun run = run_program(kBin, {"0", "10", absent});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Can't open " + absent + "\n");
}

TEST(ChunkCopy, AReadErrorIsReportedWithTheInvocationName) {
  TempDir dir;
  // A directory can be opened for reading and positioned at 0, so the failure first shows when
  // bytes are read. The error line comes before the count.
  const ProgramRun run = run_program_as(kBin, "cc-name", {"0", "10", dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cc-name: " + std::string(std::strerror(EISDIR)) + "\n" + copied(0));
}

TEST(ChunkCopy, AWriteErrorIsReportedWithTheBytesReallyWritten) {
  TempDir dir;
  const std::string path = dir.file("big.bin");
  write_file(path, random_bytes(3 << 20));
  // Nothing is ever taken by /dev/full, so the count stays 0. On the read/write path 100 bytes
  // fail in the last write after the loop, while 3000000 fail inside it, at the first full 64 KiB
  // block.
  for (const char *size : {"100", "3000000"}) {
    RunOptions options;
    options.stdout_path = "/dev/full";
    const ProgramRun run = run_program_as(kBin, "cc-name", {"0", size, path}, options);
    EXPECT_EQ(run.status, 1) << size;
    EXPECT_EQ(run.err, "cc-name: " + std::string(std::strerror(ENOSPC)) + "\n" + copied(0)) << size;
  }
}

// Files, pipes and files opened for appending take different copy paths; all give the same bytes.
TEST(ChunkCopy, EveryKindOfInputAndOutputGetsTheSameChunk) {
  TempDir dir;
  const std::string source = dir.file("source.bin"), target = dir.file("target.bin");
  const std::string bytes = random_bytes(3 << 20);
  write_file(source, bytes);
  enum class Input { file, stdin_file, stdin_pipe };
  enum class Output { pipe, file, appended };
  const std::string before = "kept in front";
  // Three inputs, three outputs and three chunks make 27 runs. The chunks are a large one from the
  // middle, one that asks for 100 bytes where 10 remain, and the whole 3 MiB.
  for (const Input input : {Input::file, Input::stdin_file, Input::stdin_pipe})
    for (const Output output : {Output::pipe, Output::file, Output::appended})
      for (const auto &[offset, size] : std::vector<std::pair<long long, long long>>{
               {1000, 2500000}, {(3 << 20) - 10, 100}, {0, 3 << 20}}) {
        std::vector<std::string> args{std::to_string(offset), std::to_string(size)};
        RunOptions options;
        if (input == Input::file)
          args.push_back(source);
        else if (input == Input::stdin_file)
          options.stdin_path = source;
        else
          options.stdin_text = bytes;
        // Each round starts with this text in the target: ">" must wipe it and ">>" must leave it
        // in front of the chunk.
        write_file(target, before);
        const std::string redirect = output == Output::file       ? " >\"$T\""
                                     : output == Output::appended ? " >>\"$T\""
                                                                  : "";
        // The shell expands $T from its environment, so the path needs no quoting inside the
        // script text.
        options.env = {"T=" + target};
        const ProgramRun run = run_in_shell("exec \"$0\" \"$@\"" + redirect, args, options);
        const std::string want = expected_chunk(bytes, offset, size);
        const std::string where = std::to_string(int(input)) + "/" + std::to_string(int(output)) +
                                  " at " + std::to_string(offset);
        EXPECT_EQ(run.status, 0) << where;
        EXPECT_EQ(run.err, copied(want.size())) << where;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data.
        if (output == Output::pipe)
          EXPECT_TRUE(run.out == want) << where;
        else
          EXPECT_TRUE(read_file(target) == (output == Output::appended ? before : "") + want)
              << where;
      }
}

TEST(ChunkCopy, AClosedOutputIsAWriteError) {
  // ">&-" starts the program with descriptor 1 closed. When input is standard input, descriptor 1
  // stays closed; both cases end in EBADF with nothing written.
  SourceFile src;
  RunOptions from_stdin;
  from_stdin.stdin_path = src.path;
  // With a file argument the input takes the free descriptor 1, so output goes to a read-only
  // file.
  for (const auto &[args, options] : std::vector<std::pair<std::vector<std::string>, RunOptions>>{
           {{"0", "100", src.path}, {}}, {{"0", "100"}, from_stdin}}) {
    const ProgramRun run = run_in_shell("exec \"$0\" \"$@\" >&-", args, options);
    EXPECT_EQ(run.status, 1) << args.size();
    EXPECT_EQ(run.err, kBin + ": " + std::strerror(EBADF) + "\n" + copied(0)) << args.size();
  }
}

// The harness ignores SIGPIPE, and so does the copy under it: the closed pipe is a write error.
TEST(ChunkCopy, AReaderThatLeavesEarlyIsAWriteError) {
  TempDir dir;
  const std::string path = dir.file("big.bin");
  // 16 MiB is far more than a pipe holds, even one widened to 1 MiB, so the program still has
  // bytes to write when head leaves.
  constexpr long long kSize = 16 << 20;
  write_file(path, random_bytes(kSize));
  // A pipeline's status is that of its last command, head, so the program's own status is echoed
  // to standard error. There is no exec here, because the shell must live on to run echo.
  const ProgramRun run =
      run_in_shell("{ \"$0\" \"$@\"; echo status $? >&2; } | head -c 1000 >/dev/null",
                   {"0", std::to_string(kSize), path});
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      run.err, m,
      std::regex(kBin + ": " + std::strerror(EPIPE) + "\n([0-9]+) bytes copied\nstatus 1\n")))
      << run.err;
  // The count varies from run to run, since bytes left unread in the pipe were taken too. It is at
  // least the 1000 that head read and less than the whole file.
  const long long count = std::stoll(m[1]);
  EXPECT_GE(count, 1000);
  EXPECT_LT(count, kSize);
}

TEST(ChunkCopy, ReachesOffsetsPastFourGibibytesOfASparseFile) {
  TempDir dir;
  const std::string path = dir.file("sparse.bin");
  constexpr off_t kGiB = off_t{1} << 30;
  // ftruncate sets this size without writing the data, and unwritten parts read as zero bytes. The
  // extra 4096 bytes leave room for a marker beyond 2^32.
  constexpr off_t kSize = 4 * kGiB + 4096;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kSize), 0);
  // "A" and "BC" are adjacent, so three bytes from 1 GiB read "ABC". The other two start at
  // 3221225489, past 2^31, and 4294967396, past 2^32, where a 32-bit offset would go wrong.
  const std::vector<std::pair<off_t, std::string>> markers = {
      {kGiB, "A"}, {kGiB + 1, "BC"}, {3 * kGiB + 17, "marker"}, {4 * kGiB + 100, "tail"}};
  for (const auto &[at, text] : markers)
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), at), static_cast<ssize_t>(text.size()));
  close(fd);

  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Built by count, because a string made from the literal "\0" would be empty.
  const std::string zero(1, '\0');
  // Reads that begin one byte before a marker expect a zero first, which catches a start that is
  // off by one. For -e the offset is kSize minus the marker's position; kSize itself leads back to
  // byte 0, a zero.
  const std::vector<Case> cases = {
      {{"1073741824", "3", path}, "ABC"},
      {{"1073741825", "2", path}, "BC"},
      {{"1073741823", "2", path}, zero + "A"},
      {{"3221225489", "6", path}, "marker"},
      {{"3221225488", "8", path}, zero + "marker" + zero},
      {{"4294967396", "4", path}, "tail"},
      {{std::to_string(kSize - kGiB), "3", path, "-e"}, "ABC"},
      {{std::to_string(kSize - 3 * kGiB - 17), "6", path, "-e"}, "marker"},
      {{std::to_string(kSize), "1", path, "-e"}, zero},
  };
  for (const Case &c : cases) {
    const ProgramRun run = run_program(kBin, c.args);
    EXPECT_EQ(run.status, 0) << c.args[0];
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.err, copied(c.out.size())) << c.args[0];
  }
}

} // namespace

TEST(ChunkCopy, RefusesAChunkThatWouldReadWhatItWritesToTheSameFile) {
  TempDir dir;
  const std::string path = dir.file("f");
  const std::string bytes = random_bytes(3000);
  struct Case {
    std::string script; // how the shell makes the same file input and output
    std::vector<std::string> args;
    bool refused;
    std::string after; // the file afterwards
  };
  const std::vector<Case> cases = {
      {"exec \"$0\" \"$@\" >>\"$F\"", {"0", "1e15", path}, true, bytes},
      {"exec \"$0\" \"$@\" <\"$F\" >>\"$F\"", {"0", "1e15"}, true, bytes},
      {"exec \"$0\" \"$@\" >>\"$F\"", {"2000", "1001", path}, true, bytes},
      {"exec \"$0\" \"$@\" 1<>\"$F\"", {"0", "5000", path}, true, bytes},
      // The chunk ends before the first appended byte: a bounded copy of a part onto the end.
      {"exec \"$0\" \"$@\" >>\"$F\"", {"2000", "1000", path}, false, bytes + bytes.substr(2000)},
      // Written over bytes before the chunk, never reaching it.
      {"exec \"$0\" \"$@\" 1<>\"$F\"",
       {"1000", "500", path},
       false,
       bytes.substr(1000, 500) + bytes.substr(500)},
  };
  for (const Case &c : cases) {
    write_file(path, bytes);
    RunOptions options;
    options.env = {"F=" + path};
    const ProgramRun run = run_in_shell(c.script, c.args, options);
    const std::string where = c.script + " " + testing::PrintToString(c.args);
    if (c.refused) {
      EXPECT_EQ(run.status, 1) << where;
      EXPECT_NE(run.err.find("is also the output"), std::string::npos) << where << run.err;
    } else {
      EXPECT_EQ(run.status, 0) << where << run.err;
    }
    EXPECT_TRUE(read_file(path) == c.after) << where;
  }
}
