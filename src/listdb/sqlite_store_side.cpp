// The side data of a list in a database folder: DBInfo.ddt (name, entry count) and Cats.txt (the
// group list, merged under the folder's lock), files beside the table files.
#include "core/files.h"
#include "core/settings_files.h"
#include "core/shared_list.h"
#include "listdb/database.h"
#include "listdb/sqlite_list_store.h"

#include <algorithm>
#include <stdexcept>

namespace orv::listdb {

bool SqliteListStore::keepsTableFiles() const {
    return true;
}

std::vector<std::pair<std::string, std::string>> SqliteListStore::location() {
    return {};
}

DBInfo SqliteListStore::readInfo() {
    return ReadDBInfo(db_.folder());
}

void SqliteListStore::writeInfo(const DBInfo &info) {
    if (!WriteDBInfo(db_.folder(), info))
        throw std::runtime_error("Cannot write " + db_.folder() + "DBInfo.ddt");
}

std::optional<std::vector<std::string>> SqliteListStore::readGroups() {
    const std::string cats = findFileIgnoringCase(db_.folder(), "Cats.txt");
    if (cats.empty())
        return std::nullopt;
    std::vector<std::string> groups;
    if (core::readLineList(cats, groups) == core::FileRead::Failed)
        throw std::runtime_error("Cannot read " + cats);
    core::sortListItems(groups);
    return groups;
}

std::vector<std::string> SqliteListStore::saveGroups(const std::vector<std::string> &atRead,
                                                     const std::vector<std::string> &ours) {
    // Another program on the same database may have changed the list since this one read it.
    core::FolderLock lock(db_.folder());
    const std::string cats = core::fileInFolder(db_.folder(), "Cats.txt");
    std::vector<std::string> current, merged = ours;
    if (core::readLineList(cats, current) == core::FileRead::Ok)
        merged = core::mergeSharedList(atRead, ours, current);
    if (!core::writeLineList(cats, merged))
        throw std::runtime_error("Cannot write " + cats);
    return merged;
}

// The folder's Errors.txt is written by the logs and rewritten by the error list's viewer.
bool SqliteListStore::keepsErrorList() const {
    return false;
}

void SqliteListStore::addErrorLine(const std::string &) {
    throw std::logic_error("the error list of a folder is its Errors.txt");
}

std::vector<std::string> SqliteListStore::errorLines() {
    throw std::logic_error("the error list of a folder is its Errors.txt");
}

void SqliteListStore::rewriteErrorLines(
    const std::function<std::vector<std::string>(const std::vector<std::string> &)> &) {
    throw std::logic_error("the error list of a folder is its Errors.txt");
}

} // namespace orv::listdb
