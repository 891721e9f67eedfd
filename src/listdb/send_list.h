// The send list of one sending: a table file in the database folder (SendMail.dat, SendMail_2.dat,
// ...), attached exclusively as "sendlist"; one address once whatever its letter case.
#pragma once

#include <string>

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

} // namespace orv::listdb
