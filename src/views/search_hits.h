// The hits of the last search, kept per home by the list's store (for the table files a small table
// file of this installation's settings folder, one per list database, attached to the list
// connection; on a server a table of the list under a random key of the home, kept in that file), so
// the Search tab's filter is plain SQL. Two homes sharing one database never see each other's hits.
#pragma once

#include "listdb/filter_expression.h"

#include <cstdint>
#include <string>

namespace orv::listdb {
class Database;
}

namespace orv::views {

class SearchHits {
public:
    // settingsFolder ends with "/"; the file is chosen by the database folder open at each use.
    SearchHits(listdb::Database &db, std::string settingsFolder);
    ~SearchHits();
    SearchHits(const SearchHits &) = delete;
    SearchHits &operator=(const SearchHits &) = delete;

    // The hits file for a database folder.
    static std::string fileFor(const std::string &settingsFolder, const std::string &databaseFolder);
    // The attach name inside the list connection.
    static constexpr const char *kSchema = "orvhits";

    // Attaches (creating) the file of the database now open; a damaged file is made anew, empty.
    // Throws listdb::SqlError.
    void attach();
    // "Index" IN the hits.
    listdb::SqlFragment filter();
    std::int64_t count();
    // Forgets every hit (a damaged file is made anew; a server's failure is thrown).
    void clear();

private:
    void open(const std::string &folder);
    void detach();
    void remake(const std::string &folder);

    listdb::Database &db_;
    std::string settingsFolder_;
    std::string attachedFolder_;
};

} // namespace orv::views
