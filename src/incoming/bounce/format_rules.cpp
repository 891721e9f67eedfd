// Reading a notice by the format rules: finding a rule's marker, bounding its section, and taking the
// recipients in the rule's form.
#include "incoming/bounce/format_rules.h"

#include "incoming/bounce/bounce_text.h"

#include <algorithm>

namespace orv::incoming::bounce {

namespace {
constexpr std::string_view returnedMarkers[] = {"below this line is a copy of the message",
                                                "this is a copy of the message",
                                                "below is a copy of the original message",
                                                "original message follows",
                                                "unsent message follows",
                                                "original message headers",
                                                "-----original message-----",
                                                "----- original message -----",
                                                "enclosed are the original headers"};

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
    if (line.size() < 4 || line[0] != '<' || line[1] == '<')
        return {};
    size_t close = line.find('>');
    if (close == std::string_view::npos)
        return {};
    std::string_view address = line.substr(1, close - 1);
    std::string_view after = line.substr(close + 1);
    if (!(startsWithNoCase(after, ":") || startsWithNoCase(after, " (expanded from")))
        return {};
    return bareAddress(address);
}

// "address: reason"
std::string addressColon(std::string_view line) {
    line = trimmed(line);
    size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string() : bareAddress(line.substr(0, colon));
}

// "address", "<address>", "Name<mailto:address>", "address<mailto:address>"
std::string addressLine(std::string_view line) {
    line = trimmed(line);
    size_t mailto = lowerAscii(line).find("<mailto:");
    if (mailto != std::string::npos)
        return firstAddressIn(line.substr(mailto + 8));
    return bareAddress(line);
}

// "550 5.1.1 <address>... User unknown", also as echoed after "<<< "
std::string transcriptLine(std::string_view line) {
    line = trimmed(line);
    if (startsWithNoCase(line, "<<<"))
        line = trimmed(line.substr(3));
    if (line.size() < 5 || line[0] != '5' || !isdigit(static_cast<unsigned char>(line[1])) ||
        !isdigit(static_cast<unsigned char>(line[2])) || (line[3] != ' ' && line[3] != '-'))
        return {};
    size_t dots = line.find("...");
    if (dots == std::string_view::npos)
        return {};
    return firstAddressIn(line.substr(4, dots - 4));
}

struct SectionLine {
    std::string_view text;
    size_t indent;
};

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
        if (rule.form == Form::MarkerOnly)
            return true;
        if (rule.form == Form::SameLine) {
            std::string address = firstAddressIn(notice[i]);
            if (!address.empty())
                found.add(address);
            ++i;
            continue;
        }
        std::vector<SectionLine> section;
        std::string_view rest = std::string_view(notice[i]).substr(std::min(after, notice[i].size()));
        if (!trimmed(rest).empty())
            section.push_back({trimmed(rest), 0});
        bool named = false;
        size_t j = i + 1;
        for (; j < end; ++j) {
            std::string_view line = notice[j];
            if (containsAny(lowered[j], rule.ends) || containsAny(lowered[j], rule.markers))
                break;
            if (trimmed(line).empty()) {
                if (rule.endsAtBlank && named)
                    break;
                continue;
            }
            if (line.find('@') != std::string_view::npos)
                named = true;
            section.push_back({line, indentation(line)});
        }
        if (rule.form == Form::LeastIndented) {
            leastIndented(section, found);
        } else {
            for (const auto &line : section) {
                std::string address = oneLine(rule.form, line.text);
                if (!address.empty())
                    found.add(address);
            }
        }
        i = std::max(j, i + 1);
    }
    return met;
}
} // namespace

bool startsReturnedMessage(std::string_view line) {
    return returnedMarker(lowerAscii(line));
}

BounceFinding readByFormatRules(const std::vector<std::string> &notice) {
    std::vector<std::string> lowered;
    lowered.reserve(notice.size());
    for (const auto &line : notice) {
        std::string low = lowerAscii(line);
        if (returnedMarker(low))
            break;
        lowered.push_back(std::move(low));
    }
    const size_t end = lowered.size();
    for (const FormatRule &rule : formatRules()) {
        AddressSet found;
        const bool met = applyRule(rule, notice, lowered, end, found);
        if (rule.form == Form::MarkerOnly ? met : !found.list().empty()) {
            BounceFinding finding;
            finding.kind = rule.kind;
            finding.rule = std::string(rule.name);
            finding.recipients = found.take();
            return finding;
        }
    }
    return {};
}

} // namespace orv::incoming::bounce
