// The contacts the program reads: a contacts folder of the mail store and the address-book file
// (AddressBookFile, one .vcf file of any number of cards), as contacts and as harvested lines.
#pragma once

#include "incoming/contacts/vcard.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace orv::store {
class MailStore;
}

namespace orv::incoming {

struct AddressBookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every card of the file; throws AddressBookError when it cannot be read.
std::vector<Contact> readAddressBook(const std::string &path);

// Every card of a contacts folder of the store (MailStoreError when it cannot be read).
std::vector<Contact> readContactsFolder(store::MailStore &store, const std::string &folder);

// Appends contacts to an address-book file as vCard 4.0 (the file made when missing); throws
// AddressBookError.
void appendToAddressBook(const std::string &path, const std::vector<Contact> &contacts);

} // namespace orv::incoming
