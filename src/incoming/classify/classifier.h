// The classifier of list mail: a table of rules tried in order (automatic replies, delivery
// warnings, web forms, bounces, mail from lists, confirmations, requests), requests carried out
// through the entry operations; the answer is whether the message was handled, with the outcome,
// the addresses acted on and each rule's verdict.
#pragma once

#include "incoming/bounce/bounce_reader.h"
#include "incoming/reader/message_reader.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::core {
class Settings;
class Logs;
} // namespace orv::core
namespace orv::listdb {
class EntryOperations;
class Statistics;
} // namespace orv::listdb

namespace orv::incoming {

class Confirmations;

// The scan window's current message: the message as read and the request fields the classifier fills.
struct CurrentMessage : ListMessage {
    std::string edtemail, edtname, edtcategory;
    bool chkdoadd = true;
};

// The scan's prefill: the request acts on the sender (with the sender's name) when
// allowfromaddressasentry is on, else on no address until a line names one.
void prefillRequest(CurrentMessage &m, bool allowfromaddressasentry);

// A message read and prefilled the way a scan does it.
CurrentMessage currentMessageOf(ListMessage read, const core::Settings &settings);

enum class Outcome {
    AutoReply,
    DeliveryWarning,
    WebForm,
    Bounce,
    Change,
    Subscribe,
    Unsubscribe,
    ConfirmRequested,
    Confirmed,
    NotHandled
};
// "auto-reply", "delivery-warning", ... as the command line prints them.
const char *outcomeName(Outcome outcome);

// The rules of classification in the order they are tried; the first that decides ends it.
enum class Rule { AutoReply, DeliveryWarning, WebForm, Bounce, ListMail, Confirmation, Request };
inline constexpr std::size_t kRuleCount = 7;
// "auto-reply", "delivery-warning", "web-form", "bounce", "list-mail", "confirmation", "request".
const char *ruleName(Rule rule);

// How one rule went: not reached (an earlier rule decided), turned off by its setting, did not
// apply, decided the outcome, or failed (the next rule is tried).
enum class Verdict : unsigned char { NotReached, Off, No, Decided, Failed };

struct Classification {
    bool handled = false;
    Outcome outcome = Outcome::NotHandled;
    std::vector<std::string> addresses;            // acted on, in order
    std::string rule;                              // the bounce reader's finding rule, when it read one
    std::array<Verdict, kRuleCount> verdicts = {}; // by Rule

    // The rules reached, in order, with their verdicts: "auto-reply=off,delivery-warning=no,...,
    // bounce=yes" (error for a rule that failed).
    std::string explanation() const;
};

// What classification works with.
struct ClassifierServices {
    core::Settings &settings;
    core::Logs &logs;
    listdb::EntryOperations &ops;
    listdb::Statistics &stats;
    Confirmations *confirmations = nullptr; // null: every request is carried out at once
    // The reader of delivery reports used when SmartBounces is on; empty: readBounce.
    std::function<BounceFinding(const BounceInput &, const BounceContext &)> bounceReader;
};

// Whether each group of a comma-separated list is one a message may name (listdb::mailGroupAcceptable).
bool namesAcceptableGroups(const std::string &groups);

// The request a line holds (ParseRequestLine).
enum class LineRequest { Rejected, Request, Change };

class Classifier {
public:
    explicit Classifier(ClassifierServices services);

    // Classifies and handles one message.
    Classification processEntry(CurrentMessage &m);

    // Line 0 (the prepared subject, when there is one) followed by the body lines.
    static std::vector<std::string> prepareLines(const std::string &subject,
                                                 const std::vector<std::string> &body);
    // The subject without its leading "RE:" and then "FWD:" prefixes, trimmed.
    static std::string prepareSubject(const std::string &subject);

    // One line of a request: fills chkdoadd, edtemail, edtname and edtcategory of an accepted request,
    // or the two addresses of a change.
    LineRequest ParseRequestLine(const std::string &line, CurrentMessage &m, std::string &changeOld,
                                 std::string &changeNew);

    // A web-form submission (lines: the prepared subject and the body); true when the form gave an
    // address. Fills the outcome of the request it made.
    bool ProcessForm(const std::vector<std::string> &lines, CurrentMessage &m, Classification &result);

    // Whether the headers mark the message as an automatic reply (RFC 3834 and the common forms).
    static bool isAutomaticReply(const ListMessage &m);

private:
    // One message on its way through the rules.
    struct Work {
        CurrentMessage &m;
        const std::vector<std::string> &lines; // line 0 and the body
        Classification &result;
    };
    // A row of the rule table: the rule, its test, and whether its errors reach the caller (a
    // request's errors in the entry operations do) or are recorded and the next rule is tried.
    struct RuleRow {
        Rule rule;
        Verdict (Classifier::*test)(Work &);
        bool errorsReachCaller;
    };
    static const std::array<RuleRow, kRuleCount> kRules;

    Verdict autoReplyRule(Work &w);
    Verdict deliveryWarningRule(Work &w);
    Verdict webFormRule(Work &w);
    Verdict bounceRule(Work &w);
    Verdict listMailRule(Work &w);
    Verdict confirmationRule(Work &w);
    Verdict requestRule(Work &w);

    bool bounceTest(const std::vector<std::string> &lines, CurrentMessage &m, Classification &result);
    bool plainBounce(const std::vector<std::string> &lines, CurrentMessage &m, Classification &result);
    const BounceFinding &finding(const std::vector<std::string> &lines, const CurrentMessage &m);
    bool phraseApplies(const std::string &line0, const std::string &sender) const;

    // isFromMailSystem of the message, which several tests ask.
    bool fromMailSystem(const CurrentMessage &m);
    // isListMail of the message (the web-form and list-mail rules ask).
    bool listMail(const CurrentMessage &m);
    // The list's own addresses for the bounce reader, made again only when their settings change.
    const BounceContext &bounceContext();

    ClassifierServices s_;
    std::optional<BounceFinding> finding_; // read once per message, when first needed
    std::optional<bool> fromMailSystem_;   // the same
    std::optional<bool> listMail_;         // the same
    std::optional<BounceContext> context_;
    std::array<std::string, 4> ownSettings_;                       // the settings context_ was made from
    std::optional<std::pair<std::string, std::string>> recipient_; // edtFirstRecipient, its address
};

} // namespace orv::incoming
