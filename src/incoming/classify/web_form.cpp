// ProcessForm: a web site's form submission read tag by tag into one subscribe or unsubscribe.
#include "core/address.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/text.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "listdb/entry_operations.h"

#include <array>
#include <stdexcept>

namespace orv::incoming {

// Turns the body of a web form submission into one add or remove. Each line after the first is
// searched, ignoring letter case, for the tags configured in WebForms, and the trimmed text after
// a tag fills that tag's row: 0 the action, 1 the address, 2 the group, 3 the full name, 4 to 11
// the address fields. When confirmation is needed, the request is parked and its token mailed;
// otherwise the entry is written at once through the list operations. Any exception is logged, and
// the message still counts as handled once an address was read.
bool Classifier::ProcessForm(const std::vector<std::string> &lines, CurrentMessage &m,
                             Classification &result) {
    std::array<std::string, 12> value;
    bool gotAddress = false;
    try {
        if (lines.size() < 2)
            throw std::runtime_error("Web Submission Message contains no body");
        const std::vector<std::string> &tags = s_.settings.WebForms;
        // A tag found on a later line overwrites the value from an earlier one; a row whose tag is
        // empty is skipped.
        for (size_t i = 1; i < lines.size(); ++i) {
            for (size_t row = 0; row < value.size() && row < tags.size(); ++row) {
                if (tags[row].empty())
                    continue;
                const size_t at = core::findNoCase(lines[i], tags[row]);
                if (at != std::string::npos)
                    value[row] = core::trim(lines[i].substr(at + tags[row].size()));
            }
        }
        const std::string &address = value[1];
        if (address.empty())
            throw std::runtime_error("No E-mail address was found");
        gotAddress = true;
        const std::string action = core::upperAscii(value[0]);
        // Only a removal is spelled out: "Unsubscribe" upper-cased contains "UN" and so removes,
        // while an empty action or "Subscribe" adds.
        const bool add = action.empty() ||
                         (action.find("REMO") == std::string::npos && action.find("UN") == std::string::npos);
        const core::TORVAddress fields{value[4], value[5], value[6],  value[7],
                                       value[8], value[9], value[10], value[11]};
        const std::string comments = "Change enacted by web form sent by " + address;
        // A web form's address is never taken as its sender's, so with ConfirmRequests at 1 or
        // more this branch runs whenever the group check passes.
        if (s_.confirmations && s_.confirmations->needed(address, m.edtsender, true) &&
            namesAcceptableGroups(value[2])) {
            PendingRequest p;
            p.kind = add ? PendingKind::Add : PendingKind::Remove;
            p.email = address;
            p.fullName = value[3];
            p.group = value[2];
            p.comments = comments;
            p.dateText = m.edtdate;
            p.fields = fields;
            bool asked = s_.confirmations->request(p);
            result.outcome = asked ? Outcome::ConfirmRequested : Outcome::NotHandled;
            if (asked)
                result.addresses = {core::AddressOnly(address)};
            return asked;
        }
        result.outcome = Outcome::WebForm;
        result.addresses = {core::AddressOnly(address)};
        auto outcomes = s_.ops.insertentry({.Add = add,
                                            .Email = address,
                                            .CountStats = true,
                                            .Acknowledge = true,
                                            .DateText = m.edtdate,
                                            .Comments = comments,
                                            .Fields = fields,
                                            .FullName = value[3],
                                            .Group = value[2],
                                            .FromMail = true});
        // The reported address becomes the one the operations return for their first entry, when
        // they return any.
        if (!outcomes.empty())
            result.addresses = {outcomes.front().address};
        return true;
    } catch (const std::exception &e) {
        s_.logs.AddToLog(std::string("Processing Form Message Error:") + e.what());
        if (gotAddress && result.outcome == Outcome::NotHandled)
            result.outcome = Outcome::WebForm;
        return gotAddress;
    }
}

} // namespace orv::incoming
