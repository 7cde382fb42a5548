#include "k_internal.h"

#include <cstdlib>
#include <ctime>

void k_print_fatal_error(const char *function, const char *message, int value) {
  if (function == nullptr)
    k_print_fatal_error("k_print_fatal_error", "The pointer of function should not be NULL.", 0);
  if (message == nullptr)
    k_print_fatal_error("k_print_fatal_error", "The pointer of msg should not be NULL.", 0);
  const std::time_t now = std::time(nullptr);
  // Www Mmm dd hh:mm:ss yyyy, in the C locale, so the weekday and month are English.
  char when[32] = "";
  if (const std::tm *local = std::localtime(&now))
    std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", local);
  std::printf("Error occurs in the function %s on %s\n", function, when);
  std::printf("%s\n", message);
  std::printf("Please note that the value assigned was %d\n", value);
  std::exit(-1);
}
