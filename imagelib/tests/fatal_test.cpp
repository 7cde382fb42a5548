/*
 * Checks the report that k_print_fatal_error prints before it ends the process. Since the call
 * does not return, run_in_child runs it in a child process and hands back the exit status and both
 * output streams for comparison.
 */
#include "child_exit.h"
#include "k_internal.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The first line ends with the local time as Www Mmm dd hh:mm:ss yyyy.
const std::string when =
    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";

TEST(FatalReport, ThreeLinesOnStandardOutputAndStatus255) {
  // The pattern has to match the whole output, so an extra line or a missing final newline fails
  // as well.
  const ChildExit run = run_in_child([] { k_print_fatal_error("KReadData", "Some message.", 42); });
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(
      std::regex_match(run.out, std::regex("Error occurs in the function KReadData on " + when +
                                           "\nSome message.\n"
                                           "Please note that the value assigned was 42\n")))
      << run.out;
}

// A null argument replaces the report: it names k_print_fatal_error itself as the function and
// shows the value 0, not the 7 that was passed.
TEST(FatalReport, NullArgumentsAreReportedAsTheReportsOwnMistake) {
  const ChildExit no_function = run_in_child([] { k_print_fatal_error(nullptr, "m", 7); });
  EXPECT_EQ(no_function.status, 255);
  EXPECT_TRUE(std::regex_match(
      no_function.out, std::regex("Error occurs in the function k_print_fatal_error on " + when +
                                  "\nThe pointer of function should not be NULL.\n"
                                  "Please note that the value assigned was 0\n")))
      << no_function.out;

  // The valid name KWriteData is dropped too, since the mistake now lies in the call of the
  // report.
  const ChildExit no_message = run_in_child([] { k_print_fatal_error("KWriteData", nullptr, 7); });
  EXPECT_EQ(no_message.status, 255);
  EXPECT_NE(no_message.out.find("function k_print_fatal_error on "), std::string::npos);
  EXPECT_NE(no_message.out.find("\nThe pointer of msg should not be NULL.\nPlease note that the "
                                "value assigned was 0\n"),
            std::string::npos);
}

} // namespace
