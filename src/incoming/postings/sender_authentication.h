// Whether the operator's own receiving server vouches for a message's From address: its
// Authentication-Results header (RFC 8601) with a DMARC pass, or without DMARC a DKIM or SPF pass for
// the From address's domain.
#pragma once

#include <string>
#include <vector>

namespace orv::incoming {

// One method result of an Authentication-Results header: "dkim", "pass", and its properties
// ("header.d" -> "example.com").
struct AuthResult {
    std::string method, result;
    std::vector<std::pair<std::string, std::string>> properties;
    std::string property(const std::string &name) const;
};

// The header's authserv-id and its results; comments left out, names lower-cased.
struct AuthResultsHeader {
    std::string servId;
    std::vector<AuthResult> results;
};
AuthResultsHeader parseAuthenticationResults(const std::string &value);

// Whether the headers of servId (only those: anyone can write such a header, the receiving server
// removes forged ones of its own id) say the From address is genuine: dmarc=pass for its domain;
// with no DMARC result of that server, dkim=pass signed by its domain or spf=pass for a mail-from in
// its domain.
bool fromAddressAuthenticated(const std::vector<std::string> &authenticationResults,
                              const std::string &servId, const std::string &fromAddress);

} // namespace orv::incoming
