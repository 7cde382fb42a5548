/*
 * Checks the arguments and the recognition code, then writes the header from start to end: the
 * general part, the three kind groups and the closing of the last group. k_write_header_body loads
 * the dictionary for the kind before the first field is written, and passes one WriterState
 * through the part writers. A failed write ends the work at once, while a missing item is kept in
 * state.code and returned after the whole header is written.
 */
#include "k_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A header that does not carry our recognition code is refused before anything is written.
[[noreturn]] void report_recognition_code(const char *code) {
  std::printf("The error occurred in the function KWriteHeader.\n");
  std::printf("The recognition code stored in vh is not defined properly.\n");
  std::printf("The current recognition code is %s.\n", code);
  std::exit(-1);
}

} // namespace

int KWriteHeader(FILE *fp, const FileHeader *vh, char *group, char *element) {
  if (fp == nullptr)
    k_print_fatal_error("KWriteHeader", "The specified file pointer should not be NULL.", 0);
  if (group == nullptr)
    k_print_fatal_error("KWriteHeader", "The group pointer should not be NULL.", 0);
  if (element == nullptr)
    k_print_fatal_error("KWriteHeader", "The element pointer should not be NULL.", 0);
  if (!vh->gen.recognition_code_valid)
    k_print_fatal_error("KWriteHeader", "The recognition code flag is not 1.", 0);
  static const char k_recognition_code[] = "KORALIN1.0";
  // sizeof includes the terminator, so 11 bytes are compared and a longer code that merely starts
  // with these 10 characters is refused.
  if (std::memcmp(vh->gen.recognition_code, k_recognition_code, sizeof k_recognition_code) != 0)
    report_recognition_code(vh->gen.recognition_code);
  const int rc = k_write_header_body(fp, vh);
  // This runs whatever rc is, before the result is returned.
  k_copy_missing_item(group, element);
  return rc;
}

int k_write_header_body(FILE *fp, const FileHeader *vh) {
  if (!vh->gen.data_type_valid)
    return K_BAD_DATA_TYPE;
  const int kind = k_data_kind(vh->gen.data_type);
  if (kind < 0)
    return K_BAD_DATA_TYPE;
  int rc = k_load_dictionary("1.0", kind);
  if (rc != K_OK)
    return rc;
  WriterState state = {};
  rc = k_write_general_part(fp, &vh->gen, &state);
  if (rc != K_OK)
    return rc;
  // The three kind groups are always present, in this order; only the header's own holds items.
  for (int k = K_KIND_SCENE; k <= K_KIND_DISPLAY; ++k) {
    // A group without items uses no dictionary entry, so the fields of the header's own kind start
    // at position 32 whichever kind it is.
    if (k != kind)
      rc =
          k_close_group(fp, &state.length_position, &state.group_bytes, k_data_kinds[k].part_group);
    else if (k == K_KIND_SCENE)
      rc = k_write_scene_part(fp, &vh->scn, &state);
    else if (k == K_KIND_STRUCTURE)
      rc = k_write_structure_part(fp, &vh->str, &state);
    else
      rc = k_write_display_part(fp, &vh->dsp, &state);
    if (rc != K_OK)
      return rc;
  }
  rc = k_close_last_group(fp, &state.length_position, &state.group_bytes, vh->gen.data_type);
  if (rc != K_OK)
    return rc;
  return state.code;
}
