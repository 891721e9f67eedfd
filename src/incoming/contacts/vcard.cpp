// The vCard reader and writer.
#include "incoming/contacts/vcard.h"

#include "core/text.h"

#include <glib.h>

#include <algorithm>

namespace orv::incoming {

namespace {

// Parses vCard text into cards of decoded properties and writes contacts back as vCard 4.0.
// contentLines first unfolds physical lines, and parseVCards splits each at its first unquoted
// colon. parseHead then reads the name and parameters, and the value is quoted-printable-decoded
// and converted to UTF-8. Backslash escapes stay in the value until vcardText or vcardComponents
// read it. contactOf picks the name and e-mail properties, and formatVCard escapes and folds each
// line on output.
std::string upper(std::string s) {
    return core::upperAscii(std::move(s));
}

// The physical lines joined into content lines: a line starting with a blank or tab continues the
// previous one (the blank dropped); a 2.1 quoted-printable value ending with "=" continues on the next
// line as it stands.
std::vector<std::string> contentLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    bool qpSoftBreak = false;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // CRLF counts as one line break, and a lone CR or LF as one each.
        if (end == std::string_view::npos)
            pos = text.size();
        else
            pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        // The soft-break join is tested first, so a continuation starting with a blank keeps that
        // blank.
        if (qpSoftBreak && !lines.empty()) {
            lines.back().pop_back(); // the "="
            lines.back() += line;
        } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
            lines.back() += line.substr(1);
        } else if (!line.empty()) {
            lines.emplace_back(line);
        } else {
            // Blank lines are dropped without recomputing qpSoftBreak, so a soft break carries
            // across them.
            continue;
        }
        const std::string &last = lines.back();
        size_t colon = last.find(':');
        // Example: "NOTE;ENCODING=QUOTED-PRINTABLE:ab=" followed by "cd" becomes
        // "NOTE;ENCODING=QUOTED-PRINTABLE:abcd".
        qpSoftBreak = colon != std::string::npos && !last.empty() && last.back() == '=' &&
                      upper(last.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
    }
    return lines;
}

