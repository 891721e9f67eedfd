// The table of requests waiting for confirmation, attached beside the list's own tables.
#include "incoming/confirm/pending_requests.h"

#include "listdb/sql.h"

#include <sqlite3.h>
#include <sys/random.h>

#include <stdexcept>

namespace orv::incoming {

namespace {
// Keeps pending confirmation requests in a table of a separate database file attached to the
// list's connection, and makes the random tokens that key them. The constructor attaches the file
// and creates the table if needed. add writes a row through one prepared insert kept for later
// calls. take reads and deletes a row inside one transaction. The column list is shared by the
// insert and the select, so the bind order in add and the read order in take both follow it.
const char *kColumns = "Token, Kind, Email, NewEmail, FullName, GroupName, Comments, DateText, FirstName, "
                       "Surname, Company, Address, City, State, Zip, Country, Created";

bool attached(sqlite3 *db) {
    // Checking the attached names first lets a second object on the same connection skip the
    // ATTACH, which SQLite refuses for a name already in use.
    listdb::Statement q(db, "SELECT 1 FROM pragma_database_list WHERE name = 'mailconf'");
    return q.step();
}
} // namespace

std::string newConfirmationToken() {
    unsigned char bytes[16];
    size_t got = 0;
    // getrandom may return fewer bytes than asked, so it is called until all 16 are filled.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0)
            throw std::runtime_error("no random numbers for a confirmation token");
        got += static_cast<size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High nibble first: the byte 0x3f gives "3f".
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

PendingRequests::PendingRequests(sqlite3 *db, const std::string &folder) : db_(db) {
    if (!attached(db_)) {
        listdb::Statement a(db_, "ATTACH DATABASE ?1 AS mailconf");
        a.bind(1, folder + "mailconf.DAT");
        a.run();
    }
    // COLLATE NOCASE on the key makes lookups ignore letter case, and two tokens differing only in
    // case collide.
    listdb::exec(db_,
                 "CREATE TABLE IF NOT EXISTS mailconf.mailconf (Token TEXT PRIMARY KEY COLLATE NOCASE, "
                 "Kind INTEGER NOT NULL, Email TEXT, NewEmail TEXT, FullName TEXT, GroupName TEXT, "
                 "Comments TEXT, DateText TEXT, FirstName TEXT, Surname TEXT, Company TEXT, Address TEXT, "
                 "City TEXT, State TEXT, Zip TEXT, Country TEXT, Created INTEGER NOT NULL)");
}

PendingRequests::~PendingRequests() = default;

void PendingRequests::add(const PendingRequest &r) {
    if (!insert_)
        insert_ = std::make_unique<listdb::Statement>(
            db_, std::string("INSERT INTO mailconf.mailconf (") + kColumns +
                     ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
    listdb::Statement &s = *insert_;
    s.reset();
    const core::TORVAddress &f = r.fields;
    s.bindAllNoCopy(r.token, static_cast<int>(r.kind), r.email, r.newEmail, r.fullName, r.group, r.comments,
                    r.dateText, f.firstName, f.surname, f.company, f.address, f.city, f.state, f.zip,
                    f.country, static_cast<std::int64_t>(r.created));
    s.run();
    s.reset(); // before the request's texts go
}

std::optional<PendingRequest> PendingRequests::take(const std::string &token) {
    listdb::Transaction t(db_);
    listdb::Statement q(db_, std::string("SELECT ") + kColumns + " FROM mailconf.mailconf WHERE Token = ?1");
    q.bind(1, token);
    if (!q.step())
        return std::nullopt;
    PendingRequest r;
    int c = 0;
    r.token = q.getText(c++);
    int kind = q.getInt(c++);
    // Kind is stored as the enum's number; 2 and 3 map back to Remove and Change, and any other
    // number to Add.
    r.kind = kind == 2 ? PendingKind::Remove : kind == 3 ? PendingKind::Change : PendingKind::Add;
    // A NULL text column reads as an empty string.
    for (std::string *s : {&r.email, &r.newEmail, &r.fullName, &r.group, &r.comments, &r.dateText,
                           &r.fields.firstName, &r.fields.surname, &r.fields.company, &r.fields.address,
                           &r.fields.city, &r.fields.state, &r.fields.zip, &r.fields.country}) {
        *s = q.isNull(c) ? std::string() : q.getText(c);
        ++c;
    }
    r.created = q.getInt64(c);
    // The select is finished before the row it read is deleted.
    q.reset();
    listdb::Statement d(db_, "DELETE FROM mailconf.mailconf WHERE Token = ?1");
    d.bind(1, token);
    d.run();
    t.commit();
    return r;
}

int PendingRequests::count() {
    listdb::Statement q(db_, "SELECT COUNT(*) FROM mailconf.mailconf");
    return q.step() ? q.getInt(0) : 0;
}

} // namespace orv::incoming
