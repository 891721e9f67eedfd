// Authentication-Results reading for member postings.
#include "incoming/postings/sender_authentication.h"

#include "core/text.h"

namespace orv::incoming {

namespace {

// The value without its comments (nested parentheses, quoted strings kept whole).
std::string withoutComments(const std::string &v) {
    // Each top-level comment is replaced by one blank so the words on either side stay apart.
    // Inside a comment a backslash skips the next character, so "\)" does not close it. A '(' that
    // is never closed drops the rest of the value.
    std::string out;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (quoted) {
            out += c;
            if (c == '\\' && i + 1 < v.size())
                out += v[++i];
            else if (c == '"')
                quoted = false;
        } else if (depth > 0) {
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
        } else if (c == '(') {
            ++depth;
            out += ' ';
        } else {
            if (c == '"')
                quoted = true;
            out += c;
        }
    }
    return out;
}

// Splits at the separator outside quoted strings.
std::vector<std::string> splitOutsideQuotes(const std::string &v, char sep) {
    // Starts with one empty part, so a value without the separator gives exactly one part. Quote
    // marks are dropped and escaped characters are kept without their backslash, for example
    // `a;"b;c"` gives {"a", "b;c"}.
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (quoted && c == '\\' && i + 1 < v.size()) {
            parts.back() += v[++i];
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == sep) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

// "a = b" written with blanks around "=" becomes "a=b", so blanks separate only the pieces.
std::string joinEquals(const std::string &v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '=') {
            // Blanks before '=' are removed from what is already written, and blanks and line
            // breaks after it are skipped, so "dkim = pass" becomes "dkim=pass".
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
                out.pop_back();
            out += '=';
            while (i + 1 < v.size() &&
                   (v[i + 1] == ' ' || v[i + 1] == '\t' || v[i + 1] == '\r' || v[i + 1] == '\n'))
                ++i;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Splits at blanks, tabs and line breaks; runs of them give no empty words.
std::vector<std::string> words(const std::string &v) {
    std::vector<std::string> out;
    std::string w;
    for (char c : v) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!w.empty())
                out.push_back(std::move(w));
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        out.push_back(std::move(w));
    return out;
}

// The domain of an address or of a bare domain ("@example.com", "user@example.com", "example.com").
std::string domainOf(const std::string &v) {
    std::string d = v.substr(v.rfind('@') == std::string::npos ? 0 : v.rfind('@') + 1);
    while (!d.empty() && (d.back() == '.' || d.back() == '>'))
        d.pop_back();
    return core::lowerAscii(d);
}

} // namespace

// Returns the first property with exactly this name. A missing property and an empty value both
// give "".
std::string AuthResult::property(const std::string &name) const {
    for (const auto &[k, v] : properties)
        if (k == name)
            return v;
    return {};
}

AuthResultsHeader parseAuthenticationResults(const std::string &value) {
    AuthResultsHeader h;
    // Comments are removed first so that a ';' inside one does not split the value, and '=' is
    // joined before splitting so each piece becomes one word.
    std::vector<std::string> parts = splitOutsideQuotes(joinEquals(withoutComments(value)), ';');
    // parts always has at least one element. Its first word is the authserv-id, and any later
    // words are ignored.
    std::vector<std::string> id = words(parts[0]);
    if (!id.empty())
        h.servId = core::lowerAscii(id[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        std::vector<std::string> w = words(parts[i]);
        if (w.empty())
            continue;
        size_t eq = w[0].find('=');
        // A piece whose first word has no '=' is skipped.
        if (eq == std::string::npos)
            continue; // "none"
        AuthResult r;
        r.method = core::lowerAscii(w[0].substr(0, eq));
        // A method version such as "dkim/1" is dropped, leaving "dkim".
        if (size_t slash = r.method.find('/'); slash != std::string::npos)
            r.method.erase(slash);
        r.result = core::lowerAscii(w[0].substr(eq + 1));
        for (size_t k = 1; k < w.size(); ++k) {
            size_t e = w[k].find('=');
            // Words without '=' or with an empty name are skipped. Names are lower-cased; values
            // are kept as written.
            if (e == std::string::npos || e == 0)
                continue;
            r.properties.emplace_back(core::lowerAscii(w[k].substr(0, e)), w[k].substr(e + 1));
        }
        h.results.push_back(std::move(r));
    }
    return h;
}

bool fromAddressAuthenticated(const std::vector<std::string> &authenticationResults,
                              const std::string &servId, const std::string &fromAddress) {
    const std::string domain = domainOf(fromAddress);
    // The From address needs an '@' and a domain, and a server id is required. Otherwise the
    // result is false, even if a matching header exists.
    if (servId.empty() || domain.empty() || fromAddress.find('@') == std::string::npos)
        return false;
    bool dmarcSeen = false, dmarcPass = false, otherPass = false;
    for (const std::string &value : authenticationResults) {
        AuthResultsHeader h = parseAuthenticationResults(value);
        // The caller's id is trimmed and lower-cased before the comparison. Headers written under
        // any other id are ignored.
        if (h.servId != core::lowerAscii(core::trim(servId)))
            continue;
        for (const AuthResult &r : h.results) {
            if (r.method == "dmarc") {
                dmarcSeen = true;
                std::string from = r.property("header.from");
                // A pass with no header.from property also counts.
                if (r.result == "pass" && (from.empty() || domainOf(from) == domain))
                    dmarcPass = true;
            } else if (r.method == "dkim" && r.result == "pass") {
                std::string d = r.property("header.d");
                std::string i = r.property("header.i");
                // header.i is consulted only when header.d is absent.
                if ((!d.empty() && domainOf(d) == domain) ||
                    (d.empty() && !i.empty() && domainOf(i) == domain))
                    otherPass = true;
            } else if (r.method == "spf" && r.result == "pass") {
                std::string mailFrom = r.property("smtp.mailfrom");
                if (!mailFrom.empty() && domainOf(mailFrom) == domain)
                    otherPass = true;
            }
        }
    }
    // Any DMARC result from this server decides on its own. For example, dmarc=fail together with
    // dkim=pass for the domain still returns false.
    return dmarcSeen ? dmarcPass : otherPass;
}

} // namespace orv::incoming