std::string decodeQuotedPrintable(const std::string &v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        // Both hex digits must be present: "=E9" becomes the single byte 0xE9, while "=4" or a
        // lone "=" stays as written.
        if (v[i] == '=' && i + 2 < v.size() && g_ascii_isxdigit(v[i + 1]) && g_ascii_isxdigit(v[i + 2])) {
            out += static_cast<char>(g_ascii_xdigit_value(v[i + 1]) * 16 + g_ascii_xdigit_value(v[i + 2]));
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Text in the charset named, as UTF-8; invalid UTF-8 without a charset is read as Latin-1.
std::string toUtf8(const std::string &v, const std::string &charset) {
    if (!charset.empty() && upper(charset) != "UTF-8" && upper(charset) != "US-ASCII") {
        gsize written = 0;
        gchar *c = g_convert(v.data(), static_cast<gssize>(v.size()), "UTF-8", charset.c_str(), nullptr,
                             &written, nullptr);
        // When the named conversion fails, the text falls through to the UTF-8 check below.
        if (c) {
            std::string out(c, written);
            g_free(c);
            return out;
        }
    }
    if (g_utf8_validate(v.data(), static_cast<gssize>(v.size()), nullptr))
        return v;
    gsize written = 0;
    gchar *c =
        g_convert(v.data(), static_cast<gssize>(v.size()), "UTF-8", "ISO-8859-1", nullptr, &written, nullptr);
    // A failed Latin-1 conversion gives an empty value.
    std::string out = c ? std::string(c, written) : std::string();
    g_free(c);
    return out;
}

// "NAME;P=V;P2=\"a,b\";INTERNET" -> name and parameters (a bare 2.1 value is a TYPE).
void parseHead(const std::string &head, VCardProperty &p) {
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (char c : head) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    std::string name = parts[0];
    // Example: "item1.EMAIL;type=INTERNET;PREF" gives group "item1", name "EMAIL" and the
    // parameters TYPE=INTERNET and TYPE=PREF; parameter names are upper-cased, values keep their
    // case.
    if (size_t dot = name.find('.'); dot != std::string::npos) {
        p.group = name.substr(0, dot);
        name = name.substr(dot + 1);
    }
    p.name = upper(core::trim(name));
    for (size_t i = 1; i < parts.size(); ++i) {
        size_t eq = parts[i].find('=');
        if (eq == std::string::npos)
            p.params.emplace_back("TYPE", core::trim(parts[i]));
        else
            p.params.emplace_back(upper(core::trim(parts[i].substr(0, eq))),
                                  core::trim(parts[i].substr(eq + 1)));
    }
}

std::string escape(const std::string &v, bool component) {
    std::string out;
    for (char c : v) {
        // Semicolons are escaped only inside structured values such as N, where they separate
        // components; CR is dropped and LF written as "\n".
        if (c == '\\' || c == ',' || (c == ';' && component))
            out += '\\';
        if (c == '\r')
            continue;
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Folds a content line at 75 octets, never inside a UTF-8 character.
std::string fold(const std::string &line) {
    std::string out;
    size_t pos = 0, limit = 75;
    while (line.size() - pos > limit) {
        size_t cut = pos + limit;
        // The cut backs up over UTF-8 continuation bytes (10xxxxxx) so a character is never split;
        // the cut > pos guard stops at the piece's start.
        while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.substr(pos, cut - pos) + "\r\n ";
        pos = cut;
        // Example: a 200-byte ASCII line becomes pieces of 75, 74 and 51 bytes.
        limit = 74; // the leading blank counts
    }
    return out + line.substr(pos) + "\r\n";
}

} // namespace

bool VCardProperty::hasParam(const std::string &pname, const std::string &pvalue) const {
    for (const auto &[k, v] : params) {
        if (k != pname)
            continue;
        // A comma-separated parameter value such as TYPE="work,pref" matches on any of its items.
        for (const std::string &one : core::SplitToList(v, ",", true, false))
            if (core::sameText(core::trim(one), pvalue))
                return true;
    }
    return false;
}

const VCardProperty *VCard::find(const std::string &name) const {
    // Property names are stored upper-cased, so name must be given in capitals.
    for (const VCardProperty &p : properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

std::vector<VCard> parseVCards(std::string_view text) {
    std::vector<VCard> cards;
    int depth = 0;
    for (const std::string &line : contentLines(text)) {
        size_t colon = std::string::npos;
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        if (colon == std::string::npos)
            continue;
        VCardProperty p;
        parseHead(line.substr(0, colon), p);
        p.value = line.substr(colon + 1);
        const std::string v = upper(core::trim(p.value));
        if (p.name == "BEGIN" && v == "VCARD") {
            // Only the outermost BEGIN starts a card; properties of nested cards (depth above 1)
            // and lines outside any card are skipped.
            if (depth++ == 0)
                cards.emplace_back();
            continue;
        }
        if (p.name == "END" && v == "VCARD") {
            // An unmatched END never takes depth below zero.
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth != 1)
            continue;
        std::string charset;
        bool qp = false;
        for (const auto &[k, val] : p.params) {
            if (k == "CHARSET")
                charset = val;
            // A bare 2.1 parameter was stored as TYPE, so "NOTE;QUOTED-PRINTABLE:" is recognised
            // too.
            if ((k == "ENCODING" || k == "TYPE") && upper(val) == "QUOTED-PRINTABLE")
                qp = true;
        }
        // Quoted-printable decoding comes before the charset conversion, because the decoded bytes
        // are what is in that charset.
        if (qp)
            p.value = decodeQuotedPrintable(p.value);
        p.value = toUtf8(p.value, charset);
        cards.back().properties.push_back(std::move(p));
    }
    return cards;
}

std::string vcardText(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char n = value[++i];
            // Any other escaped character is kept as itself, and a trailing lone backslash stays.
            out += (n == 'n' || n == 'N') ? '\n' : n;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::vector<std::string> vcardComponents(std::string_view value) {
    std::vector<std::string> out;
    size_t start = 0;
    // Running i up to the size emits the last component: "Smith;John;;;" gives "Smith", "John" and
    // three empty components, and an empty value gives one empty component.
    for (size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] == '\\') {
            ++i;
            continue;
        }
        if (i == value.size() || value[i] == ';') {
            out.push_back(vcardText(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

Contact contactOf(const VCard &card) {
    Contact c;
    if (const VCardProperty *fn = card.find("FN"))
        c.fullName = core::trim(vcardText(fn->value));
    if (const VCardProperty *n = card.find("N")) {
        std::vector<std::string> parts = vcardComponents(n->value);
        c.surname = parts.size() > 0 ? core::trim(parts[0]) : "";
        c.givenName = parts.size() > 1 ? core::trim(parts[1]) : "";
    }
    std::vector<std::string> preferred, others;
    for (const VCardProperty &p : card.properties) {
        // Once a KIND of group is seen the flag stays set.
        if (p.name == "KIND" || p.name == "X-ADDRESSBOOKSERVER-KIND")
            c.group = c.group || core::sameText(core::trim(p.value), "group");
        if (p.name != "EMAIL")
            continue;
        std::string e = core::trim(vcardText(p.value));
        // Only a lower-case "mailto:" prefix is removed.
        if (e.rfind("mailto:", 0) == 0)
            e.erase(0, 7);
        if (e.empty())
            continue;
        bool pref = p.hasParam("TYPE", "pref") || p.hasParam("PREF", "1");
        (pref ? preferred : others).push_back(e);
    }
    // Preferred addresses come first, each set in card order: EMAIL:a then EMAIL;TYPE=pref:b gives
    // b, a.
    c.emails = preferred;
    c.emails.insert(c.emails.end(), others.begin(), others.end());
    return c;
}

std::string formatVCard(const Contact &contact) {
    std::string out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    if (contact.group)
        out += "KIND:group\r\n";
    std::string fn = contact.fullName;
    // FN falls back to given name and surname, then to the first e-mail, and is left empty only
    // when all of these are.
    if (fn.empty())
        fn = core::trim(contact.givenName + " " + contact.surname);
    if (fn.empty() && !contact.emails.empty())
        fn = contact.emails.front(); // FN is required
    out += fold("FN:" + escape(fn, false));
    if (!contact.givenName.empty() || !contact.surname.empty())
        out += fold("N:" + escape(contact.surname, true) + ";" + escape(contact.givenName, true) + ";;;");
    // PREF=1 marks the first address only when there is more than one.
    for (size_t i = 0; i < contact.emails.size(); ++i)
        out += fold(std::string("EMAIL") + (i == 0 && contact.emails.size() > 1 ? ";PREF=1" : "") + ":" +
                    escape(contact.emails[i], false));
    return out + "END:VCARD\r\n";
}

} // namespace orv::incoming
