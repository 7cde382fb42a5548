// Releasing what KReadHeader allocated, so that a harness can read header after header in one
// process without the leak checker taking the header's lists for leaks.
#pragma once

#include "imagelib.h"

// Frees every heap member of *vh (texts, lists and label blocks of all four records) and sets
// the record to all zero. *vh must hold only null pointers or blocks of malloc.
void release_file_header(FileHeader *vh);
