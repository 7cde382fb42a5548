// A stretch of the decompressed contents of a gzip file, such as a .nii.gz file's voxels.
#pragma once

#include <cstdint>
#include <string>

// Whether the file open at fd begins as a gzip file does (1f 8b); reads from its start.
bool looks_gzipped(int fd);

// Decompresses the gzip file open at fd from its start, every member one after another, as
// zlib's readers take them (bytes after a member that start no other are ignored): the first
// `skip` bytes are passed over, the next `wanted` go to out, and the rest is decompressed only to
// be checked, so that each member's CRC and length are tested. Returns false with *why set, in the
// words of read_nifti_scene, for a read error, a damaged header or block, a CRC or length that
// does not match, or a file that ends first (*why then counts the bytes of out that arrived).
bool read_gzip_range(int fd, std::uint64_t skip, std::uint64_t wanted, unsigned char *out,
                     std::string *why);

// The most bytes that `compressed` bytes of deflate data can decompress to: a deflate stream
// encodes at most 258 bytes in 2 bits.
inline std::uint64_t most_inflated_bytes(std::uint64_t compressed) {
  return compressed * 1032;
}
