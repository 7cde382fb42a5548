// Prints the slice size and slice count of a scene file: a small outside user of the library.
#include <koralin/imagelib.h>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scene_size <scene>\n");
    return 1;
  }
  FILE *fp = std::fopen(argv[1], "rb");
  if (fp == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  FileHeader header;
  char group[5], element[5];
  const int rc = KReadHeader(fp, &header, group, element);
  std::fclose(fp);
  if (rc != K_OK && rc != K_MISSING_TYPE1D && rc != K_MISSING_TYPE2) {
    std::fprintf(stderr, "header result %d\n", rc);
    return 1;
  }
  std::printf("%d x %d, %d slices\n", header.scn.xysize[0], header.scn.xysize[1],
              header.scn.num_of_subscenes[0]);
  return 0;
}
