// Asking for and checking confirmations of requests: the sentence, the e-mail and its token, the
// lookup of a returned token with its expiry.
#include "incoming/confirm/confirmations.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/text.h"

#include <cctype>

namespace orv::incoming {

// Carries a request that needs confirmation through two e-mails. request stores it in the pending
// table under a fresh token and mails a note built from the Confirm and ConfirmSubject settings. A
// later message is searched with findToken and resolved with take. Settings, logs and the pending
// table are held by reference and must outlive the object, while the sender function and the clock
// are owned. When queueIn has set an outbox, request hands the note to it instead of sending,
// together with the time the token expires.
Confirmations::Confirmations(core::Settings &settings, core::Logs &logs, PendingRequests &pending,
                             NoteSender send, std::function<std::int64_t()> now)
    : settings_(settings), logs_(logs), pending_(pending), send_(std::move(send)), now_(std::move(now)) {}

bool Confirmations::needed(const std::string &address, const std::string &sender, bool webForm) const {
    if (settings_.ConfirmRequests <= 0)
        return false;
    if (settings_.ConfirmRequests >= 2 || webForm)
        return true;
    std::string a = core::AddressOnly(address), s = core::AddressOnly(sender);
    return s.empty() || !core::sameText(a, s);
}

std::string Confirmations::describe(const PendingRequest &r) const {
    std::string address = core::AddressOnly(r.email);
    // The group is named only when multiple categories are on; otherwise the whole list is.
    bool inGroup = !r.group.empty() && settings_.MultipleCategorySupport;
    switch (r.kind) {
    case PendingKind::Change:
        return "Change the e-mail address, " + address + ", to " + core::AddressOnly(r.newEmail) + ".";
    case PendingKind::Remove:
        return "Remove the e-mail address, " + address + ", from " +
               (inGroup ? "the Group, " + r.group + "." : std::string("our Mailing list."));
    case PendingKind::Add:
    default:
        return "Add the e-mail address, " + address + ", to " +
               (inGroup ? "the Group, " + r.group + "." : std::string("our Mailing list."));
    }
}

bool Confirmations::request(PendingRequest r) {
    std::string to = core::AddressOnly(r.email);
    r.token = newConfirmationToken();
    r.created = now_();
    // The row is stored before any sending, so the token in the note already exists when the reply
    // arrives.
    pending_.add(r);

    OutgoingNote note;
    note.to = to;
    note.from = settings_.SMTPEmail;
    // A Change request gets RemoveAddress as its reply address, like a Remove.
    note.replyTo = r.kind == PendingKind::Add ? settings_.AddAddress : settings_.RemoveAddress;
    note.subject = core::ReplaceText(settings_.ConfirmSubject, "%TOKEN%", r.token);
    std::string body;
    for (size_t i = 0; i < settings_.Confirm.size(); ++i)
        body += (i ? "\n" : "") + settings_.Confirm[i];
    // The token first, so a token-like text in the request sentence is never replaced.
    body = core::ReplaceText(body, "%TOKEN%", r.token);
    note.body = core::ReplaceText(body, "%REQUEST%", describe(r));
    note.method = settings_.AltSendMethod;
    const std::string sentLine = "Confirmation e-mail sent to " + to + " for the request: " + describe(r);
    const std::string failedLine = "Error sending Confirmation e-mail to " + to;
    if (outbox_) {
        // A confirmation that cannot be sent now is tried again by later runs while its token works.
        const std::int64_t days = settings_.ConfirmExpiryDays > 0 ? settings_.ConfirmExpiryDays : 7;
        outbox_->add({OutboxKind::Confirmation, note.to, note.from, note.replyTo, note.subject, note.body,
                      note.method, sentLine, failedLine, r.created + days * 86400});
        return true;
    }

    bool sent = false;
    try {
        // An empty sender function and one that throws both count as not sent.
        sent = send_ && send_(note);
    } catch (const std::exception &) {
        sent = false;
    }
    if (!sent) {
        pending_.take(r.token); // a token nobody received can never be used
        logs_.AddToLog(failedLine);
        return false;
    }
    logs_.AddToLog(sentLine);
    return true;
}

std::string Confirmations::findToken(const std::vector<std::string> &lines) {
    for (size_t i = 0; i < lines.size() && i < 4; ++i) {
        const std::string &line = lines[i];
        size_t at = 0;
        while ((at = core::findNoCase(line, "confirm", at)) != std::string::npos) {
            // at moves past the seven letters at once, so the next search starts there whatever
            // this occurrence turns out to be.
            size_t p = at + 7;
            at = p;
            size_t b = p;
            while (b < line.size() && (line[b] == ' ' || line[b] == '\t' || line[b] == ':'))
                ++b;
            if (b == p)
                continue; // "confirmation", "confirmed": not the command word
            size_t e = b;
            while (e < line.size() && std::isxdigit(static_cast<unsigned char>(line[e])))
                ++e;
            // Exactly 32 hexadecimal digits followed by the line's end or a non-alphanumeric byte:
            // a 33-digit run, or 32 digits then "g", is rejected.
            if (e - b == 32 && (e == line.size() || !std::isalnum(static_cast<unsigned char>(line[e]))))
                return core::lowerAscii(line.substr(b, 32));
        }
    }
    return {};
}

Confirmations::Lookup Confirmations::take(const std::string &token, const std::string &sender,
                                          PendingRequest &out) {
    // The row is removed before the expiry test, so an expired token is gone as well and a second
    // reply reports Unknown.
    auto found = pending_.take(token);
    std::string from = sender.empty() ? std::string("an unknown sender") : sender;
    if (!found) {
        logs_.AddToLog("Unknown confirmation token in a message from " + from);
        return Lookup::Unknown;
    }
    std::int64_t days = settings_.ConfirmExpiryDays > 0 ? settings_.ConfirmExpiryDays : 7;
    // A request exactly at the limit still counts; one second later it has expired.
    if (now_() - found->created > days * 86400) {
        logs_.AddToLog("Expired confirmation token in a message from " + from +
                       " for the request: " + describe(*found));
        return Lookup::Expired;
    }
    out = *found;
    logs_.AddToLog("Request confirmed by " + from + ": " + describe(out));
    return Lookup::Found;
}

} // namespace orv::incoming
