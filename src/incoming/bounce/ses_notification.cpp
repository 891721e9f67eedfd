// Reading the few fields of an Amazon SES notification that say who failed or complained. The JSON
// may stand as it is or as the escaped "Message" string of an SNS envelope; only the named keys are
// looked up, so unknown fields and their order do not matter.
#include "incoming/bounce/ses_notification.h"

#include "incoming/bounce/bounce_text.h"

namespace orv::incoming::bounce {

namespace {
constexpr size_t maxJson = 1 << 20;

// The JSON text, with the escaping of an SNS envelope's "Message" string undone.
std::string jsonText(const std::vector<std::string> &notice) {
    std::string text;
    for (const auto &line : notice) {
        if (text.size() > maxJson)
            break;
        text += line;
        text += '\n';
    }
    if (text.find("\\\"notificationType\\\"") == std::string::npos)
        return text;
    std::string unescaped;
    unescaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() &&
            (text[i + 1] == '"' || text[i + 1] == '\\' || text[i + 1] == '/'))
            ++i;
        unescaped += text[i];
    }
    return unescaped;
}

// The string value of the first "key" at or after `from`, before `limit`; empty when none.
std::string stringValue(const std::string &json, std::string_view key, size_t from, size_t limit,
                        size_t *after = nullptr) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    size_t at = json.find(quoted, from);
    if (at == std::string::npos || at >= limit)
        return {};
    size_t colon = json.find_first_not_of(" \t\r\n", at + quoted.size());
    if (colon == std::string::npos || json[colon] != ':')
        return {};
    size_t open = json.find_first_not_of(" \t\r\n", colon + 1);
    if (open == std::string::npos || json[open] != '"')
        return {};
    size_t close = json.find('"', open + 1);
    if (close == std::string::npos || close > limit)
        return {};
    if (after)
        *after = close + 1;
    return json.substr(open + 1, close - open - 1);
}

// The extent of the array value of "key": [begin, end) of its brackets' inside.
bool arrayOf(const std::string &json, std::string_view key, size_t &begin, size_t &end) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    size_t at = json.find(quoted);
    if (at == std::string::npos)
        return false;
    size_t open = json.find_first_not_of(" \t\r\n:", at + quoted.size());
    if (open == std::string::npos || json[open] != '[')
        return false;
    int depth = 0;
    for (size_t i = open; i < json.size(); ++i) {
        if (json[i] == '"') {
            size_t close = json.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            i = close;
        } else if (json[i] == '[') {
            ++depth;
        } else if (json[i] == ']' && --depth == 0) {
            begin = open + 1;
            end = i;
            return true;
        }
    }
    return false;
}

// Every "emailAddress" in the array of `key`, each once, in order.
std::vector<std::string> addressesOf(const std::string &json, std::string_view key) {
    AddressSet found;
    size_t begin = 0, end = 0;
    if (!arrayOf(json, key, begin, end))
        return {};
    size_t from = begin;
    while (true) {
        size_t after = 0;
        std::string value = stringValue(json, "emailAddress", from, end, &after);
        if (value.empty())
            break;
        std::string address = firstAddressIn(value);
        if (!address.empty())
            found.add(address);
        from = after;
    }
    return found.take();
}

BounceFinding result(BounceKind kind, std::vector<std::string> recipients, std::string rule) {
    return BounceFinding{kind, std::move(recipients), std::move(rule)};
}
} // namespace

bool mayBeSesNotification(std::string_view from) {
    const std::string lowered = lowerAscii(from);
    return lowered.ends_with("amazonaws.com") || lowered.ends_with("amazonses.com");
}

BounceFinding readSesNotification(const std::vector<std::string> &notice) {
    const std::string json = jsonText(notice);
    const std::string type = stringValue(json, "notificationType", 0, json.size());
    if (type == "Bounce")
        return result(BounceKind::Failed, addressesOf(json, "bouncedRecipients"),
                      "Amazon SES notification (" + stringValue(json, "bounceType", 0, json.size()) + ")");
    if (type == "Complaint")
        return result(BounceKind::Complaint, addressesOf(json, "complainedRecipients"),
                      "Amazon SES notification (complaint)");
    if (type == "Delivery")
        return result(BounceKind::None, {}, "Amazon SES notification (delivery)");
    return {};
}

} // namespace orv::incoming::bounce
