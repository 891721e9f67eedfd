// The three upgrade steps of an older entries table (and the statistics table of v4.0). Every
// restructure copies the file aside first and swaps the table in one transaction after checking
// that every row arrived.
#include "listdb/upgrade.h"

#include "core/logs.h"
#include "core/operator.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::listdb {

using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {
// Shown before a step's work begins, either through inform or as the text of an OK/Cancel box,
// because restructure itself reports no progress while it copies and rebuilds.
const char *kWait =
    "This process may take several minutes on a large database, during which you will see nothing "
    "in the taskbar.  Please wait until you are advised that the process is complete!  Do not run "
    "Orvantis again!";
// Appended to every step's question, so answering No is the way out of a step for a user without a
// backup.
const char *kBackedUp = "If you have not backed up your database then click 'No'!";

struct Field {
    std::string name, type;
};

std::vector<Field> fieldsOf(sqlite3 *db, const std::string &table) {
    std::vector<Field> out;
    Statement info(db, "PRAGMA table_info(" + quoteIdent(table) + ")");
    while (info.step())
        out.push_back({info.getText(1), info.getText(2)});
    return out;
}

// Names are compared case-insensitively, byte by byte, after checking that the lengths match, so
// "index" matches "Index" but "Index2" does not.
bool hasField(const std::vector<Field> &fields, const std::string &name) {
    return std::any_of(fields.begin(), fields.end(), [&](const Field &f) {
        return f.name.size() == name.size() &&
               std::equal(f.name.begin(), f.name.end(), name.begin(), [](char a, char b) {
                   return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
               });
    });
}

// A free name beside the file: "mailist before v2.0 upgrade.DAT", then " 2", " 3" ... before the extension.
std::string copyName(const std::string &file, const std::string &label) {
    fs::path p(file);
    std::string stem = (p.parent_path() / p.stem()).string() + " before " + label + " upgrade";
    std::string ext = p.extension().string();
    // With an error code, fs::exists reports false on failure instead of throwing, so an
    // unreadable folder ends the search at the name being tried. Example: "/data/mailist.DAT" with
    // label "v2.0", when the first name is taken, gives "/data/mailist before v2.0 upgrade 2.DAT".
    std::error_code ec;
    std::string name = stem + ext;
    for (int n = 2; fs::exists(name, ec); ++n)
        name = stem + " " + std::to_string(n) + ext;
    return name;
}

// Rebuilds the table with the first `count` fields of its current definition (fields of the old
// table that are not among them are kept after them) and the named indexes. Keeps a copy first.
void restructure(const std::string &file, TableId id, size_t count, const std::vector<std::string> &indexes,
                 const std::string &label) {
    const TableDef &def = tableDef(id);
    const std::string table = def.schema;
    Connection db(file, false);
    std::vector<Field> old = fieldsOf(db, table);
    // No fields means the table is missing, and this throw comes before any copy is made.
    if (old.empty())
        throw std::runtime_error("Table " + table + " not found in " + file);
    {
        // VACUUM INTO writes a complete copy of the database to the bound name. It runs before the
        // Transaction below is opened because SQLite refuses VACUUM inside a transaction.
        Statement copy(db, "VACUUM main INTO ?");
        copy.bind(1, copyName(file, label));
        copy.run();
    }
    // cols is the column list of the new table. common lists only the columns found in both the
    // old table and the new definition, so a new column is left to its declaration in every row.
    // Example: count 5 over an old table of four fields without Index gives five columns but
    // copies four.
    std::string cols, common;
    std::vector<Field> target;
    for (size_t i = 0; i < count && i < def.columns.size(); ++i) {
        const auto &c = def.columns[i];
        cols += (i ? ", " : "") + quoteIdent(c.name) + " " + c.decl;
        // Only the names matter here: target is the set of names that the old fields are checked
        // against next.
        target.push_back({c.name, ""});
        if (hasField(old, c.name))
            common += (common.empty() ? "" : ", ") + quoteIdent(c.name);
    }
    for (const auto &f : old) { // fields we do not know are carried along, never dropped
        if (hasField(target, f.name))
            continue;
        // An unknown field keeps its old declared type, or none when it had none, and it is always
        // copied.
        cols += ", " + quoteIdent(f.name) + (f.type.empty() ? "" : " " + f.type);
        common += (common.empty() ? "" : ", ") + quoteIdent(f.name);
    }
    // The new table is built under a side name, and a leftover from an earlier failed run is
    // dropped first.
    const std::string fresh = quoteIdent(table + "_upgrade");
    Transaction tx(db);
    exec(db, "DROP TABLE IF EXISTS " + fresh);
    exec(db, "CREATE TABLE " + fresh + " (" + cols + ")");
    // ORDER BY rowid keeps the rows in their old order in the new table.
    exec(db, "INSERT INTO " + fresh + " (" + common + ") SELECT " + common + " FROM " + quoteIdent(table) +
                 " ORDER BY rowid");
    // The two fallbacks differ (0 and -1), so two unreadable counts never pass as equal.
    auto before = queryInt(db, "SELECT count(*) FROM " + quoteIdent(table)).value_or(0);
    auto after = queryInt(db, "SELECT count(*) FROM " + fresh).value_or(-1);
    // This throw comes before the drop and rename, so the old table is never replaced when the
    // counts differ.
    if (before != after)
        throw std::runtime_error("rows were lost while restructuring " + file);
    exec(db, "DROP TABLE " + quoteIdent(table));
    exec(db, "ALTER TABLE " + fresh + " RENAME TO " + quoteIdent(table));
    // An index is made only when it is both in the table's definition and named by the caller, and
    // it is made on the renamed table. Names the definition lacks are ignored.
    for (const auto &ix : def.indexes)
        if (std::find(indexes.begin(), indexes.end(), ix.name) != indexes.end())
            exec(db, std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + quoteIdent(ix.name) +
                         " ON " + quoteIdent(table) + " (" + ix.columns + ")");
    tx.commit();
    // This is set after the commit, outside any transaction, where SQLite accepts a change of
    // journal mode.
    exec(db, std::string("PRAGMA journal_mode=") + kJournalMode);
}

// Callers treat an empty result as no entries file in the folder.
std::string entriesFile(const std::string &folder) {
    return findFileIgnoringCase(folder, "mailist.DAT");
}

// Only an explicit Yes counts as consent; any other answer skips the step.
bool ask(core::Operator &op, const std::string &question) {
    return op.messageBox(BoxKind::Warning, Buttons::YesNo, question) == Answer::Yes;
}

// Logging is optional: without Logs the failure text is dropped, and only the operator's warning
// remains.
void debug(core::Logs *logs, const std::string &step) {
    if (logs)
        logs->debug("UpgradeDatabase", step);
}
} // namespace

