// Column and index definitions of the list database's tables. Texts are stored whole (the declared
// sizes guide the screens only); text columns with a case-insensitive index compare NOCASE.
#include "listdb/schema.h"

#include "listdb/sql.h"

#include <stdexcept>

namespace orv::listdb {

namespace {
// Shared declaration of the integer key column. AUTOINCREMENT makes SQLite never hand out a key
// used before, even after its row was deleted.
const char *kAutoKey = "INTEGER PRIMARY KEY AUTOINCREMENT";

// Rows inserted without Bounces or SendRights get 0 and 1. Each index repeats COLLATE NOCASE for
// its text column, so a lookup on that column with NOCASE comparison can use the index.
const TableDef kEntries{TableId::Entries,
                        "mailist",
                        "mailist.DAT",
                        {{"Index", kAutoKey},
                         {"Item", "TEXT COLLATE NOCASE"},
                         {"Category", "TEXT COLLATE NOCASE"},
                         {"Bounces", "INTEGER DEFAULT 0"},
                         {"Comments", "TEXT"},
                         {"Name", "TEXT COLLATE NOCASE"},
                         {"Salutation", "TEXT"},
                         {"SendRights", "INTEGER DEFAULT 1"},
                         {"Surname", "TEXT"},
                         {"Company", "TEXT"},
                         {"Address", "TEXT"},
                         {"City", "TEXT"},
                         {"State", "TEXT"},
                         {"ZIP", "TEXT"},
                         {"Country", "TEXT"},
                         {"LastBounce", "TEXT"},
                         {"Status", "INTEGER"},
                         {"NewUser", "INTEGER"},
                         {"SearchHit", "INTEGER"},
                         {"Tagged", "INTEGER"},
                         {"PlainText", "INTEGER"},
                         {"InsertDate", "TEXT"},
                         {"ExtraInt", "INTEGER"},
                         {"ExtraBool", "INTEGER"}},
                        {{"ByCategory", "\"Category\" COLLATE NOCASE", false},
                         {"ByBounce", "\"Bounces\"", false},
                         {"ByItem", "\"Item\" COLLATE NOCASE", false},
                         {"ByName", "\"Name\" COLLATE NOCASE", false},
                         {"BySearchHit", "\"SearchHit\"", false}}};

// Keyed by Date alone, with no separate indexes. NOT NULL and NOCASE on the primary key mean a
// date must be given, and two dates differing only in letter case count as the same row.
const TableDef kStats{TableId::Stats,
                      "mailstat",
                      "mailstat.DAT",
                      {{"Date", "TEXT NOT NULL COLLATE NOCASE PRIMARY KEY"},
                       {"Subscribes", "INTEGER"},
                       {"Unsubscribes", "INTEGER"},
                       {"Bounces", "INTEGER"},
                       {"Notes", "TEXT"},
                       {"Total", "INTEGER"}},
                      {}};

// The unique ByDateCategory index lets each Date and Category pair occur once. Category is
// compared case-insensitively; Date is compared with the default binary collation, since neither
// the column nor the index names another.
const TableDef kGroupStats{
    TableId::GroupStats,
    "mailsubs",
    "mailsubs.DAT",
    {{"Index", kAutoKey}, {"Date", "TEXT"}, {"Category", "TEXT COLLATE NOCASE"}, {"Count", "INTEGER"}},
    {{"ByDateCategory", "\"Date\", \"Category\" COLLATE NOCASE", true},
     {"ByCategory", "\"Category\" COLLATE NOCASE", false}}};

// Only Subject is indexed, case-insensitively; every other column is read through the key or a
// full scan.
const TableDef kMailLog{TableId::MailLog,
                        "maillog",
                        "maillog.DAT",
                        {{"Index", kAutoKey},
                         {"Date", "TEXT"},
                         {"Recipients", "TEXT"},
                         {"RecipientString", "TEXT"},
                         {"RecipientCount", "INTEGER"},
                         {"Subject", "TEXT COLLATE NOCASE"},
                         {"Body", "TEXT"},
                         {"IsHTML", "INTEGER"},
                         {"CustomHTML", "INTEGER"},
                         {"Attachments", "TEXT"},
                         {"Comments", "TEXT"},
                         {"ExtraInt", "INTEGER"},
                         {"ExtraBool", "INTEGER"}},
                        {{"BySubject", "\"Subject\" COLLATE NOCASE", false}}};

// No indexes: rows are reached by Index only. SendTable is the one BLOB column, bound through
// bindBlob.
const TableDef kSchedule{TableId::Schedule,
                         "mailschd",
                         "mailschd.dat",
                         {{"Index", kAutoKey},
                          {"BatchName", "TEXT"},
                          {"StartDate", "TEXT"},
                          {"NextSend", "TEXT"},
                          {"Frequency", "INTEGER"},
                          {"SendCount", "INTEGER"},
                          {"RecipientTotal", "INTEGER"},
                          {"RecipientSent", "INTEGER"},
                          {"Subject", "TEXT"},
                          {"Body", "TEXT"},
                          {"HTML", "INTEGER"},
                          {"Customized", "INTEGER"},
                          {"Attachments", "TEXT"},
                          {"SendType", "INTEGER"},
                          {"SendTable", "BLOB"},
                          {"Status", "INTEGER"},
                          {"SendTableFile", "TEXT"}},
                         {}};

// One address once, whatever its letter case.
const TableDef kSendList{TableId::SendList,
                         kSendListSchema,
                         "",
                         {{"Item", "TEXT NOT NULL COLLATE NOCASE PRIMARY KEY"},
                          {"Name", "TEXT"},
                          {"Salutation", "TEXT"},
                          {"Surname", "TEXT"},
                          {"Company", "TEXT"},
                          {"Sent", "INTEGER DEFAULT 0"}},
                         {}};
} // namespace

// Returns references to the namespace-level definitions, which live for the whole program. Each of
// the six enumerators returns inside the switch, so the throw is reached only by a TableId holding
// some other value, for example one cast from an int.
const TableDef &tableDef(TableId id) {
    switch (id) {
    case TableId::Entries:
        return kEntries;
    case TableId::Stats:
        return kStats;
    case TableId::MailLog:
        return kMailLog;
    case TableId::GroupStats:
        return kGroupStats;
    case TableId::Schedule:
        return kSchedule;
    case TableId::SendList:
        return kSendList;
    }
    throw std::logic_error("unknown table");
}

// Wraps the name in double quotes and doubles any quote inside it. For example, Index gives
// "Index" and a"b gives "a""b". An empty name gives "".
std::string quoteIdent(const std::string &name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The schema qualifies the table name, and each decl is appended as written. For kStats in schema
// "mailstat" this gives: CREATE TABLE IF NOT EXISTS "mailstat"."mailstat" ("Date" TEXT NOT NULL
// COLLATE NOCASE PRIMARY KEY, "Subscribes" INTEGER, ...).
std::string createTableSql(const TableDef &t, const std::string &schema) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoteIdent(schema) + "." + quoteIdent(t.schema) + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (i)
            sql += ", ";
        sql += quoteIdent(t.columns[i].name) + " " + t.columns[i].decl;
    }
    return sql + ")";
}

// Only the index name carries the schema. SQLite does not accept a qualified table after ON; the
// table is looked up in the index's own schema. A table without indexes gives an empty vector.
std::vector<std::string> createIndexSql(const TableDef &t, const std::string &schema) {
    std::vector<std::string> out;
    for (const auto &ix : t.indexes)
        out.push_back(std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                      quoteIdent(schema) + "." + quoteIdent(ix.name) + " ON " + quoteIdent(t.schema) + " (" +
                      ix.columns + ")");
    return out;
}

// Builds table and indexes under one Transaction, so a throw leaves neither half-made. Inside a
// running transaction it becomes a savepoint. IF NOT EXISTS makes a repeated call change nothing.
void createTableIn(sqlite3 *db, const std::string &schema, TableId id) {
    const TableDef &t = tableDef(id);
    Transaction tx(db);
    exec(db, createTableSql(t, schema));
    for (const auto &s : createIndexSql(t, schema))
        exec(db, s);
    tx.commit();
}

} // namespace orv::listdb
