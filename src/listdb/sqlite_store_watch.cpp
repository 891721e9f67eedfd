// Other programs' changes to a list of table files: the data versions of the attached files.
#include "listdb/database.h"
#include "listdb/sqlite_list_store.h"

namespace orv::listdb {

OutsideChanges SqliteListStore::outsideChanges() {
    return watch_.poll(db_.handle());
}

std::int64_t SqliteListStore::ownWrites() {
    return ChangeWatch::ownWrites(db_.handle());
}

} // namespace orv::listdb