// Any exception while opening or reading is passed to debugCaught and gives an empty list, the
// same as a missing file or table.
std::vector<std::string> entriesTableFields(const std::string &folder) {
    std::vector<std::string> out;
    std::string file = entriesFile(folder);
    if (file.empty())
        return out;
    try {
        Connection db(file, false);
        for (const auto &f : fieldsOf(db, "mailist"))
            out.push_back(f.name);
    } catch (const std::exception &) {
        core::debugCaught("UpgradeDatabase");
    }
    return out;
}

void UpgradeDatabase(const std::string &folderIn, core::Operator &op, core::Logs *logs) {
    const std::string folder = withSlash(folderIn);
    // Only names are filled in, because hasField compares names alone.
    std::vector<Field> fields;
    for (const auto &n : entriesTableFields(folder))
        fields.push_back({n, ""});

    // v1.1: the auto-increment key in front of the four old fields.
    if (!entriesFile(folder).empty() && !fields.empty() && !hasField(fields, "Index")) {
        // Asked only when the entries table exists, is readable and lacks Index; otherwise this
        // step passes silently.
        if (ask(op, std::string(
                        "ORV will now check that your database has all the required fields for v1.1 "
                        "compatiblity and will add any fields that are required.\n\nThis could cause all "
                        "of the contents of your mailing list database to be lost.  Are you sure you want "
                        "to continue?\n\n") +
                        kBackedUp)) {
            op.inform(kWait);
            try {
                // These are the first five columns of the current definition; any other fields of
                // the old table are carried after them.
                restructure(entriesFile(folder), TableId::Entries, 5, {"ByCategory", "ByBounce", "ByItem"},
                            "v1.1");
                op.inform("Table Upgraded to v1.1!");
            } catch (const std::exception &e) {
                debug(logs, std::string("v1.1: ") + e.what());
                // A failure is only reported, and the v2.0 step still follows.
                op.warn("Upgrade to v1.1 was not completed.  Your database may already be in v1.0 format.");
            }
        }
    }

    // v2.0: names and sending rights.
    fields.clear();
    // The fields are read again because the v1.1 restructure may have changed them.
    for (const auto &n : entriesTableFields(folder))
        fields.push_back({n, ""});
    // Asked when any of Name, Salutation or SendRights is missing. An unreadable or absent table
    // skips the step.
    if (!fields.empty() &&
        (!hasField(fields, "Name") || !hasField(fields, "Salutation") || !hasField(fields, "SendRights"))) {
        if (ask(op, std::string(
                        "ORV will now check that your database has all the required fields for v2.0 "
                        "compatiblity and will add any fields that are required\n\n  This could cause all "
                        "of the contents of your mailing list database to be lost.  Are you sure you want "
                        "to continue?\n\n") +
                        kBackedUp)) {
            op.inform(kWait);
            try {
                // Eight columns of the current definition this time. Fields already present keep
                // their values because the copy goes by name.
                restructure(entriesFile(folder), TableId::Entries, 8, {"ByCategory", "ByBounce", "ByItem"},
                            "v2.0");
                op.inform("Table Upgraded!");
            } catch (const std::exception &e) {
                debug(logs, std::string("v2.0: ") + e.what());
                op.warn("Upgrade to v2.0 was not completed.  Your database may already be in v2.0 format.");
            }
        }
    }

    // v4.0: always asked.
    if (!ask(op, std::string(
                     "ORV will now check that your database has all the required fields for v4.0 "
                     "compatiblity and will add any fields that are required.\n\nThere is the possibility "
                     "that this process could corrupt your database.  Are you sure you want to "
                     "continue?\n\n") +
                     kBackedUp))
        return;
    // The wait text also serves as a last chance: Cancel ends here with nothing changed.
    if (op.messageBox(BoxKind::Information, Buttons::OkCancel, kWait) == Answer::Cancel)
        return;
    // This is thrown outside the try below, so it reaches the caller rather than becoming the
    // closing warning.
    if (!databaseexistsindirectory(folder))
        throw std::runtime_error("No database found in folder");
    try {
        const auto &entryCols = tableDef(TableId::Entries).columns;
        // The entries table counts as current only when it has every column of the current
        // definition, compared by name. Any gap rebuilds it with all columns and five indexes.
        bool entriesCurrent = true;
        fields.clear();
        for (const auto &n : entriesTableFields(folder))
            fields.push_back({n, ""});
        for (const auto &c : entryCols)
            entriesCurrent = entriesCurrent && hasField(fields, c.name);
        if (!entriesCurrent)
            restructure(entriesFile(folder), TableId::Entries, entryCols.size(),
                        {"ByCategory", "ByBounce", "ByItem", "ByName", "BySearchHit"}, "v4.0");
        // A missing statistics file is created rather than upgraded. An existing one that lacks
        // Total is rebuilt with all current columns and no named indexes.
        std::string stats = findFileIgnoringCase(folder, "mailstat.DAT");
        if (stats.empty()) {
            CreateTables(folder, TableChoice::StatsOnly);
        } else {
            // The Connection is a temporary that lives until the end of this statement, so the
            // file is closed again before restructure opens it.
            const std::vector<Field> sf = fieldsOf(Connection(stats, false), "mailstat");
            if (!hasField(sf, "Total"))
                restructure(stats, TableId::Stats, tableDef(TableId::Stats).columns.size(), {}, "v4.0");
        }
        // This runs after both tables are settled, whichever branch was taken above.
        CreateTables(folder, TableChoice::AddedLast);
        op.inform("Table Upgraded!");
    } catch (const std::exception &e) {
        debug(logs, std::string("v4.0: ") + e.what());
        op.warn(
            "Upgrade to v4.0 was not completed.  It is now recommended that you do an Optimize and Repair "
            "using Edit|Other|Optimize Database.");
    }
}

} // namespace orv::listdb
