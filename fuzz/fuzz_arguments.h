// Command lines made of fuzz input: the bytes split at every zero byte into arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzArguments {
  std::vector<std::string> texts; // the program name, then the arguments
  std::vector<char *> argv;       // into texts, then a null pointer, as main receives them
};

// Fills *args with program and the arguments cut from data, at most max_arguments of them. The
// pointers of args->argv stay valid while *args is not changed.
void split_arguments(const char *program, const std::uint8_t *data, std::size_t size,
                     std::size_t max_arguments, FuzzArguments *args);
