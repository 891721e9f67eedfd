// Reading and writing contacts as vCard.
#include "incoming/contacts/address_book.h"

#include "store/mail_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orv::incoming {

// Moves contacts between vCard text and Contact values: both readers parse whole texts with
// parseVCards and convert each card with contactOf, and the writer appends formatVCard output to a
// file.
std::vector<Contact> readAddressBook(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw AddressBookError(path + ": " + std::strerror(errno));
    std::ostringstream text;
    // The file is read whole because parseVCards takes one text holding any number of cards.
    text << in.rdbuf();
    if (in.bad())
        throw AddressBookError(path + ": cannot be read");
    std::vector<Contact> out;
    for (const VCard &card : parseVCards(text.str()))
        out.push_back(contactOf(card));
    return out;
}

std::vector<Contact> readContactsFolder(store::MailStore &store, const std::string &folder) {
    std::vector<Contact> out;
    for (const std::string &file : store.contactCards(folder))
        for (const VCard &card : parseVCards(file))
            out.push_back(contactOf(card));
    return out;
}

void appendToAddressBook(const std::string &path, const std::vector<Contact> &contacts) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out)
        throw AddressBookError(path + ": " + std::strerror(errno));
    for (const Contact &c : contacts)
        out << formatVCard(c);
    // Flushing before the check makes a failed write of the buffered cards show in the stream
    // state.
    out.flush();
    if (!out)
        throw AddressBookError(path + ": cannot be written");
}

} // namespace orv::incoming
