// Connection URIs of lists on PostgreSQL: recognising them and keeping their password apart.
#include "listdb/pg_uri.h"

#include "core/text.h"

#include <cctype>
#include <stdexcept>

namespace orv::listdb {

namespace {
// Turns each "%" followed by two hex digits into the one byte they give; anything else, including
// a "%" without two hex digits after it, is copied unchanged. For example, "p%40ss" becomes
// "p@ss".
std::string percentDecoded(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}
} // namespace

// Surrounding whitespace is ignored and letter case does not matter, but the scheme must start the
// trimmed text.
bool isPostgresUri(const std::string &text) {
    const std::string t = core::trim(text);
    return core::findNoCase(t, "postgresql://") == 0 || core::findNoCase(t, "postgres://") == 0;
}

PgUri splitPassword(const std::string &text) {
    const std::string uri = core::trim(text);
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos)
        throw std::invalid_argument("not a connection URI: " + uri);
    const size_t query = uri.find('?');
    // Only the text after the first "?" is searched, so a "password=" inside the user part does
    // not trigger this.
    if (query != std::string::npos && core::findNoCase(uri, "password=", query) != std::string::npos)
        throw std::invalid_argument("give the password apart from the URI, not as its password parameter");
    const size_t hostStart = scheme + 3;
    // The authority is everything between "://" and the first "/" or "?", or up to the end.
    const size_t end = uri.find_first_of("/?", hostStart);
    const std::string authority =
        uri.substr(hostStart, end == std::string::npos ? std::string::npos : end - hostStart);
    // The last "@" is taken, while the first ":" is taken below. So the password may hold ":" but
    // the user name may not.
    const size_t at = authority.rfind('@');
    PgUri out{uri, std::nullopt};
    if (at == std::string::npos)
        return out;
    const size_t colon = authority.find(':');
    if (colon == std::string::npos || colon > at)
        return out;
    out.password = percentDecoded(authority.substr(colon + 1, at - colon - 1));
    out.uri = uri.substr(0, hostStart) + authority.substr(0, colon) + authority.substr(at) +
              (end == std::string::npos ? "" : uri.substr(end));
    return out;
}

std::string uriForDisplay(const std::string &text) {
    if (!isPostgresUri(text))
        return text;
    const std::string uri = core::trim(text);
    const size_t queryAt = uri.find('?');
    std::string query = queryAt == std::string::npos ? std::string() : uri.substr(queryAt);
    // Each "password=" value, up to the next "&" or the end, becomes "***". The search restarts
    // one character on, so every occurrence is masked.
    for (size_t at = core::findNoCase(query, "password="); at != std::string::npos;
         at = core::findNoCase(query, "password=", at + 1)) {
        const size_t from = at + 9, to = query.find('&', from);
        query.replace(from, to == std::string::npos ? std::string::npos : to - from, "***");
    }
    try {
        // Only the part before the query goes through splitPassword, so its password-parameter
        // check cannot throw here. A user-part password is dropped rather than shown.
        return splitPassword(uri.substr(0, queryAt)).uri + query;
    } catch (const std::invalid_argument &) {
        return uri.substr(0, queryAt) + query;
    }
}

std::string pgSecretName(const std::string &uriWithoutPassword) {
    return "PostgreSQL " + uriWithoutPassword;
}

} // namespace orv::listdb
