// The message reader: one RFC 5322 message (its bytes) turned into the fields the classifier and the
// scan work with. GMime parses; the reader never fails, taking what it cannot decode as raw text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;

namespace orv::incoming {

// One message as read: the scan window's current-message fields and the headers kept for the checks
// that the classifier's text rules never see.
struct ListMessage {
    std::string edtsubject;         // RFC 2047 decoded
    std::vector<std::string> Memo1; // the body text (plain preferred, HTML reduced), split at line breaks
    std::string edtsender;          // found by SenderAddressMethod; empty when none was found
    std::string edtsendername;      // that address's display name
    std::string edtdate;            // "YYYY-MM-DD HH:MM:SS" in local time; empty without a Date header
    std::string edtFirstRecipient;  // the first To address, "name <address>" or the bare address
    bool senderFound = false;       // false: the sender header the method asks for is missing or unusable

    std::string messageId, returnPath, autoSubmitted, xAutoreply, precedence, contentType;
    std::shared_ptr<GMimeMessage> message; // the parsed message with its raw parts; null when unparsable
};

// GMime's one-time set-up; the reader calls it itself, callers that use GMime directly call it first.
void initMime();

// Reads one message. SenderAddressMethod: 5 and 1 the From address (1 falls back to Reply-To), 2 and
// 3 Reply-To else From, 4 Sender else From, 0 only a From display name that holds an address.
ListMessage readMessage(std::string_view bytes, int senderAddressMethod);

// Finds the sender again by another SenderAddressMethod (the scan's method switch): sets edtsender,
// edtsendername and senderFound; false (fields cleared) when the method finds none.
bool readSender(ListMessage &m, int senderAddressMethod);

// Body lines of a text: split at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> splitLines(std::string_view text);

// HTML reduced to its text: tags dropped (block ends become line breaks, table cells stand apart),
// comments, script and style left out, character references decoded to UTF-8. With linkTargets, a
// mailto link's address follows the link's text as "<mailto:address>" (a failure notice often names
// the failed address only there); the classifier's text leaves them out.
std::string htmlToText(std::string_view html, bool linkTargets = false);

} // namespace orv::incoming
