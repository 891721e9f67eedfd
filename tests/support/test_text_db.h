// Small helpers of the command-line tests: output split into lines, a statement run straight on a
// table file, and a date some days back as the program writes dates.
#pragma once

#include <string>
#include <vector>

namespace orv::test {

std::vector<std::string> lines(const std::string &text);
// Runs one statement on the SQLite file; a failure fails the calling test.
void sql(const std::string &file, const std::string &statement);
std::string daysAgo(long n);

} // namespace orv::test
