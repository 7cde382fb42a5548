// Reading a stretch of a file at a given offset, whoever else reads the same descriptor.
#pragma once

#include <cstdint>

// Reads `bytes` bytes at `offset` of the file open at fd into `to`, retrying interrupted and
// partial reads; *held (when not null) is set to the bytes read. Returns 0 when all arrived,
// -1 when the file ended first, or the errno of a failed read. Safe in several threads at once.
int read_at(int fd, void *to, std::uint64_t bytes, std::uint64_t offset,
            std::uint64_t *held = nullptr);
