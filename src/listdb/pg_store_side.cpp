// The side data of a list on PostgreSQL, kept in the server's database so every operator of the list
// sees the same: the name and entry count in orvantis_info, the group list in mailcats, the error
// list in mailerrors.
#include "core/settings_files.h"
#include "core/shared_list.h"
#include "core/text.h"
#include "listdb/pg_list_store.h"
#include "listdb/pg_schema.h"

#include <charconv>
#include <set>

namespace orv::listdb {

namespace {
std::vector<std::string> keptGroups(PgConnection &c) {
    PgResult r = c.exec("SELECT \"Category\" FROM mailcats ORDER BY \"Position\"");
    std::vector<std::string> groups;
    for (int i = 0; i < r.rows(); ++i)
        groups.push_back(r.text(i, 0));
    return groups;
}

bool groupsKept(PgConnection &c) {
    return c.exec("SELECT 1 FROM orvantis_info WHERE \"Key\" = $1", {std::string(kPgGroupsKeptKey)}).rows() >
           0;
}

const char *kUpsertInfo = "INSERT INTO orvantis_info (\"Key\", \"Value\") VALUES ($1, $2) "
                          "ON CONFLICT (\"Key\") DO UPDATE SET \"Value\" = EXCLUDED.\"Value\"";
int parsedInt(const std::string &text) {
    int v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}
} // namespace

bool PgListStore::keepsTableFiles() const {
    return false;
}

std::vector<std::pair<std::string, std::string>> PgListStore::location() {
    PgConnection &c = connection();
    const std::string version = c.exec("SHOW server_version").text(0, 0);
    const std::optional<int> schema = pgSchemaVersion(c);
    return {{"Server", uri_},
            {"PostgreSQL", version},
            {"Schema version", schema ? std::to_string(*schema) : std::string("none")}};
}

DBInfo PgListStore::readInfo() {
    PgResult r = connection().exec("SELECT \"Key\", \"Value\" FROM orvantis_info "
                                   "WHERE \"Key\" IN ('DatabaseName', 'Records', 'Groups')");
    DBInfo info;
    for (int i = 0; i < r.rows(); ++i) {
        const std::string key = r.text(i, 0), value = r.text(i, 1);
        if (key == "DatabaseName")
            info.DatabaseName = value;
        else
            (key == "Records" ? info.Records : info.Groups) = parsedInt(value);
    }
    return info;
}

void PgListStore::writeInfo(const DBInfo &info) {
    PgConnection &c = connection();
    pgTransaction(c, [&] {
        c.exec(kUpsertInfo, {std::string("DatabaseName"), info.DatabaseName});
        c.exec(kUpsertInfo, {std::string("Records"), std::to_string(info.Records)});
        c.exec(kUpsertInfo, {std::string("Groups"), std::to_string(info.Groups)});
        return true;
    });
}

std::optional<std::vector<std::string>> PgListStore::readGroups() {
    PgConnection &c = connection();
    if (!groupsKept(c))
        return std::nullopt;
    std::vector<std::string> groups = keptGroups(c);
    core::sortListItems(groups);
    return groups;
}

std::vector<std::string> PgListStore::saveGroups(const std::vector<std::string> &atRead,
                                                 const std::vector<std::string> &ours) {
    PgConnection &c = connection();
    return pgTransaction(c, [&] {
        // The table lock orders two programs' merges: the second reads the first one's list.
        c.run("LOCK TABLE mailcats IN EXCLUSIVE MODE");
        std::vector<std::string> merged =
            groupsKept(c) ? core::mergeSharedList(atRead, ours, keptGroups(c)) : ours;
        c.run("DELETE FROM mailcats");
        std::set<std::string> seen; // the table keeps a group once, whatever its letter case
        int position = 0;
        std::vector<std::string> written;
        for (const std::string &g : merged) {
            if (!seen.insert(core::lowerAscii(g)).second)
                continue;
            c.exec("INSERT INTO mailcats (\"Position\", \"Category\") VALUES ($1, $2)",
                   {pgValue(position++), g});
            written.push_back(g);
        }
        c.exec(kUpsertInfo, {std::string(kPgGroupsKeptKey), std::string("1")});
        return written;
    });
}

bool PgListStore::keepsErrorList() const {
    return true;
}

void PgListStore::addErrorLine(const std::string &line) {
    // A connection of its own: the request that failed may have left the list's connection inside a
    // failed transaction, and its rollback must not take the line with it.
    sideConnection().exec("INSERT INTO mailerrors (\"Line\") VALUES ($1)", {line});
}

std::vector<std::string> PgListStore::errorLines() {
    PgResult r = connection().exec("SELECT \"Line\" FROM mailerrors ORDER BY \"Index\"");
    std::vector<std::string> lines;
    for (int i = 0; i < r.rows(); ++i)
        lines.push_back(r.text(i, 0));
    return lines;
}

void PgListStore::rewriteErrorLines(
    const std::function<std::vector<std::string>(const std::vector<std::string> &)> &merge) {
    PgConnection &c = connection();
    pgTransaction(c, [&] {
        c.run("LOCK TABLE mailerrors IN EXCLUSIVE MODE"); // adding a line waits for the rewrite
        const std::vector<std::string> lines = merge(errorLines());
        c.run("DELETE FROM mailerrors");
        for (const std::string &line : lines)
            c.exec("INSERT INTO mailerrors (\"Line\") VALUES ($1)", {line});
        return true;
    });
}

} // namespace orv::listdb
