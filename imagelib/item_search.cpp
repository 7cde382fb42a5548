#include "k_internal.h"

// Moves forward by a 32-bit length; long is 64 bits on the hosts we build for, so the whole
// unsigned range fits.
static int k_skip(FILE *fp, std::uint32_t length) {
  return std::fseek(fp, static_cast<long>(length), SEEK_CUR) == 0 ? K_OK : K_SEEK_FAILED;
}

int k_seek_item(FILE *fp, SearchState *state, std::uint16_t group, std::uint16_t element) {
  ItemTag tag = state->saved;
  if (state->need_read != 0) {
    const int rc = k_read_tag(fp, &tag);
    if (rc != K_OK)
      return rc;
  }
  // A lower group is passed whole: its first item is its group-length item.
  while (tag.group < group) {
    std::uint32_t length_and_value[2];
    if (k_read_values(length_and_value, 4, 2, fp) != 2)
      return K_SHORT_READ;
    int rc = k_skip(fp, length_and_value[1]);
    if (rc == K_OK)
      rc = k_read_tag(fp, &tag);
    if (rc != K_OK)
      return rc;
  }
  while (tag.group == group && tag.element < element) {
    std::uint32_t length;
    if (k_read_values(&length, 4, 1, fp) != 1)
      return K_SHORT_READ;
    int rc = k_skip(fp, length);
    if (rc == K_OK)
      rc = k_read_tag(fp, &tag);
    if (rc != K_OK)
      return rc;
  }
  if (tag.group != group || tag.element != element) {
    state->need_read = 0;
    state->saved = tag;
    return K_ITEM_ABSENT;
  }
  state->need_read = 1;
  return K_OK;
}

int k_find_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code) {
  const int rc = k_seek_item(fp, state, entry->group, entry->element);
  if (rc == K_ITEM_ABSENT)
    k_note_missing_item(code, entry);
  return rc;
}
