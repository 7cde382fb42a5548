/*
 * Matches each voxel axis to a distinct world axis by trying all six permutations of absolute
 * cosines, then spells the match as letters chosen by each component's sign.
 */
#include "world_axes.h"

#include <algorithm>
#include <cmath>

void nearest_world_axes(const double columns[3][3], int world_of_axis[3]) {
  static const int permutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                         {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  double cosine[3][3];
  for (int a = 0; a < 3; ++a) {
    const double *c = columns[a];
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // A zero-length axis scores 0 everywhere, so the other two decide.
    for (int w = 0; w < 3; ++w)
      cosine[a][w] = length > 0 ? std::fabs(c[w]) / length : 0;
  }
  double best = -1;
  for (const auto &p : permutations) {
    const double sum = cosine[0][p[0]] + cosine[1][p[1]] + cosine[2][p[2]];
    // The margin stops rounding noise from breaking a tie: at 45 degrees in-plane, two
    // permutations both sum to about 2.414 and the earlier stays.
    if (sum > best + 1e-12) {
      best = sum;
      std::copy(p, p + 3, world_of_axis);
    }
  }
}

std::string orientation_code(const double columns[3][3]) {
  static const char toward[3][2] = {{'R', 'L'}, {'A', 'P'}, {'S', 'I'}};
  int world_of_axis[3];
  nearest_world_axes(columns, world_of_axis);
  std::string code;
  for (int a = 0; a < 3; ++a) {
    const int w = world_of_axis[a];
    code += toward[w][columns[a][w] < 0 ? 1 : 0];
  }
  return code;
}
