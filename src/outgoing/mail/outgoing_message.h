// The value every outgoing e-mail is built from (list sendings, tests, acknowledgements, forwards):
// who sends it, to whom, what it says and what travels with it.
#pragma once

#include <string>
#include <vector>

namespace orv::outgoing {

// What kind of e-mail it is; decides the list and auto-reply headers and the envelope sender.
enum class MailKind {
    Other,          // a test message or a forwarded posting
    ListMail,       // a sending to the list: carries List-Unsubscribe when a removal address is set
    Acknowledgement // an automatic answer: Auto-Submitted, empty envelope sender (no reply loops)
};

struct OutgoingMessage {
    std::string fromName, fromAddress; // SMTPName, SMTPEmail; also the Sender
    std::string replyTo;               // Reply-To, when set (left out when it does not parse)
    std::vector<std::string> to, cc, bcc;
    std::string subject;
    std::string body;      // HTML when isHtml
    std::string plainText; // the plain alternative of an HTML message with attachments
    bool isHtml = false;
    std::vector<std::string> attachments; // file paths
    bool readReceipt = false;             // Disposition-Notification-To the sender
    std::string removeAddress;            // RemoveAddress, for List-Unsubscribe of a list mail
    MailKind kind = MailKind::Other;
};

} // namespace orv::outgoing
