#include "imagelib.h"
#include "koralin_install_layout.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

int KInstalledDictionaryFolder(char *folder, int size) {
  if (folder == nullptr || size <= 0)
    return K_NO_ENVIRONMENT;
  folder[0] = '\0';
  // The kernel's name of the running program, symbolic links resolved, so that a program called
  // through a link finds the installation it belongs to.
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0)
    return K_NO_ENVIRONMENT;
  program[length] = '\0';
  char *last_slash = std::strrchr(program, '/');
  if (last_slash == nullptr)
    return K_NO_ENVIRONMENT;
  *last_slash = '\0';
  const int written = std::snprintf(folder, static_cast<size_t>(size), "%s/%s", program,
                                    KORALIN_DICTIONARIES_FROM_PROGRAMS);
  if (written < 0 || written >= size) {
    folder[0] = '\0';
    return K_NO_ENVIRONMENT;
  }
  return K_OK;
}

int KUseInstalledDictionaries(void) {
  if (std::getenv("KORALIN_ENV") != nullptr)
    return K_OK;
  char folder[PATH_MAX];
  if (KInstalledDictionaryFolder(folder, sizeof folder) != K_OK)
    return K_NO_ENVIRONMENT;
  char scene_dictionary[PATH_MAX + 32];
  std::snprintf(scene_dictionary, sizeof scene_dictionary, "%s/FILES/SCENE_V1.0.SPC", folder);
  struct stat status;
  if (stat(scene_dictionary, &status) != 0 || !S_ISREG(status.st_mode))
    return K_NO_ENVIRONMENT;
  return setenv("KORALIN_ENV", folder, 0) == 0 ? K_OK : K_NO_ENVIRONMENT;
}
