// Creating, opening and freeing the send list of a sending.
#include "listdb/send_list.h"

#include "core/operator.h"
#include "listdb/database.h"
#include "listdb/sql.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::listdb {

// The lookup ignores letter case, so a file named sendmail.DAT already takes the first name.
// Numbers are tried from 2 upward and the first free one wins. After 20000000 taken names the
// result is empty, which CreateSendMailTable turns into an error.
std::string freeSendListName(const std::string &folder) {
    const std::string dir = withSlash(folder);
    if (findFileIgnoringCase(dir, "SendMail.dat").empty())
        return dir + "SendMail.dat";
    for (long n = 2; n <= 20000000; ++n) {
        std::string name = "SendMail_" + std::to_string(n) + ".dat";
        if (findFileIgnoringCase(dir, name).empty())
            return dir + name;
    }
    return {};
}

// generated tells attachSendList whether the file is new. A given name must already exist. Any
// exception, from naming or attaching, ends as the warning and false.
bool CreateSendMailTable(Database &db, core::Operator &op, std::string TableFile) {
    try {
        bool generated = TableFile.empty();
        if (generated) {
            TableFile = freeSendListName(db.folder());
            if (TableFile.empty())
                throw std::runtime_error("no free file name for the send list in " + db.folder());
        } else if (!fs::exists(TableFile)) {
            throw std::runtime_error("Table " + TableFile + " does not exist");
        }
        db.attachSendList(TableFile, generated);
        return true;
    } catch (const std::exception &e) {
        op.warn(std::string("An error was encountered creating your temporary tables: ") + e.what());
        return false;
    }
}

// The file name is read before detaching, because the name comes from the attached list. The
// error_code overload makes companions that are absent pass without throwing.
void FreeSendMailTable(Database &db, bool Delete) {
    std::string file = db.sendListFile();
    db.detachSendList();
    if (!Delete || file.empty())
        return;
    std::error_code ec;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(file + suffix, ec);
}

// Sync is turned off for the sendlist schema only. The plain BEGIN is deferred, so locks are taken
// only as statements need them.
SendListWrite::SendListWrite(sqlite3 *db) : db_(db) {
    exec(db_, "PRAGMA sendlist.synchronous=OFF");
    exec(db_, "BEGIN");
}

// sqlite3_exec is used directly so the destructor cannot throw. FULL sync comes back whether the
// writes were committed or rolled back.
SendListWrite::~SendListWrite() {
    if (!done_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA sendlist.synchronous=FULL", nullptr, nullptr, nullptr);
}

// done_ is set only after COMMIT succeeds. If COMMIT throws, the destructor still rolls back.
void SendListWrite::commit() {
    exec(db_, "COMMIT");
    done_ = true;
}

} // namespace orv::listdb
