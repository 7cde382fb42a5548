// One message and status 1 for whatever escapes a tool's run.
#pragma once

#include "scene_file.h"

#include <cstdio>
#include <exception>
#include <new>

// Returns body(); when it throws, prints "<program>: <subject>: <reason>" (the scene layer's
// out-of-memory text for std::bad_alloc, what() for another exception) and returns 1.
template <typename Body>
int run_reporting_failures(const char *program, const char *subject, Body &&body) {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "%s: %s: %s\n", program, subject,
                 scene_error_text(SceneError::no_memory).c_str());
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s: %s\n", program, subject, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: %s: unexpected failure\n", program, subject);
  }
  return 1;
}
