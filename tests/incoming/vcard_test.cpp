// vCard reading as address books write it (4.0, 3.0 and 2.1 forms: folding, escapes, groups,
// parameters, quoted-printable and charsets, several and nested cards), the contact fields taken from
// a card, the 4.0 writer read back, and the contacts folder of a Maildir store.
#include "incoming/contacts/address_book.h"
#include "incoming/contacts/vcard.h"
#include "store/maildir_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::incoming;
using namespace orv::store;

// Each case goes through parseVCards and then contactOf; its name is streamed into every failure
// so that a broken case can be told apart.
TEST(VCard, ContactsFromEachVersion) {
    struct Case {
        const char *name, *text;
        std::string fullName, given, surname;
        std::vector<std::string> emails;
        bool group;
    } cases[] = {
        {"4.0 folded, escaped, preferred second",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Lee\\, Ann\r\nN:Lee;Ann;;;\r\nEMAIL;TYPE=work:ann@work.exa\r\n "
         "mple\r\n"
         "EMAIL;PREF=1:ann@home.example\r\nEND:VCARD\r\n",
         "Lee, Ann",
         "Ann",
         "Lee",
         {"ann@home.example", "ann@work.example"},
         false},
        {"3.0 with a group prefix and pref type, LF line ends",
         "begin:vcard\nversion:3.0\nitem1.EMAIL;type=INTERNET;type=pref:bob@example.com\nFN:Bob\nN:Smith;"
         "Bob\n"
         "end:vcard\n",
         "Bob",
         "Bob",
         "Smith",
         {"bob@example.com"},
         false},
        {"3.0 quoted parameter values",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nEMAIL;TYPE=\"work,pref\":cy@example.com\r\nEMAIL:cy2@"
         "example.com\r\n"
         "END:VCARD\r\n",
         "Cy",
         "",
         "",
         {"cy@example.com", "cy2@example.com"},
         false},
        {"2.1 quoted-printable Latin-1 with a soft break and bare types",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=\r\n="
         "FCrgen\r\n"
         "EMAIL;INTERNET;PREF:j@example.de\r\nEND:VCARD\r\n",
         "",
         "J\xc3\xbcrgen",
         "M\xc3\xbcller",
         {"j@example.de"},
         false},
        {"4.0 group list",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nEMAIL:team@example.com\r\nEND:VCARD\r\n",
         "Team",
         "",
         "",
         {"team@example.com"},
         true},
        {"mailto and blanks",
         "BEGIN:VCARD\r\nFN: Dee \r\nEMAIL:mailto:dee@example.com\r\nEMAIL:\r\nEND:VCARD\r\n",
         "Dee",
         "",
         "",
         {"dee@example.com"},
         false},
    };
    for (const auto &c : cases) {
        auto cards = parseVCards(c.text);
        ASSERT_EQ(cards.size(), 1u) << c.name;
        Contact got = contactOf(cards[0]);
        EXPECT_EQ(got.fullName, c.fullName) << c.name;
        EXPECT_EQ(got.givenName, c.given) << c.name;
        EXPECT_EQ(got.surname, c.surname) << c.name;
        EXPECT_EQ(got.emails, c.emails) << c.name;
        EXPECT_EQ(got.group, c.group) << c.name;
    }
}

TEST(VCard, SeveralCardsNestedCardsAndNoise) {
    auto cards =
        parseVCards("junk before\r\nBEGIN:VCARD\r\nFN:One\r\nAGENT:BEGIN:VCARD\r\nBEGIN:VCARD\r\nFN:Agent\r\n"
                    "END:VCARD\r\nno colon here\r\nEMAIL:one@example.com\r\nEND:VCARD\r\n\r\n"
                    "BEGIN:VCARD\r\nFN:Two\r\nEND:VCARD\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Three");
    // Three cards: the junk before the first BEGIN, the line without a colon and the stray END
    // after Two are skipped, and the nested Agent card neither becomes a card nor ends One early,
    // since One keeps its own name and the email written after the nested card.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(contactOf(cards[0]).fullName, "One");
    EXPECT_EQ(contactOf(cards[0]).emails, std::vector<std::string>{"one@example.com"});
    EXPECT_EQ(contactOf(cards[1]).fullName, "Two");
    EXPECT_EQ(contactOf(cards[2]).fullName, "Three"); // an unterminated last card still counts
    EXPECT_TRUE(parseVCards("").empty());
    // Splits only on unescaped semicolons, keeps the empty component, and removes one level of
    // escaping from semicolon, comma and backslash.
    EXPECT_EQ(vcardComponents("a\\;b;c\\,d;;e\\\\"), (std::vector<std::string>{"a;b", "c,d", "", "e\\"}));
    // Both the lower and the upper case escape give a line break.
    EXPECT_EQ(vcardText("line\\nnext\\Nthird"), "line\nnext\nthird");
}

