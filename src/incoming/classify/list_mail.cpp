// Telling mail from a mailing list or a list manager by its headers and its senders.
#include "incoming/classify/list_mail.h"

#include <gmime/gmime.h>

#include <string_view>

namespace orv::incoming {

namespace {
// Headers only lists and list managers write.
constexpr std::string_view kListHeaders[] = {"List-Id",      "List-Unsubscribe", "List-Post",
                                             "List-Help",    "List-Subscribe",   "List-Owner",
                                             "List-Archive", "Mailing-List",     "X-Mailing-List"};
// The addresses list managers send from.
constexpr std::string_view kManagers[] = {"listserv", "majordomo", "mailman", "sympa", "listproc"};

// Decides whether a parsed message came from a mailing list or a list manager, trying the cheap
// signs first. It checks for a Precedence of bulk or list, then matches the sender's local part
// against the manager names. Next it tests the Return-Path's local part against the owner, request
// and bounce patterns. Last it walks every header name looking for a list header. The helpers
// compare ASCII letters case-insensitively over string views into the message's text.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The text must be strictly longer than the prefix, so a bare "owner-" local part does not match;
// endsWith keeps the same rule.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() > prefix.size() && sameText(text.substr(0, prefix.size()), prefix);
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() > suffix.size() && sameText(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The address of a Return-Path ("<address>", or the bare address), without a copy.
std::string_view pathAddress(std::string_view path) {
    const size_t open = path.find('<');
    if (open == std::string_view::npos)
        return trimmed(path);
    // Without a closing ">" the address runs to the end of the text.
    const size_t close = path.find('>', open + 1);
    return trimmed(
        path.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}

std::string_view localPart(std::string_view address) {
    // The last "@" splits, and a text without one gives an empty local part, which matches no
    // manager name or envelope pattern.
    const size_t at = address.rfind('@');
    return at == std::string_view::npos ? std::string_view() : address.substr(0, at);
}

bool isManager(std::string_view local) {
    for (std::string_view name : kManagers)
        if (sameText(local, name))
            return true;
    return false;
}

// The envelope sender of list mail: the manager, the list's owner, or its bounce address (with a
// recipient encoded after "+" or "-return-").
bool isListEnvelope(std::string_view local) {
    if (isManager(local) || startsWith(local, "owner-") || endsWith(local, "-owner") ||
        endsWith(local, "-request") || endsWith(local, "-bounces"))
        return true;
    // Example: "team-bounces+bob=x.org" is cut at "+" to "team-bounces", which ends with
    // "-bounces".
    const size_t plus = local.find('+');
    if (plus != std::string_view::npos && endsWith(local.substr(0, plus), "-bounces"))
        return true;
    // Every "-" is tried as the start of "-return-", so "news-return-42-bob=x.org" matches at its
    // first dash; something must follow "-return-".
    for (size_t at = local.find('-'); at != std::string_view::npos; at = local.find('-', at + 1))
        if (startsWith(local.substr(at), "-return-"))
            return true;
    return false;
}

bool hasListHeader(GMimeMessage *message) {
    if (!message)
        return false;
    GMimeHeaderList *list = g_mime_object_get_header_list(GMIME_OBJECT(message));
    for (int i = 0, n = g_mime_header_list_get_count(list); i < n; ++i) {
        const char *found = g_mime_header_get_name(g_mime_header_list_get_header_at(list, i));
        if (!found)
            continue;
        const std::string_view name(found);
        for (std::string_view header : kListHeaders)
            if (sameText(name, header))
                return true;
    }
    return false;
}
} // namespace

bool isListMail(const ListMessage &m) {
    const std::string_view precedence = trimmed(m.precedence);
    if (sameText(precedence, "bulk") || sameText(precedence, "list"))
        return true;
    if (isManager(localPart(m.edtsender)) || isListEnvelope(localPart(pathAddress(m.returnPath))))
        return true;
    return hasListHeader(m.message.get());
}

} // namespace orv::incoming
