// Reading a notice by the format rules: finding a rule's marker, bounding its section, and taking the
// recipients in the rule's form.
#include "incoming/bounce/format_rules.h"

#include "incoming/bounce/bounce_text.h"

#include <algorithm>

namespace orv::incoming::bounce {

namespace {
// Lower case. A line holding any of these phrases opens the returned copy of the message.
// readByFormatRules stops reading rules at that line, and the fallback stops treating later lines
// as notice text.
constexpr std::string_view returnedMarkers[] = {"below this line is a copy of the message",
                                                "this is a copy of the message",
                                                "below is a copy of the original message",
                                                "original message follows",
                                                "unsent message follows",
                                                "original message headers",
                                                "-----original message-----",
                                                "----- original message -----",
                                                "enclosed are the original headers",
                                                "message headers follow",
                                                "------- returned message",
                                                "the header of the original message is following"};

// Substring test on an already lowered line, so "---- Original message follows ----" matches
// through "original message follows".
bool returnedMarker(std::string_view lowered) {
    for (std::string_view marker : returnedMarkers)
        if (lowered.find(marker) != std::string_view::npos)
            return true;
    return false;
}

// `lowered` is a line in lower case, the markers are; `where` receives the end of the marker found.
bool containsAny(std::string_view lowered, const std::vector<std::string> &markers, size_t *where = nullptr) {
    for (const std::string &marker : markers) {
        size_t at = lowered.find(marker);
        if (at != std::string_view::npos) {
            if (where)
                *where = at + marker.size();
            return true;
        }
    }
    return false;
}

// "<address>: ...", "<address> (expanded from <alias>): ..."
std::string angleColon(std::string_view line) {
    // A second '<' marks a transcript echo such as "<<< 550 ...", not a recipient line.
    if (line.size() < 4 || line[0] != '<' || line[1] == '<')
        return {};
    size_t close = line.find('>');
    if (close == std::string_view::npos)
        return {};
    std::string_view address = line.substr(1, close - 1);
    std::string_view after = line.substr(close + 1);
    if (startsWithNoCase(trimmed(after), ":") && !startsWithNoCase(after, "  "))
        after = trimmed(after); // "<address> : reason", as French notices space it
    if (!(startsWithNoCase(after, ":") || startsWithNoCase(after, " (expanded from")))
        return {};
    return bareAddress(address);
}

// "address: reason"
std::string addressColon(std::string_view line) {
    line = trimmed(line);
    size_t colon = line.find(':');
    // Everything before the first colon goes to bareAddress. Text such as "Reason: ..." therefore
    // yields whatever bareAddress makes of "Reason".
    return colon == std::string_view::npos ? std::string() : bareAddress(line.substr(0, colon));
}

// "address", "<address>", "Name<mailto:address>", "address<mailto:address>"
std::string addressLine(std::string_view line) {
    line = trimmed(line);
    // The search runs on a lowered copy and its offset is used on `line`; 8 skips the eight
    // characters of "<mailto:".
    size_t mailto = lowerAscii(line).find("<mailto:");
    if (mailto != std::string::npos)
        return firstAddressIn(line.substr(mailto + 8));
    return bareAddress(line);
}

// "address", "<address>", "address:"
std::string addressAlone(std::string_view line) {
    line = trimmed(line);
    if (!line.empty() && line.back() == ':')
        line = trimmed(line.substr(0, line.size() - 1));
    return bareAddress(line);
}

// "Label: address" or "Label address" for one of the labels (lower case), the address the last
// thing after the label's last colon: "Delivery failed 3 attempts: user@example.org".
std::string labelledAddress(std::string_view line, const std::vector<std::string> &labels, size_t &which) {
    line = trimmed(line);
    // Labels are tried in their order. The first label that begins the line and is followed by an
    // address sets `which` to that label's index. A label that matches but gives no address lets
    // later labels try.
    for (size_t k = 0; k < labels.size(); ++k) {
        if (!startsWithNoCase(line, labels[k]))
            continue;
        std::string_view rest = line.substr(labels[k].size());
        size_t colon = rest.rfind(':');
        if (colon != std::string_view::npos)
            rest = rest.substr(colon + 1);
        std::string address = bareAddress(rest);
        if (!address.empty()) {
            which = k;
            return address;
        }
    }
    return {};
}

// The one address of the first "To:" line from `from` on (the returned message's headers as quoted).
std::string returnedTo(const std::vector<std::string> &notice, size_t from) {
    // This search is not bounded by the returned-message cut in readByFormatRules, so it reaches
    // into the quoted headers. It stops at the first "To:" line: none or several addresses there
    // give an empty result, and no later line is tried.
    for (size_t i = from; i < notice.size(); ++i) {
        std::string_view line = trimmed(notice[i]);
        if (!startsWithNoCase(line, "To:"))
            continue;
        auto addresses = addressesIn(line.substr(3));
        return addresses.size() == 1 ? addresses.front() : std::string();
    }
    return {};
}

// "550 5.1.1 <address>... User unknown", also as echoed after "<<< "
std::string transcriptLine(std::string_view line) {
    line = trimmed(line);
    if (startsWithNoCase(line, "<<<"))
        line = trimmed(line.substr(3));
    // Only 5xx replies count; 4xx transcript lines are temporary and yield nothing.
    if (line.size() < 5 || line[0] != '5' || !isdigit(static_cast<unsigned char>(line[1])) ||
        !isdigit(static_cast<unsigned char>(line[2])) || (line[3] != ' ' && line[3] != '-'))
        return {};
    size_t dots = line.find("...");
    if (dots == std::string_view::npos)
        return {};
    return firstAddressIn(line.substr(4, dots - 4));
}

// `text` views the notice's own strings, so a section is valid only while the notice vector lives.
struct SectionLine {
    std::string_view text;
    size_t indent;
};

// Each block of the section (blocks separated by blank lines, empty texts in `lines`) gives the
// address of its preferred label: "Original address:" before "Recipient address:".
void labelled(const std::vector<SectionLine> &lines, const std::vector<std::string> &labels,
              AddressSet &found) {
    // A lower label index is preferred. In a block with "Recipient address: a@x" (index 1) and
    // then "Original address: b@x" (index 0), b@x is taken.
    std::string best;
    size_t bestLabel = SIZE_MAX;
    auto closeBlock = [&] {
        if (!best.empty())
            found.add(best);
        best.clear();
        bestLabel = SIZE_MAX;
    };
    for (const auto &line : lines) {
        if (line.text.empty()) {
            closeBlock();
            continue;
        }
        size_t which = SIZE_MAX;
        std::string address = labelledAddress(line.text, labels, which);
        if (!address.empty() && which < bestLabel) {
            best = std::move(address);
            bestLabel = which;
        }
    }
    closeBlock();
}

// The section's least indented lines that name an address give the recipients; deeper lines are
// the reasons, which often repeat the address or name an alias.
void leastIndented(const std::vector<SectionLine> &lines, AddressSet &found) {
    size_t least = SIZE_MAX;
    for (const auto &line : lines)
        if (line.text.find('@') != std::string_view::npos && !firstAddressIn(line.text).empty())
            least = std::min(least, line.indent);
    for (const auto &line : lines)
        if (line.indent == least) {
            std::string address = firstAddressIn(line.text);
            if (!address.empty())
                found.add(address);
        }
}

// The default covers the forms applyRule handles before reaching here: LeastIndented, Labelled,
// MarkerOnly and ReturnedTo.
std::string oneLine(Form form, std::string_view line) {
    switch (form) {
    case Form::AngleColon:
        return angleColon(line);
    case Form::AddressColon:
        return addressColon(line);
    case Form::AddressLine:
        return addressLine(line);
    case Form::Transcript:
        return transcriptLine(line);
    case Form::SameLine:
        return firstAddressIn(line);
    case Form::AddressAlone:
        return addressAlone(line);
    default:
        return {};
    }
}

// Reads every section the rule's marker opens; true when the marker was met at all.
bool applyRule(const FormatRule &rule, const std::vector<std::string> &notice,
               const std::vector<std::string> &lowered, size_t end, AddressSet &found) {
    bool met = false;
    size_t i = 0;
    while (i < end) {
        size_t after = 0;
        if (!containsAny(lowered[i], rule.markers, &after)) {
            ++i;
            continue;
        }
        met = true;
        // MarkerOnly stops at the first marker and adds no address; the caller judges it by `met`
        // alone.
        if (rule.form == Form::MarkerOnly)
            return true;
        if (rule.form == Form::SameLine) {
            std::string address = firstAddressIn(notice[i]);
            // a notice reduced from HTML may carry the address alone on the next line
            size_t next = i + 1;
            // Blank lines after a marker line without an address are skipped; only the first
            // non-blank line is then tried.
            while (address.empty() && next < end && trimmed(notice[next]).empty())
                ++next;
            if (address.empty() && next < end)
                address = addressAlone(notice[next]);
            if (!address.empty())
                found.add(address);
            // SameLine consumes only the marker line, so each later marker line can add one more
            // address.
            ++i;
            continue;
        }
        if (rule.form == Form::ReturnedTo) {
            std::string address = returnedTo(notice, i + 1);
            if (!address.empty())
                found.add(address);
            // ReturnedTo reads only after the first marker, even if the marker appears again.
            return true;
        }
        std::vector<SectionLine> section;
        // The marker line's remainder enters the section at indent 0. When it holds an address,
        // LeastIndented keeps that address and drops every indented line below it.
        std::string_view rest = std::string_view(notice[i]).substr(std::min(after, notice[i].size()));
        if (rule.form == Form::Labelled)
            section.push_back({trimmed(notice[i]), 0}); // the marker may be the label itself
        else if (!trimmed(rest).empty())
            section.push_back({trimmed(rest), 0});
        bool named = false;
        size_t j = i + 1;
        // A section ends at an end phrase, at another marker of the same rule, or at `end`. A
        // blank line ends it only for endsAtBlank rules and only once an '@' line was seen, so
        // blanks between heading and list are passed over.
        for (; j < end; ++j) {
            std::string_view line = notice[j];
            if (containsAny(lowered[j], rule.ends) || containsAny(lowered[j], rule.markers))
                break;
            if (trimmed(line).empty()) {
                if (rule.endsAtBlank && named)
                    break;
                if (rule.form == Form::Labelled)
                    section.push_back({std::string_view(), 0});
                continue;
            }
            if (line.find('@') != std::string_view::npos)
                named = true;
            section.push_back({line, indentation(line)});
        }
        if (rule.form == Form::LeastIndented) {
            leastIndented(section, found);
        } else if (rule.form == Form::Labelled) {
            labelled(section, rule.labels, found);
        } else {
            for (const auto &line : section) {
                std::string address = oneLine(rule.form, line.text);
                if (!address.empty())
                    found.add(address);
            }
        }
        // Resuming at `j` lets a marker that closed this section open the next one; the max
        // guarantees progress.
        i = std::max(j, i + 1);
    }
    return met;
}

// Compares the lowered text after the last '@' with each domain. A subdomain matches too:
// "mx.example.org" matches "example.org", but "badexample.org" does not, since a '.' must precede
// the domain.
bool fromOneOf(std::string_view from, const std::vector<std::string> &domains) {
    const size_t at = from.rfind('@');
    if (at == std::string_view::npos)
        return false;
    const std::string domain = lowerAscii(from.substr(at + 1));
    for (const auto &wanted : domains)
        if (domain == wanted || (domain.size() > wanted.size() && domain.ends_with("." + wanted)))
            return true;
    return false;
}
} // namespace

bool startsReturnedMessage(std::string_view line) {
    return returnedMarker(lowerAscii(line));
}

BounceFinding readByFormatRules(const std::vector<std::string> &notice, std::string_view from) {
    std::vector<std::string> lowered;
    lowered.reserve(notice.size());
    // Lowering stops at the first returned-message marker, and `end` is the count of lines above
    // it. Rule markers and sections are looked for only there, but ReturnedTo still reads the
    // unlowered lines beyond.
    for (const auto &line : notice) {
        std::string low = lowerAscii(line);
        if (returnedMarker(low))
            break;
        lowered.push_back(std::move(low));
    }
    const size_t end = lowered.size();
    // A rule with sender domains is tried only for a notice whose From domain matches one of them.
    for (const FormatRule &rule : formatRules()) {
        if (!rule.senders.empty() && !fromOneOf(from, rule.senders))
            continue;
        AddressSet found;
        const bool met = applyRule(rule, notice, lowered, end, found);
        // MarkerOnly succeeds on the marker alone; every other form needs at least one address,
        // else the next rule is tried.
        if (rule.form == Form::MarkerOnly ? met : !found.list().empty()) {
            BounceFinding finding;
            finding.kind = rule.kind;
            finding.rule = std::string(rule.name);
            finding.recipients = found.take();
            return finding;
        }
    }
    // No rule succeeded, so a value-initialised finding is returned.
    return {};
}

} // namespace orv::incoming::bounce