TEST(VCard, WrittenCardsReadBack) {
    Contact c;
    // The comma, quotes, semicolon, 80-character run, line break and non-ASCII text each need
    // escaping or folding by the writer.
    c.fullName = "Zo\xc3\xab, \"the\" one; " + std::string(80, 'x') + "\n2nd line";
    c.givenName = "Zo\xc3\xab";
    c.surname = "O;Brien";
    c.emails = {"zoe@example.com", "z@example.org"};
    std::string text = formatVCard(c);
    // e - pos is the length of one line without its CRLF, so no written line exceeds 75 octets and
    // the long name must have been folded.
    for (size_t pos = 0, e; (e = text.find("\r\n", pos)) != std::string::npos; pos = e + 2)
        EXPECT_LE(e - pos, 75u);
    auto cards = parseVCards(text);
    ASSERT_EQ(cards.size(), 1u);
    Contact back = contactOf(cards[0]);
    EXPECT_EQ(back.fullName, c.fullName);
    EXPECT_EQ(back.givenName, c.givenName);
    EXPECT_EQ(back.surname, c.surname);
    EXPECT_EQ(back.emails, c.emails);
    EXPECT_EQ(cards[0].find("VERSION")->value, "4.0");
}

TEST(VCard, ContactsFolderOfAMaildirAndTheAddressBookFile) {
    orv::test::TempDir dir;
    MaildirStore store(dir.path() + "Mail");
    store.createFolder("", "Lists");
    dir.write("Mail/.Contacts/b.vcf", "BEGIN:VCARD\r\nFN:Bee\r\nEMAIL:bee@example.com\r\nEND:VCARD\r\n");
    dir.write("Mail/.Contacts/a.VCF", "BEGIN:VCARD\r\nFN:Ay\r\nEMAIL:ay@example.com\r\nEND:VCARD\r\n"
                                      "BEGIN:VCARD\r\nFN:Ay2\r\nEND:VCARD\r\n");
    dir.write("Mail/.Contacts/notes.txt", "BEGIN:VCARD\r\nFN:Not a card file\r\nEND:VCARD\r\n");
    bool marked = false;
    // Contacts was never created through the store, only by writing files into .Contacts, yet
    // folders() lists it with the contacts flag set.
    for (const auto &f : store.folders())
        if (f.folder == "Contacts")
            marked = f.contacts;
    EXPECT_TRUE(marked);
    // Three contacts from two files: the .VCF extension counts in either letter case, notes.txt is
    // skipped although it holds a card, and the two cards of a.VCF come before the card of b.vcf.
    auto contacts = readContactsFolder(store, "Contacts");
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].fullName, "Ay");
    EXPECT_EQ(contacts[2].fullName, "Bee");
    // A folder that does not exist throws rather than giving an empty list.
    EXPECT_THROW(readContactsFolder(store, "Missing"), MailStoreError);

    appendToAddressBook(dir.file("book.vcf"), {contacts[0], contacts[2]});
    // The second append adds to the file instead of replacing it, so the book holds Ay, Bee and
    // Ay2 in that order.
    appendToAddressBook(dir.file("book.vcf"), {contacts[1]});
    auto book = readAddressBook(dir.file("book.vcf"));
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[1].emails, std::vector<std::string>{"bee@example.com"});
    // As with folders, a missing file throws instead of reading as empty.
    EXPECT_THROW(readAddressBook(dir.file("missing.vcf")), AddressBookError);
}
