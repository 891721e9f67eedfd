// Abuse complaints sent as feedback reports (RFC 5965): whether the report is a complaint, and who
// complained.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::incoming::bounce {

struct Feedback {
    bool complaint = false;              // Feedback-Type abuse or fraud (or none given)
    std::vector<std::string> named;      // Original-Rcpt-To and Removal-Recipient addresses
    std::vector<std::string> returnedTo; // the To addresses of the returned message
};

Feedback readFeedback(std::string_view report, std::string_view returnedHeaders);

} // namespace orv::incoming::bounce
