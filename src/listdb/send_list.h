// The send list of one sending: a table file in the database folder (SendMail.dat, SendMail_2.dat,
// ...), attached exclusively as "sendlist"; one address once whatever its letter case.
#pragma once

#include <string>

struct sqlite3;

namespace orv::core {
class Operator;
}

namespace orv::listdb {

class Database;

// folder + "SendMail.dat" when free, else "SendMail_2.dat", "_3", ... (the first free number, at
// most 20000000); empty when none is free.
std::string freeSendListName(const std::string &folder);

// Opens the send list under TableFile, or under a new free name (the table created) when TableFile
// is empty. On failure shows "An error was encountered creating your temporary tables: " + the
// error and returns false.
bool CreateSendMailTable(Database &db, core::Operator &op, std::string TableFile = "");

// Closes the send list; with Delete its files are removed. Errors are ignored.
void FreeSendMailTable(Database &db, bool Delete);

// Writes to the send list alone, while it is being generated: a deferred transaction (an immediate
// one would open every attached table file for writing and make each commit a multi-file commit with
// its super-journal) and no syncs. The list is a scratch file until the sending starts; the send run
// syncs it with its first group of sent marks. Rolled back unless committed.
class SendListWrite {
public:
    explicit SendListWrite(sqlite3 *db);
    ~SendListWrite();
    SendListWrite(const SendListWrite &) = delete;
    SendListWrite &operator=(const SendListWrite &) = delete;
    void commit();

private:
    sqlite3 *db_;
    bool done_ = false;
};

} // namespace orv::listdb
