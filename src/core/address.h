// E-mail address checks with their numbered error codes, display-name handling, and the record of
// optional postal texts that travels with an entry request.
#pragma once

#include <string>
#include <vector>

namespace orv::core {

// The result of an address check: code 0 when valid, else the error code (-1 an internal failure,
// 101 the address holds an exception text).
struct AddressCheck {
    bool valid = false;
    int code = -1;
};

// The structural check; the first failing test decides the code.
AddressCheck CheckAddress(const std::string &address);

// CheckAddress, and in the strict form (checkExceptions) code 101 when the address contains a
// non-empty item of the exception list (letter case counts).
AddressCheck validemailaddress(const std::string &address, bool checkExceptions,
                               const std::vector<std::string> &exceptions);

// The text of an address error code; "Invalid error code!" for any unknown code.
std::string GetEmailErrorCode(int code);

// The quick test used when harvesting: an "@" after the first and before the last character, a "."
// after the first character, and no blank.
bool LooksLikeAddress(const std::string &text);

// "Name <address>" split into the bare address and the display name (written first name first);
// texts without "<" stay as they are, apart from the name being cleaned.
void SplitNameAndAddress(std::string &address, std::string &name);
// The address part of such a text.
std::string AddressOnly(const std::string &text);
// Trimmed, empty when it holds "@", one leading and one trailing double quote removed.
std::string CleanDisplayName(const std::string &text);
// "Surname, First" becomes "First Surname"; other names stay unchanged.
std::string NameFirstLast(const std::string &name);
// "name <address>", or the address alone when there is no name; empty without an address.
std::string FormatNameAndAddress(const std::string &name, const std::string &address);

// The eight optional texts travelling with an entry request, in this order.
struct TORVAddress {
    std::string firstName, surname, company, address, city, state, zip, country;

    void clear() { *this = TORVAddress{}; }
    bool operator==(const TORVAddress &) const = default;
};

} // namespace orv::core
