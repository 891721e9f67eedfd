// Reads composed bytes back with GMime for the tests: headers, the part tree, decoded texts.
#pragma once

#include <gmime/gmime.h>

#include <string>
#include <vector>

namespace orv::test {

class ParsedMail {
public:
    explicit ParsedMail(const std::string &bytes);
    ~ParsedMail();
    ParsedMail(const ParsedMail &) = delete;
    ParsedMail &operator=(const ParsedMail &) = delete;

    GMimeMessage *message() const { return msg_; }
    // A header's decoded value; empty when absent.
    std::string header(const char *name) const;
    bool hasHeader(const char *name) const;
    std::string subject() const;
    // "name <addr>" for every mailbox of the list (To, Cc, Bcc, From, Sender), decoded.
    std::vector<std::string> addresses(GMimeAddressType type) const;
    // The MIME tree as "multipart/mixed(multipart/alternative(text/plain,text/html),image/png)".
    std::string layout() const;
    // The leaf parts in order.
    std::vector<GMimeObject *> leaves() const;
    // A text leaf's decoded text; any leaf's decoded bytes.
    static std::string text(GMimeObject *leaf);
    static std::string content(GMimeObject *leaf);

private:
    GMimeMessage *msg_ = nullptr;
};

// The header block of raw message bytes (up to the first empty line).
std::string headerBlock(const std::string &bytes);

} // namespace orv::test
