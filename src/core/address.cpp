// E-mail address checks and display-name handling.
#include "core/address.h"

#include "core/text.h"

namespace orv::core {

namespace {
// The characters an address may hold are ASCII letters and digits plus $ % ' + - . @ _; anything
// else, a blank included, makes the check fail with code 5.
bool allowedChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '$':
    case '%':
    case '\'':
    case '+':
    case '-':
    case '.':
    case '@':
    case '_':
        return true;
    default:
        return false;
    }
}

int addressCode(const std::string &address) {
    if (address.empty())
        return 2;
    size_t at = address.find('@');
    if (at == std::string::npos)
        return 1;
    for (char c : address)
        if (!allowedChar(c))
            return 5;
    const std::string user = address.substr(0, at);
    const std::string domain = address.substr(at + 1);
    if (user.empty())
        return 6;
    if (domain.empty())
        return 7;
    if (domain.size() > 256)
        return 4;
    if (user.size() > 64)
        return 3;
    if (user.front() == '.' || user.back() == '.' || user.find("..") != std::string::npos)
        return 5;
    if (domain.front() == '.' || domain.back() == '.')
        return 5;
    size_t labelStart = 0;
    // Walks the domain label by label: a dot ends a label, and that dot may not be followed by
    // another dot, nor may the label start or end with "-". So "b-.com" fails with 5 at its first
    // dot.
    for (size_t i = 0; i < domain.size(); ++i) {
        if (domain[i] == '@')
            return 10;
        if (domain[i] != '.')
            continue;
        if (i + 1 < domain.size() && domain[i + 1] == '.')
            return 5;
        if (i > labelStart && (domain[labelStart] == '-' || domain[i - 1] == '-'))
            return 5;
        labelStart = i + 1;
    }
    size_t lastDot = domain.rfind('.');
    if (lastDot == std::string::npos)
        return 8;
    // The part after the last dot must have two characters or more: "b.c" gives 9.
    if (domain.size() - lastDot - 1 < 2)
        return 9;
    return 0;
}
} // namespace

AddressCheck CheckAddress(const std::string &address) {
    try {
        int code = addressCode(address);
        return {code == 0, code};
    } catch (...) {
        return {false, -1};
    }
}

AddressCheck validemailaddress(const std::string &address, bool checkExceptions,
                               const std::vector<std::string> &exceptions) {
    AddressCheck result = CheckAddress(address);
    // Exceptions are only looked for in a structurally valid address. Empty items are skipped
    // because an empty text is found in every string.
    if (!result.valid || !checkExceptions)
        return result;
    for (const auto &item : exceptions)
        if (!item.empty() && address.find(item) != std::string::npos)
            return {false, 101};
    return result;
}

std::string GetEmailErrorCode(int code) {
    switch (code) {
    case 0:
        return "Unknown error occured!";
    case 1:
        return "Address does not contain an @ symbol";
    case 2:
        return "Data too small";
    case 3:
        return "User name part is too long!";
    case 4:
        return "Domain name part is too long";
    case 5:
        return "Address contains an invalid character";
    case 6:
        return "Address does not contain a user name part";
    case 7:
        return "Address does not contain a domain name part";
    case 8:
        return "The domain TLD part is missing (.com, .net, etc)";
    case 9:
        return "Address has an invalid general domain";
    case 10:
        return "Address contains too many @ symbols";
    case 101:
        return "E-mail address contains Exception text as set in Options";
    default:
        return "Invalid error code!";
    }
}

// The dot may sit anywhere after the first character, before the "@" too: "a.b@c" passes.
bool LooksLikeAddress(const std::string &text) {
    size_t at = text.find('@');
    size_t dot = text.find('.');
    return at != std::string::npos && at > 0 && at + 1 < text.size() && dot != std::string::npos && dot > 0 &&
           text.find(' ') == std::string::npos;
}

std::string CleanDisplayName(const std::string &text) {
    std::string name = trim(text);
    if (name.find('@') != std::string::npos)
        return {};
    if (!name.empty() && name.front() == '"')
        name.erase(0, 1);
    if (!name.empty() && name.back() == '"')
        name.pop_back();
    return name;
}

std::string NameFirstLast(const std::string &name) {
    // A comma at the start is not taken as a surname separator, so such a name is returned
    // unchanged. Only the first comma splits: "Smith, John" gives "John Smith", and "A, B, C"
    // gives "B, C A".
    size_t comma = name.find(',');
    if (comma == std::string::npos || comma == 0)
        return name;
    std::string before = trim(name.substr(0, comma + 1));
    before.pop_back(); // the comma
    std::string after = trim(name.substr(comma + 1));
    // Trimmed so that "Smith," or "Smith ,John" leave no stray blank.
    return trim(after + " " + before);
}

void SplitNameAndAddress(std::string &address, std::string &name) {
    // The given name is cleaned first and, when not empty, wins over the display text before "<";
    // the surname-first reordering only happens when "<" is present.
    name = CleanDisplayName(name);
    size_t lt = address.find('<');
    if (lt == std::string::npos)
        return;
    std::string display = trim(address.substr(0, lt));
    std::string rest = address.substr(lt + 1);
    address = trim(ReplaceText(rest, ">", ""));
    if (name.empty())
        name = CleanDisplayName(display);
    name = NameFirstLast(name);
}

std::string AddressOnly(const std::string &text) {
    std::string address = text, name;
    SplitNameAndAddress(address, name);
    return address;
}

std::string FormatNameAndAddress(const std::string &name, const std::string &address) {
    if (address.empty())
        return {};
    if (!name.empty())
        return name + " <" + address + ">";
    return address;
}

} // namespace orv::core
