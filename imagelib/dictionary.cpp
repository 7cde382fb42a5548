#include "k_internal.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Library-wide by design: every header operation loads its dictionary here and reports into the
// two texts; header operations therefore must not overlap.
static DictionaryEntry k_dictionary[K_DICTIONARY_CAPACITY];
static char k_missing_group[5];
static char k_missing_element[5];

int k_data_kind(int data_type) {
  switch (data_type) {
  case K_DATA_IMAGE0:
  case K_DATA_IMAGE1:
    return K_KIND_SCENE;
  case K_DATA_STRUCTURE_100:
  case K_DATA_STRUCTURE_110:
  case K_DATA_STRUCTURE_111:
  case K_DATA_STRUCTURE_120:
  case K_DATA_STRUCTURE_121:
  case K_DATA_STRUCTURE_122:
    return K_KIND_STRUCTURE;
  case K_DATA_DISPLAY_200:
    return K_KIND_DISPLAY;
  default:
    return -1;
  }
}

const DictionaryEntry *k_dictionary_entry(int position) {
  assert(position >= 0 && position < K_DICTIONARY_CAPACITY);
  return &k_dictionary[position];
}

// Reads the entries of an open dictionary into table; returns their count, or -1 when the file
// does not fit the table or a line is malformed.
static int k_scan_dictionary(FILE *fp, DictionaryEntry *table) {
  int count = 0;
  for (;;) {
    unsigned group = 0, element = 0;
    char type[16];
    int end = -1;
    // The type is read into a wider buffer so that a type too long is seen and refused.
    const int fields = std::fscanf(fp, "%x %x %15s %*s%n", &group, &element, type, &end);
    if (fields == EOF)
      return count;
    if (fields != 3 || end < 0 || group > 0xFFFF || element > 0xFFFF || std::strlen(type) > 3 ||
        count == K_DICTIONARY_CAPACITY)
      return -1;
    table[count].group = static_cast<std::uint16_t>(group);
    table[count].element = static_cast<std::uint16_t>(element);
    std::strcpy(table[count].type, type);
    ++count;
  }
}

// Opens a dictionary for binary reading when it is a regular file, else returns null. The open
// does not wait, so a FIFO in its place is refused rather than blocking every header operation;
// a device (/dev/zero) would never end.
static FILE *k_open_dictionary_file(const char *path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  FILE *fp = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 &&
                     fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0
                 ? fdopen(fd, "rb")
                 : nullptr;
  if (fp == nullptr)
    close(fd);
  return fp;
}

int k_load_dictionary(const char *version, int kind) {
  assert(kind >= 0 && kind < 3);
  const char *env = std::getenv("KORALIN_ENV");
  if (env == nullptr)
    return K_NO_ENVIRONMENT;
  char path[256];
  const int length = std::snprintf(path, sizeof path, "%s/%s/%s%s.SPC", env, "FILES",
                                   k_data_kinds[kind].dictionary_name, version);
  if (length < 0 || length >= static_cast<int>(sizeof path))
    return K_NO_DICTIONARY;
  FILE *fp = k_open_dictionary_file(path);
  if (fp == nullptr)
    return K_NO_DICTIONARY;
  DictionaryEntry table[K_DICTIONARY_CAPACITY];
  const int count = k_scan_dictionary(fp, table);
  // A file that cannot be read (a folder opens, but reading it fails) or that lists fewer
  // entries than the kind has fields would leave the header operations searching for stale or
  // zero entries and calling the header complete: it is refused like any malformed dictionary.
  const bool unreadable = std::ferror(fp) != 0;
  std::fclose(fp);
  if (count < K_GENERAL_FIELD_COUNT + k_data_kinds[kind].field_count || unreadable)
    return K_NO_DICTIONARY;
  std::memcpy(k_dictionary, table, sizeof table[0] * static_cast<std::size_t>(count));
  return K_OK;
}

// Severity of a requirement type for the report, 0 for types that raise nothing.
static int k_code_of_type(const char *type) {
  if (std::strcmp(type, "1") == 0)
    return K_MISSING_TYPE1;
  if (std::strcmp(type, "1D") == 0)
    return K_MISSING_TYPE1D;
  if (std::strcmp(type, "2") == 0 || std::strcmp(type, "2D") == 0 || std::strcmp(type, "3") == 0)
    return K_MISSING_TYPE2;
  return K_OK;
}

// Ranks the report codes: 0 below 107 below 106 below 104.
static int k_severity(int code) {
  switch (code) {
  case K_MISSING_TYPE1:
    return 3;
  case K_MISSING_TYPE1D:
    return 2;
  case K_MISSING_TYPE2:
    return 1;
  default:
    return 0;
  }
}

void k_note_missing_item(int *code, const DictionaryEntry *entry) {
  const int raised = k_code_of_type(entry->type);
  // While the code is 0 every absent item names itself, also one whose type raises nothing.
  if (*code != K_OK && k_severity(raised) <= k_severity(*code))
    return;
  *code = raised;
  std::snprintf(k_missing_group, sizeof k_missing_group, "%-.4x", entry->group);
  std::snprintf(k_missing_element, sizeof k_missing_element, "%-.4x", entry->element);
}

void k_clear_missing_item() {
  k_missing_group[0] = '\0';
  k_missing_element[0] = '\0';
}

void k_copy_missing_item(char *group, char *element) {
  std::strcpy(group, k_missing_group);
  std::strcpy(element, k_missing_element);
}
