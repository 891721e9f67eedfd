// Forwarding member postings to the list.
#include "incoming/postings/posting_forwarder.h"

#include "core/address.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/text.h"
#include "incoming/postings/recipient_cache.h"
#include "incoming/postings/sender_authentication.h"
#include "listdb/entry_operations.h"
#include "outgoing/mail/mail_send.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <set>

namespace orv::incoming {

namespace {

// With the server method each e-mail takes up to this many hidden recipients, in practice the
// whole list in one e-mail.
constexpr int kRelayBatch = 9999999;

// The subject's bracketed group: "[" anywhere and a "]" after its first character.
bool hasBracket(const std::string &subject) {
    // The "]" is searched from index 1 and need not come after the "[": "x]y[" passes here, and
    // GetRecipientGroup then finds no group in it.
    return subject.find('[') != std::string::npos && subject.find(']', 1) != std::string::npos;
}

std::vector<std::string> headerValues(GMimeMessage *message, const char *name) {
    std::vector<std::string> out;
    if (!message)
        return out;
    GMimeHeaderList *list = g_mime_object_get_header_list(GMIME_OBJECT(message));
    // Collects every header of that name, compared without case, in the message's order; a header
    // with no value is skipped.
    for (int i = 0, n = g_mime_header_list_get_count(list); i < n; ++i) {
        GMimeHeader *h = g_mime_header_list_get_header_at(list, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(h), name) == 0)
            if (const char *v = g_mime_header_get_value(h))
                out.emplace_back(v);
    }
    return out;
}

std::string fromAddress(GMimeMessage *message) {
    if (!message)
        return {};
    InternetAddressList *from = g_mime_message_get_from(message);
    // Returns the first mailbox of From, passing over group entries; empty when there is none or
    // no message.
    for (int i = 0, n = from ? internet_address_list_length(from) : 0; i < n; ++i) {
        InternetAddress *a = internet_address_list_get_address(from, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            return internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
    }
    return {};
}

std::string joinLines(const std::vector<std::string> &lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

} // namespace

bool PostingForwarder::IsUserEmail(const CurrentMessage &m) const {
    // In the default-inbox mode ForwardAll is ignored and only bracketed subjects count.
    if (s_.settings.ForwardAll && s_.settings.RetrieveMethod != core::RetrieveDefaultInbox)
        return true;
    return hasBracket(m.edtsubject);
}

bool PostingForwarder::GetRecipientGroup(const CurrentMessage &m, std::string &group) {
    group.clear();
    try {
        switch (s_.settings.ForwardToWhom) {
        case core::ForwardTarget::All:
            return true;
        case core::ForwardTarget::Email: {
            std::string r = core::AddressOnly(m.edtFirstRecipient);
            size_t at = r.find('@');
            if (at == std::string::npos)
                return false;
            group = r.substr(0, at);
            // The part before "@" is cut after a "<" and its leading blanks: "x<  news@host" gives
            // the group "news".
            if (size_t lt = group.find('<'); lt != std::string::npos) {
                group = group.substr(lt + 1);
                group.erase(0, group.find_first_not_of(' ') == std::string::npos
                                   ? group.size()
                                   : group.find_first_not_of(' '));
            }
            break;
        }
        case core::ForwardTarget::Sender:
            group = s_.ops.GetGroupOfUser(m.edtsender);
            break;
        case core::ForwardTarget::Subject:
        // None takes the group from the subject the same way as Subject.
        case core::ForwardTarget::None: {
            const std::string &s = m.edtsubject;
            if (!hasBracket(s))
                return false;
            size_t open = s.find('[');
            // Searched after the "[", so in "]x[y]" the group is "y"; with no "]" after the "["
            // there is no group.
            size_t close = s.find(']', open + 1);
            if (close == std::string::npos)
                return false;
            group = core::trim(s.substr(open + 1, close - open - 1));
            break;
        }
        }
    } catch (const std::exception &) {
        // An exception from the lookups counts as no group, never as the whole list.
        group.clear();
        return false;
    }
    // Every case but All reaches here, so for them an empty group is a failure.
    return !group.empty();
}

std::string PostingForwarder::postingSender(const CurrentMessage &m) const {
    // Without a trusted authentication server the envelope sender counts; with one, only an
    // authenticated From address does, and a posting it does not vouch for gets an empty sender,
    // which CheckUser refuses.
    if (core::trim(s_.settings.TrustedAuthServId).empty())
        return m.edtsender;
    GMimeMessage *msg = m.message.get();
    std::string from = fromAddress(msg);
    return fromAddressAuthenticated(headerValues(msg, "Authentication-Results"),
                                    s_.settings.TrustedAuthServId, from)
               ? from
               : std::string();
}

bool PostingForwarder::defaultToLoops() const {
    const core::Settings &set = s_.settings;
    const std::string to = core::trim(core::AddressOnly(set.DefaultToAddress));
    if (to.empty())
        return false;
    // The IMAP login is added only when the mail store is IMAP; each address is reduced to its
    // bare form and trimmed before sameText compares it with DefaultToAddress.
    std::vector<std::string> own{set.SMTPEmail, set.AddAddress, set.RemoveAddress};
    if (set.MailStore.Type == core::MailStoreType::Imap)
        own.push_back(set.MailStore.User);
    return std::any_of(own.begin(), own.end(), [&](const std::string &a) {
        return core::sameText(core::trim(core::AddressOnly(a)), to);
    });
}

bool PostingForwarder::forwardmailmessage(const CurrentMessage &m, const std::vector<std::string> &lbxAttach,
                                          const std::string &key) {
    const std::string head = "Message of subject, " + m.edtsubject + ", from " + m.edtsender;
    // With no key the outbox is not used: no tries are checked or counted, and every recipient is
    // sent to.
    Outbox *outbox = key.empty() ? nullptr : s_.outbox;
    const int maxTries = std::max(1, s_.settings.ForwardTries);
    // A posting that has already had ForwardTries failed tries is left with only a debug line.
    if (outbox && outbox->tries(key) >= maxTries) {
        s_.logs.debug("forwardmailmessage", "left after its tries: " + key);
        return false;
    }
    std::string group;
    if (!GetRecipientGroup(m, group)) {
        s_.logs.AddToLog(head + " was not forwarded because the group was not valid!");
        return false;
    }
    // These members hold the posting for sendAll and Doforwardmailmessage; they point at the
    // caller's objects and are valid only during this call.
    m_ = &m;
    attach_ = &lbxAttach;
    skipDefaultTo_ = defaultToLoops();
    if (skipDefaultTo_)
        s_.logs.AddToLog(head + " was not forwarded to " + s_.settings.DefaultToAddress +
                         " (DefaultToAddress) because that is the list's own address: the copy would come "
                         "back and be forwarded again");
    bool result = true;
    size_t total = 0;
    try {
        if (s_.settings.CheckUser) {
            std::string sender = postingSender(m);
            // This early return, like the one for an empty list below, skips the outcome line and
            // the try count, so such a posting is not counted towards ForwardTries.
            if (sender.empty() || !s_.ops.UserCanSend(sender, group)) {
                s_.logs.AddToLog(head + " was not forwarded because the user does not have sending rights!");
                return false;
            }
        }
        s_.cache.LoadCacheEntries(group);
        if (s_.cache.lbcache.empty())
            return false;
        total = s_.cache.lbcache.size();
        targets_.clear();
        // Recipients who already have the posting from an earlier try are left out, compared in
        // ASCII lower case, so a retry goes only to the rest.
        const std::set<std::string> have = outbox ? outbox->recipientsHaving(key) : std::set<std::string>();
        for (const std::string &r : s_.cache.lbcache)
            if (!have.count(core::lowerAscii(r)))
                targets_.push_back(r);
        result = sendAll(outbox ? key : std::string());
    } catch (const std::exception &e) {
        s_.logs.debug("forwardmailmessage", std::string("error: ") + e.what());
        result = false;
    }
    // The group can be empty here only with ForwardTarget::All.
    const std::string to =
        group.empty() ? std::string("the entire mailing list") : "the mailing list category, " + group;
    s_.logs.AddToLog(std::string(result ? "Successfully forwarded " : "ERROR encountered forwarding ") +
                     "mail from " + m.edtsender + " with the subject, '" + m.edtsubject + "' to " + to);
    if (outbox) {
        try {
            if (result) {
                // On success the outbox forgets the posting; on failure the try is counted and,
                // once the count reaches ForwardTries, the posting is reported in the log and the
                // errors list.
                outbox->forget(key);
            } else if (int tries = outbox->addTry(key); tries >= maxTries) {
                // std::min keeps the subtraction from wrapping when more recipients are recorded
                // than the list now holds, for example after members left.
                const size_t left = total - std::min(total, outbox->recipientsHaving(key).size());
                s_.logs.AddToLog(head + " was left after " + std::to_string(tries) +
                                 " failed tries to forward it");
                s_.logs.AddToErrorsList(core::ErrorKind::Posting, m.edtsender,
                                        "'" + m.edtsubject + "' to " + to + ": not forwarded to " +
                                            std::to_string(left) + " of " + std::to_string(total) +
                                            " recipients after " + std::to_string(tries) + " tries");
            }
        } catch (const std::exception &e) {
            // When the tries cannot be recorded this is only logged; the forwarding's result
            // stands.
            s_.logs.debug("forwardmailmessage", std::string("tries not recorded: ") + e.what());
        }
    }
    return result;
}

bool PostingForwarder::sendAll(const std::string &key) {
    const int count = static_cast<int>(targets_.size());
    // Matches the test in Doforwardmailmessage: in this mode it returns start unchanged, so the
    // step of one recipient is taken here.
    const bool onePerRecipient =
        s_.settings.MessageRecipientCount == 1 && s_.settings.AltSendMethod != outgoing::MethodServer;
    for (int start = 0; start < count;) {
        const int next = Doforwardmailmessage(start);
        if (next == -1)
            return false;
        const int end = onePerRecipient ? start + 1 : next;
        // With 25 targets and MessageRecipientCount 10 the e-mails cover 0 to 10, 10 to 20 and 20
        // to 25, each range recorded as soon as its e-mail was sent.
        if (!key.empty()) // recorded at once: a kill after this e-mail never sends it again
            s_.outbox->recordHaving(
                key, std::vector<std::string>(targets_.begin() + start, targets_.begin() + end));
        start = end;
    }
    return true;
}

int PostingForwarder::Doforwardmailmessage(int start) {
    const CurrentMessage &m = *m_;
    const core::Settings &set = s_.settings;
    const std::vector<std::string> &cache = targets_;
    std::vector<std::string> to, bcc;
    int result = start;
    try {
        // DefaultToAddress is the visible To of each e-mail unless it would loop; the recipients
        // go either as To, one per e-mail, or as hidden Bcc in batches.
        if (!set.DefaultToAddress.empty() && !skipDefaultTo_)
            to.push_back(set.DefaultToAddress);
        if (set.MessageRecipientCount == 1 && set.AltSendMethod != outgoing::MethodServer) {
            // at() throws for an index out of range, which leads to the warning below.
            to.push_back(cache.at(static_cast<size_t>(start)));
        } else {
            // A MessageRecipientCount below 1 is taken as 1.
            const int per = set.AltSendMethod == outgoing::MethodServer
                                ? kRelayBatch
                                : std::max(1, set.MessageRecipientCount);
            size_t end = std::min(cache.size(), static_cast<size_t>(start) + static_cast<size_t>(per));
            bcc.assign(cache.begin() + start, cache.begin() + static_cast<std::ptrdiff_t>(end));
            result = static_cast<int>(end);
        }
    } catch (const std::exception &e) {
        if (s_.op.messageBox(core::BoxKind::Warning, core::Buttons::YesNo,
                             std::string("An error was encountered initiating Mail Forwarding:\n\n") +
                                 e.what() + "\n\nDo you want to disable the forwarding of user messages?") ==
            core::Answer::Yes) {
            // Yes turns member sending off in the settings and marks this forwarder disabled so
            // the pass stops; with either answer this e-mail fails.
            s_.settings.UserSending = false;
            disabled_ = true;
        }
        return -1;
    }

    std::string body =
        "*** Forwarded Message ****\nSender: " + core::FormatNameAndAddress(m.edtsendername, m.edtsender) +
        "\nDate: " + m.edtdate + "\n\n" + joinLines(m.Memo1);
    // The signature lines follow the posting's lines, one newline apart.
    if (set.SigOnForward)
        body += "\n" + joinLines(set.FwdSignature);
    try {
        // Whether the e-mail is HTML is judged from the body built here, signature included.
        bool sent = s_.mailSend().SendEmail(false, to, {}, bcc, m.edtsubject, body, "",
                                            core::IsHTMLText(body), *attach_, false, set.AltSendMethod, true);
        return sent ? result : -1;
    } catch (const std::exception &e) {
        s_.logs.debug("Doforwardmailmessage", std::string("send error: ") + e.what());
        return -1;
    }
}

} // namespace orv::incoming
