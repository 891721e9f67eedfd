// processEntry: the order of tests over one message and the request lines, carried out through the
// entry operations (or held for confirmation when the request names someone else's address).
#include "incoming/classify/classifier.h"

#include "core/address.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/text.h"
#include "incoming/bounce/mail_system.h"
#include "incoming/classify/list_mail.h"
#include "incoming/classify/word_lists.h"
#include "incoming/confirm/confirmations.h"
#include "listdb/entry_operations.h"
#include "listdb/statistics.h"

#include <array>

namespace orv::incoming {

namespace {
// An empty part never matches, so an empty WebFormSubject or an empty failure phrase applies to no
// message. Any other part is searched for anywhere in text, ignoring case, through
// core::findNoCase.
bool contains(const std::string &text, const std::string &part) {
    return !part.empty() && core::findNoCase(text, part) != std::string::npos;
}

// True when word equals any entry under core::sameText; an empty list matches nothing. The request
// keyword lists Modifystr, Remstr and Addstr are tested through this.
bool inList(const std::string &word, const std::vector<std::string> &list) {
    for (const auto &entry : list)
        if (core::sameText(word, entry))
            return true;
    return false;
}

// Compares only the first prefix-length bytes, so "re: hello" starts with "RE:"; text shorter than
// the prefix never matches.
bool startsNoCase(const std::string &text, const char *prefix) {
    std::string p = prefix;
    return text.size() >= p.size() && core::sameText(std::string_view(text).substr(0, p.size()), p);
}

const char *kRemoteDelivery = "Remote Mail Delivery System";
// The phrases of line 0 that every message is tested for, made once.
const std::string kOutOfOffice = "Out of Office AutoReply";
const std::string kDelayed = "Delivery has been delayed";
const std::string kCouldNotSend = "Warning: could not send message";
// The empty line firstLine hands back when there are no lines at all, so callers can hold a
// reference without a check.
const std::string kNoLine;

const std::string &firstLine(const std::vector<std::string> &lines) {
    return lines.empty() ? kNoLine : lines[0];
}

char upperByte(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

// A value with no comma is checked whole, the empty value included. Otherwise every
// comma-separated part is checked, and the first group refused gives false.
bool namesAcceptableGroups(const std::string &groups) {
    if (groups.find(',') == std::string::npos)
        return listdb::mailGroupAcceptable(groups);
    for (const std::string &group : core::SplitToList(groups, ",", false, false))
        if (!listdb::mailGroupAcceptable(group))
            return false;
    return true;
}

// The default branch turns any value outside the enum into "not-handled" as well.
const char *outcomeName(Outcome o) {
    switch (o) {
    case Outcome::AutoReply:
        return "auto-reply";
    case Outcome::DeliveryWarning:
        return "delivery-warning";
    case Outcome::WebForm:
        return "web-form";
    case Outcome::Bounce:
        return "bounce";
    case Outcome::Change:
        return "change";
    case Outcome::Subscribe:
        return "subscribe";
    case Outcome::Unsubscribe:
        return "unsubscribe";
    case Outcome::ConfirmRequested:
        return "confirm-requested";
    case Outcome::Confirmed:
        return "confirmed";
    case Outcome::NotHandled:
    default:
        return "not-handled";
    }
}

// edtcategory is cleared and chkdoadd set to add, so nothing of an earlier message's request is
// carried into this one.
void prefillRequest(CurrentMessage &m, bool allowfromaddressasentry) {
    m.edtemail = allowfromaddressasentry ? m.edtsender : std::string();
    m.edtname = allowfromaddressasentry ? m.edtsendername : std::string();
    m.edtcategory.clear();
    m.chkdoadd = true;
}

// Moves the read message into the ListMessage base of the new CurrentMessage, then fills the
// request fields as a scan would.
CurrentMessage currentMessageOf(ListMessage read, const core::Settings &settings) {
    CurrentMessage m;
    static_cast<ListMessage &>(m) = std::move(read);
    prefillRequest(m, settings.allowfromaddressasentry);
    return m;
}

Classifier::Classifier(ClassifierServices services) : s_(services) {}

// Prefixes are removed in two passes, RE: first. Example: " Re: RE: Fwd: subscribe" becomes
// "subscribe"; in "Fwd: Re: x" only "Fwd:" goes, leaving "Re: x".
std::string Classifier::prepareSubject(const std::string &subject) {
    std::string s = core::trim(subject);
    // A subject is one line: a line break decoded from an encoded word parts words, as a blank does.
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    while (startsNoCase(s, "RE:"))
        s = core::trim(s.substr(3));
    while (startsNoCase(s, "FWD:"))
        s = core::trim(s.substr(4));
    return s;
}

std::vector<std::string> Classifier::prepareLines(const std::string &subject,
                                                  const std::vector<std::string> &body) {
    std::vector<std::string> lines;
    lines.reserve(body.size() + 1);
    if (!subject.empty())
        lines.push_back(prepareSubject(subject));
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

// Any first word of Auto-Submitted but "no" marks a reply: "auto-replied; x" gives "auto-replied",
// and with no separator the whole value is the word. A non-empty X-Autoreply or a Precedence of
// auto_reply also marks one.
bool Classifier::isAutomaticReply(const ListMessage &m) {
    std::string autoSubmitted = core::trim(m.autoSubmitted);
    if (!autoSubmitted.empty()) {
        // RFC 3834: the value's first word; comments and parameters may follow.
        size_t e = autoSubmitted.find_first_of(" \t;(");
        if (!core::sameText(autoSubmitted.substr(0, e), "no"))
            return true;
    }
    if (!core::trim(m.xAutoreply).empty())
        return true;
    return core::sameText(core::trim(m.precedence), "auto_reply");
}

// Off when failed mail is off or there are no phrases. Each phrase is tried at every position
// where its folded first byte occurs in the folded line, comparing byte by byte. Example:
// "Undeliverable" against "Mail undeliverable: x", folded to "MAIL UNDELIVERABLE: X": 'U' is found
// at 5, all 13 bytes match, so true.
bool Classifier::phraseApplies(const std::string &line0, const std::string &sender) const {
    if (!s_.settings.FailedMail || s_.settings.Failed.empty())
        return false;
    if (sender == kRemoteDelivery)
        return true;
    // Line 0 folded once for all the phrases (ASCII letters, as the single test folds them).
    const std::string upper = core::upperAscii(line0);
    for (const auto &phrase : s_.settings.Failed) {
        if (phrase.empty() || phrase.size() > upper.size())
            continue;
        const char first = upperByte(phrase[0]);
        for (size_t at = upper.find(first); at != std::string::npos && at + phrase.size() <= upper.size();
             at = upper.find(first, at + 1)) {
            size_t j = 1;
            while (j < phrase.size() && upperByte(phrase[j]) == upper[at + j])
                ++j;
            if (j == phrase.size())
                return true;
        }
    }
    return false;
}

// The finding is read at most once per message (processEntry resets finding_), and the reference
// stays valid until the next message.
const BounceFinding &Classifier::finding(const std::vector<std::string> &lines, const CurrentMessage &m) {
    if (!finding_) {
        BounceInput in;
        in.message = m.message.get();
        in.sender = m.edtsender;
        in.phraseApplies = phraseApplies(firstLine(lines), m.edtsender);
        // Most messages are settled without their lines: copied and collected only when read.
        if (s_.bounceReader || in.phraseApplies || !in.message || fromMailSystem(m)) {
            // When none of the tests above holds, the reader gets no lines and no collected
            // addresses.
            in.lines = lines;
            extractemailaddresses(lines, in.collected, s_.settings.Except);
        }
        // Because of the short-circuit above, fromMailSystem_ is set here only if the condition
        // reached fromMailSystem or an earlier rule asked it; otherwise it goes to the reader
        // unset.
        in.fromMailSystem = fromMailSystem_;
        const BounceContext &context = bounceContext();
        // A bounceReader given in the services takes the place of readBounce entirely.
        finding_ = s_.bounceReader ? s_.bounceReader(in, context) : readBounce(in, context);
    }
    return *finding_;
}

// The context is rebuilt on first use and whenever any of the four setting texts differs from the
// copy in ownSettings_. ownAddresses then holds AddressOnly of each non-empty one, in the order
// AddAddress, RemoveAddress, SMTPEmail, MailStore.User.
const BounceContext &Classifier::bounceContext() {
    const std::array<const std::string *, 4> own = {&s_.settings.AddAddress, &s_.settings.RemoveAddress,
                                                    &s_.settings.SMTPEmail, &s_.settings.MailStore.User};
    bool same = true;
    for (size_t i = 0; i < own.size(); ++i)
        same = same && ownSettings_[i] == *own[i];
    if (!same || !context_) {
        context_.emplace();
        // The bounce reader's last resort bounces only addresses the list sends to.
        context_->isListEntry = [ops = &s_.ops](const std::string &address) {
            return ops->LocateEmailAddress(address).has_value();
        };
        for (size_t i = 0; i < own.size(); ++i) {
            ownSettings_[i] = *own[i];
            if (!own[i]->empty())
                context_->ownAddresses.push_back(core::AddressOnly(*own[i]));
        }
    }
    return *context_;
}

// Cached per message; processEntry clears the cache before the rules run.
bool Classifier::fromMailSystem(const CurrentMessage &m) {
    if (!fromMailSystem_)
        fromMailSystem_ = bounce::isFromMailSystem(m.message.get(), m.edtsender);
    return *fromMailSystem_;
}

// Any value outside the enum is named "request".
const char *ruleName(Rule r) {
    switch (r) {
    case Rule::AutoReply:
        return "auto-reply";
    case Rule::DeliveryWarning:
        return "delivery-warning";
    case Rule::WebForm:
        return "web-form";
    case Rule::Bounce:
        return "bounce";
    case Rule::ListMail:
        return "list-mail";
    case Rule::Confirmation:
        return "confirmation";
    case Rule::Request:
    default:
        return "request";
    }
}

// Each verdict indexes kVerdicts by its value: NotReached (0) is skipped, then Off "off", No "no",
// Decided "yes", Failed "error". The index i is the Rule, as processEntry stores them. Example:
// {Off, No, Off, Decided, NotReached, ...} gives
// "auto-reply=off,delivery-warning=no,web-form=off,bounce=yes".
std::string Classification::explanation() const {
    static const char *const kVerdicts[] = {"", "off", "no", "yes", "error"};
    std::string out;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        if (verdicts[i] == Verdict::NotReached)
            continue;
        if (!out.empty())
            out += ',';
        out += ruleName(static_cast<Rule>(i));
        out += '=';
        out += kVerdicts[static_cast<int>(verdicts[i])];
    }
    return out;
}

// The order in which the rules are tried. Mail from a list or a list manager is never a request of
// its sender, but its bounces and automatic replies are still read as such.
const std::array<Classifier::RuleRow, kRuleCount> Classifier::kRules = {{
    {Rule::AutoReply, &Classifier::autoReplyRule, false},
    {Rule::DeliveryWarning, &Classifier::deliveryWarningRule, false},
    {Rule::WebForm, &Classifier::webFormRule, false},
    {Rule::Bounce, &Classifier::bounceRule, false},
    {Rule::ListMail, &Classifier::listMailRule, false},
    {Rule::Confirmation, &Classifier::confirmationRule, true},
    {Rule::Request, &Classifier::requestRule, true},
}};

// The per-message caches are cleared first so one Classifier serves message after message;
// context_ and recipient_ are kept across messages. The lines are built once and shared by all
// rules through Work. The first Decided ends the loop, and later rules keep NotReached.
Classification Classifier::processEntry(CurrentMessage &m) {
    finding_.reset();
    fromMailSystem_.reset();
    listMail_.reset();
    Classification result;
    const std::vector<std::string> lines = prepareLines(m.edtsubject, m.Memo1);
    Work w{m, lines, result};
    for (const RuleRow &row : kRules) {
        Verdict &verdict = result.verdicts[static_cast<std::size_t>(row.rule)];
        // For the confirmation and request rules an exception leaves processEntry without a
        // Classification.
        if (row.errorsReachCaller) {
            verdict = (this->*row.test)(w);
        } else {
            try {
                verdict = (this->*row.test)(w);
            } catch (const std::exception &e) {
                // The rule is left out and the next one tried; what it had decided is undone.
                s_.logs.debug("ProcessEntry", std::string(ruleName(row.rule)) + " rule failed: " + e.what());
                // The reset throws away anything the failed rule had written into result; verdicts
                // of earlier rules stay.
                result.handled = false;
                result.outcome = Outcome::NotHandled;
                result.addresses.clear();
                result.rule.clear();
                verdict = Verdict::Failed;
            }
        }
        if (verdict == Verdict::Decided)
            break;
    }
    return result;
}

Verdict Classifier::autoReplyRule(Work &w) {
    if (!s_.settings.RemoveOutofOffice)
        return Verdict::Off;
    // Mail systems mark their failure notices auto-replied too: those are left to the bounce rule.
    if (!contains(firstLine(w.lines), kOutOfOffice) &&
        !(isAutomaticReply(w.m) && !bounce::isDeliveryNotice(w.m.message.get(), fromMailSystem(w.m))))
        return Verdict::No;
    w.result.handled = true;
    w.result.outcome = Outcome::AutoReply;
    return Verdict::Decided;
}

Verdict Classifier::deliveryWarningRule(Work &w) {
    if (!s_.settings.DeleteDeliveryWarnings)
        return Verdict::Off;
    const std::string &line0 = firstLine(w.lines);
    if (!contains(line0, kDelayed) && !contains(line0, kCouldNotSend) &&
        !(s_.settings.SmartBounces && finding(w.lines, w.m).kind == BounceKind::Delayed))
        return Verdict::No;
    w.result.handled = true;
    w.result.outcome = Outcome::DeliveryWarning;
    // finding_ is checked because a phrase match decides without the finding having been read;
    // only a Delayed finding gives its rule.
    if (finding_ && finding_->kind == BounceKind::Delayed)
        w.result.rule = finding_->rule;
    return Verdict::Decided;
}

Verdict Classifier::webFormRule(Work &w) {
    const core::Settings &set = s_.settings;
    if (!set.ProcessWebForms)
        return Verdict::Off;
    // A form mailer writes to the list folder itself; a newsletter that quotes the subject is no form.
    if (!contains(firstLine(w.lines), set.WebFormSubject) || listMail(w.m))
        return Verdict::No;
    // The form's result is the message's, whatever it is.
    w.result.handled = ProcessForm(w.lines, w.m, w.result);
    if (!w.result.handled)
        w.result.outcome = Outcome::NotHandled;
    return Verdict::Decided;
}

// With FailedMail on, bounceTest picks plain phrase matching or the bounce reader by SmartBounces.
Verdict Classifier::bounceRule(Work &w) {
    if (!s_.settings.FailedMail)
        return Verdict::Off;
    return bounceTest(w.lines, w.m, w.result) ? Verdict::Decided : Verdict::No;
}

// Runs after the bounce rule, so a list's bounces and automatic replies are handled before its
// mail is passed over.
Verdict Classifier::listMailRule(Work &w) {
    // Sent to many by a list or its manager (RFC 2369, RFC 2919): not a request of its sender.
    return listMail(w.m) ? Verdict::Decided : Verdict::No;
}

// Cached per message, like fromMailSystem.
bool Classifier::listMail(const CurrentMessage &m) {
    if (!listMail_)
        listMail_ = isListMail(m);
    return *listMail_;
}

// Four cases. A Failed finding bounces every recipient and adds one statistics record per message:
// two recipients give two processbounce calls, one StatBounce and outcome Bounce. A true return
// with handled still false makes the bounce rule decide with outcome NotHandled, so no later rule
// reads the message. False passes it on.
bool Classifier::bounceTest(const std::vector<std::string> &lines, CurrentMessage &m,
                            Classification &result) {
    if (!s_.settings.SmartBounces)
        return plainBounce(lines, m, result);
    const BounceFinding &f = finding(lines, m);
    if (f.kind == BounceKind::Failed) {
        s_.logs.debug("ProcessEntry", "Process Bounce");
        for (const auto &address : f.recipients)
            s_.ops.processbounce(address, m.edtdate);
        s_.stats.AddStatRecord(listdb::StatBounce, m.edtdate);
    } else if (f.kind == BounceKind::Complaint) {
        // A complaint the operator does not want acted on, or one that names nobody, stays for him
        // to read; it is not taken for a request either.
        if (!s_.settings.RemoveComplainers || f.recipients.empty()) {
            result.rule = f.rule;
            return true;
        }
        // A complaint is taken as a removal from every group, without an acknowledgement.
        for (const auto &address : f.recipients)
            s_.ops.insertentry({.Add = false,
                                .Email = address,
                                .CountStats = true,
                                .Acknowledge = false,
                                .DateText = m.edtdate,
                                .Comments = "Change enacted by a complaint about mail to " + address,
                                .Group = "all"});
    } else if (f.kind == BounceKind::Delayed ||
               bounce::isDeliveryNotice(m.message.get(), fromMailSystem(m))) {
        // A delivery notice that fails nobody (a warning kept by the operator, a report of
        // success) stays for him to read: a mail system's notice is never a list request.
        result.rule = f.rule;
        return true;
    } else {
        return false;
    }
    result.handled = true;
    // Only a Failed finding and an acted-on complaint reach here, and a complaint is reported as
    // Unsubscribe.
    result.outcome = f.kind == BounceKind::Failed ? Outcome::Bounce : Outcome::Unsubscribe;
    result.addresses = f.recipients;
    result.rule = f.rule;
    return true;
}

bool Classifier::plainBounce(const std::vector<std::string> &lines, CurrentMessage &m,
                             Classification &result) {
    const std::string &line0 = firstLine(lines);
    for (const auto &phrase : s_.settings.Failed) {
        try {
            if (!(m.edtsender == kRemoteDelivery || contains(line0, phrase)))
                continue;
            std::vector<std::string> found;
            extractemailaddresses(lines, found, s_.settings.Except);
            s_.logs.debug("ProcessEntry", "Process Bounce");
            for (const auto &address : found)
                s_.ops.processbounce(address, m.edtdate);
            s_.stats.AddStatRecord(listdb::StatBounce, m.edtdate);
            result.handled = true;
            result.outcome = Outcome::Bounce;
            result.addresses = found;
            result.rule = "phrase";
            return true;
        } catch (const std::exception &) {
            // This phrase is abandoned; the next one may still apply.
            core::debugCaught("ProcessEntry", &s_.logs);
        }
    }
    return false;
}

// Off without a confirmation store. Only a token that take reports Found for this sender is
// carried out; the stored request kind chooses between an address change and an add or remove.
Verdict Classifier::confirmationRule(Work &w) {
    if (!s_.confirmations)
        return Verdict::Off;
    CurrentMessage &m = w.m;
    Classification &result = w.result;
    // An automatic reply quoting the confirmation's subject (a vacation notice) never confirms,
    // whatever RemoveOutofOffice says: only a person answering may carry the request out.
    if (isAutomaticReply(m) || contains(firstLine(w.lines), kOutOfOffice))
        return Verdict::No;
    std::string token = Confirmations::findToken(w.lines);
    if (token.empty())
        return Verdict::No;
    // A token used already, or expired, confirms nothing: the reply stays for the operator (the
    // change log names it), and is not read as a request either.
    PendingRequest r;
    if (s_.confirmations->take(token, m.edtsender, r) != Confirmations::Lookup::Found)
        return Verdict::Decided;
    result.handled = true;
    result.outcome = Outcome::Confirmed;
    if (r.kind == PendingKind::Change) {
        // The stored change is carried out with both flags false, as requestRule does for an
        // unconfirmed change.
        s_.ops.ChangeEmailAddress(r.email, r.newEmail, false, false);
        result.addresses = {r.email, r.newEmail};
        return Verdict::Decided;
    }
    bool add = r.kind == PendingKind::Add;
    s_.logs.debug("ProcessEntry", add ? "AddRecord" : "RemoveRecord");
    auto outcomes = s_.ops.insertentry({.Add = add,
                                        .Email = r.email,
                                        .CountStats = true,
                                        .Acknowledge = true,
                                        .DateText = r.dateText,
                                        .Comments = r.comments,
                                        .Fields = r.fields,
                                        .FullName = r.fullName,
                                        .Group = r.group,
                                        .FromMail = true});
    // Reports the first outcome's address, or the stored address reduced by AddressOnly when
    // insertentry gave no outcomes.
    result.addresses = {outcomes.empty() ? core::AddressOnly(r.email) : outcomes.front().address};
    return Verdict::Decided;
}

Verdict Classifier::requestRule(Work &w) {
    CurrentMessage &m = w.m;
    Classification &result = w.result;
    size_t count = s_.settings.OnlyScanSubject ? 1 : 4;
    for (size_t i = 0; i < w.lines.size() && i < count; ++i) {
        std::string oldAddress, newAddress;
        LineRequest r = ParseRequestLine(w.lines[i], m, oldAddress, newAddress);
        if (r == LineRequest::Rejected)
            continue;
        if (r == LineRequest::Change) {
            // A change is held for confirmation when the store says the old address needs it for
            // this sender; a request the store refuses is left NotHandled.
            if (s_.confirmations && s_.confirmations->needed(oldAddress, m.edtsender, false)) {
                PendingRequest p;
                p.kind = PendingKind::Change;
                p.email = oldAddress;
                p.newEmail = newAddress;
                p.dateText = m.edtdate;
                result.handled = s_.confirmations->request(p);
                result.outcome = result.handled ? Outcome::ConfirmRequested : Outcome::NotHandled;
                if (result.handled)
                    result.addresses = {core::AddressOnly(oldAddress)};
                return Verdict::Decided;
            }
            s_.ops.ChangeEmailAddress(oldAddress, newAddress, false, false);
            result.handled = true;
            result.outcome = Outcome::Change;
            result.addresses = {oldAddress, newAddress};
            return Verdict::Decided;
        }
        // An accepted line that named no address, when the prefill left edtemail empty, decides
        // with the message not handled.
        if (m.edtemail.empty())
            return Verdict::Decided; // a request without an address: not handled
        const std::string comments = "Change enacted by e-mail sent by " + m.edtsender;
        // A group the message may not name is refused at once (to the error list): nobody is asked
        // to confirm it.
        if (s_.confirmations && s_.confirmations->needed(m.edtemail, m.edtsender, false) &&
            namesAcceptableGroups(m.edtcategory)) {
            PendingRequest p;
            p.kind = m.chkdoadd ? PendingKind::Add : PendingKind::Remove;
            p.email = m.edtemail;
            p.fullName = m.edtname;
            p.group = m.edtcategory;
            p.comments = comments;
            p.dateText = m.edtdate;
            result.handled = s_.confirmations->request(p);
            result.outcome = result.handled ? Outcome::ConfirmRequested : Outcome::NotHandled;
            if (result.handled)
                result.addresses = {core::AddressOnly(m.edtemail)};
            return Verdict::Decided;
        }
        // Reached without a store, when no confirmation is needed, or when a named group is
        // refused.
        s_.logs.debug("ProcessEntry", m.chkdoadd ? "AddRecord" : "RemoveRecord");
        auto outcomes = s_.ops.insertentry({.Add = m.chkdoadd,
                                            .Email = m.edtemail,
                                            .CountStats = true,
                                            .Acknowledge = true,
                                            .DateText = m.edtdate,
                                            .Comments = comments,
                                            .FullName = m.edtname,
                                            .Group = m.edtcategory,
                                            .FromMail = true});
        result.handled = true;
        result.outcome = m.chkdoadd ? Outcome::Subscribe : Outcome::Unsubscribe;
        result.addresses = {outcomes.empty() ? core::AddressOnly(m.edtemail) : outcomes.front().address};
        return Verdict::Decided;
    }
    return Verdict::No;
}

// Example with "subscribe" in Addstr: "subscribe A news", A address-like, sets chkdoadd, moves A
// into edtemail, clears edtname, and leaves "news" as edtcategory.
LineRequest Classifier::ParseRequestLine(const std::string &line, CurrentMessage &m, std::string &changeOld,
                                         std::string &changeNew) {
    const core::Settings &set = s_.settings;
    std::vector<std::string> words = LyrStrToStringlist(line, " ", true, true, true);
    // The address of the message's first recipient, asked for each of its request lines.
    if (!recipient_ || recipient_->first != m.edtFirstRecipient)
        recipient_.emplace(m.edtFirstRecipient, core::AddressOnly(m.edtFirstRecipient));
    const std::string &recipient = recipient_->second;
    const bool toAdd = !recipient.empty() && core::sameText(recipient, set.AddAddress);
    const bool toRemove = !recipient.empty() && core::sameText(recipient, set.RemoveAddress);
    // An empty line sent to the add or remove address counts as a bare SUBSCRIBE or UNSUBSCRIBE;
    // anywhere else it is rejected.
    if (words.empty()) {
        if (toAdd)
            words = {"SUBSCRIBE"};
        else if (toRemove)
            words = {"UNSUBSCRIBE"};
        else
            return LineRequest::Rejected;
    }
    // Copied, because words is edited below.
    const std::string w = words[0];
    // For mail to the add or remove address without a keyword: every word that is neither
    // address-like nor a supported group is dropped, the first word included, so a line of prose
    // yields no address and no group.
    auto keepAddressesAndGroups = [&] {
        std::vector<std::string> kept;
        for (const auto &word : words)
            if (core::LooksLikeAddress(word) || s_.ops.groups().SupportedGroup(word))
                kept.push_back(word);
        words = std::move(kept);
    };
    // A change needs its keyword followed by two address-like words; otherwise the line falls
    // through to the remove, add and recipient tests.
    if (inList(w, set.Modifystr) && words.size() >= 3 && core::LooksLikeAddress(words[1]) &&
        core::LooksLikeAddress(words[2])) {
        changeOld = words[1];
        changeNew = words[2];
        return LineRequest::Change;
    } else if (inList(w, set.Remstr)) {
        m.chkdoadd = false;
        words.erase(words.begin());
    } else if (inList(w, set.Addstr)) {
        m.chkdoadd = true;
        words.erase(words.begin());
    } else if (toAdd) {
        m.chkdoadd = true;
        keepAddressesAndGroups();
    } else if (toRemove) {
        m.chkdoadd = false;
        keepAddressesAndGroups();
    } else {
        return LineRequest::Rejected;
    }
    // Only the first address-like word becomes the address; when there is none, edtemail and
    // edtname keep the prefill.
    for (auto it = words.begin(); it != words.end(); ++it)
        if (core::LooksLikeAddress(*it)) {
            m.edtemail = *it;
            m.edtname.clear();
            words.erase(it);
            break;
        }
    // Whatever word is left first becomes the one group; with none left, the category is empty.
    m.edtcategory = words.empty() ? std::string() : words.front();
    return LineRequest::Request;
}

} // namespace orv::incoming
