// Builds the bounce reader's input from a message file as the classifier would: the parsed
// message, subject and body lines, the failure-phrase test and the plain collection. The body lines
// take every text part, returned messages included, so the filters meet the worst case.
#pragma once

#include "incoming/bounce/bounce_reader.h"

#include <memory>
#include <string>

namespace orv::test {

struct ParsedBounce {
    std::shared_ptr<GMimeMessage> message;
    incoming::BounceInput input;
};

ParsedBounce parseBounce(const std::string &bytes);
std::string readFixture(const std::string &name);

// The list's own addresses used throughout the bounce fixtures; every other address is an entry.
incoming::BounceContext fixtureContext();

} // namespace orv::test
