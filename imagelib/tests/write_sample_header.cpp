// write_sample_header KIND PATH: writes the complete sample header of KIND (scene, structure or
// display) to PATH, for pydicom_check.py. Status 0 when KWriteHeader returned 0, else 1.
#include "imagelib.h"
#include "sample_headers.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s scene|structure|display PATH\n", argv[0]);
    return 1;
  }
  FileHeader vh{};
  if (std::strcmp(argv[1], "scene") == 0)
    vh = sample_scene_header();
  else if (std::strcmp(argv[1], "structure") == 0)
    vh = sample_structure_header();
  else if (std::strcmp(argv[1], "display") == 0)
    vh = sample_display_header();
  else {
    std::fprintf(stderr, "unknown kind %s\n", argv[1]);
    return 1;
  }
  FILE *fp = std::fopen(argv[2], "wb+");
  if (fp == nullptr) {
    std::fprintf(stderr, "Can't open %s\n", argv[2]);
    return 1;
  }
  char group[5] = "", element[5] = "";
  const int rc = KWriteHeader(fp, &vh, group, element);
  if (std::fclose(fp) != 0 || rc != K_OK) {
    std::fprintf(stderr, "KWriteHeader returned %d (%s,%s)\n", rc, group, element);
    return 1;
  }
  return 0;
}
