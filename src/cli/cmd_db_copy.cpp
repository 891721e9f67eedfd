// `orvantis db copy SOURCE TARGET`: opens both ends (a folder's table files or a server's database,
// made when missing on the target side), copies the list and prints its counts and checksum.
#include "cli/cmd_db_copy.h"
#include "cli/server_password.h"

#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/list_copy.h"
#include "listdb/pg_list_store.h"
#include "listdb/pg_schema.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::cli {

namespace {
// Help text handed to the dispatcher as the usage field of the DbSubcommand built in
// dbCopyCommand.
const char *kUsage =
    "Usage: orvantis db copy [--replace] SOURCE TARGET\n\n"
    "Copies a whole list: the entries, the daily and group statistics, the mail log, the schedules,\n"
    "the group list and the database's name. SOURCE and TARGET are each a database folder or a\n"
    "PostgreSQL URI (postgresql://USER@HOST[:PORT]/DBNAME), so a list moves from a folder to a server\n"
    "and back, or from one folder to another. A target folder without a database gets one, a server\n"
    "database without the list's tables gets them. A target that holds a list already is refused\n"
    "unless --replace is given, which replaces its whole content. Entries keep their numbers. The\n"
    "copy is one transaction of the target, read back and compared before it is committed; the\n"
    "source's list is held against writes while it is read. At the end the rows of each table and a\n"
    "checksum of the tables' rows are printed: equal lists give equal checksums on either engine. A\n"
    "password written in a URI is kept in the keyring (or the owner-only secrets file).\n";

// One end of the copy, opened.
struct ListEnd {
    // Used in every message about this end, so a password written in a URI never reaches the
    // output.
    std::string shown; // the folder or the URI without its password
    // openEnd fills exactly one of folder and server; a default-built ListEnd has neither, so
    // store() may be called only on an end that openEnd returned.
    std::unique_ptr<listdb::Database> folder;
    std::unique_ptr<listdb::PgListStore> server;
    listdb::ListStore &store() { return folder ? folder->store() : *server; }
};

// The parsed form of an argument, made before anything is opened so that dbCopy can compare source
// and target and refuse a copy of a list onto itself.
struct EndText {
    std::string given;
    bool server = false;
    listdb::PgUri uri; // server: the URI without its password, and the password it held
    std::string folder;
};

// A URI keeps only the part without its password; a folder is made absolute and normalised, so
// "data/../lists" and "lists" both become the same absolute folder and compare equal in dbCopy.
EndText readEnd(const std::string &given) {
    EndText e{given, listdb::isPostgresUri(given), {}, {}};
    if (e.server) {
        e.uri = listdb::splitPassword(given); // std::invalid_argument for a password parameter
        return e;
    }
    // The error_code overload of absolute does not throw; when it fails, the given path is
    // normalised as it stands.
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(given), ec);
    e.folder = listdb::withSlash((ec ? fs::path(given) : p).lexically_normal().string());
    return e;
}

// Opens the end; the target side makes the list's tables where there are none.
ListEnd openEnd(CommandContext &ctx, const EndText &e, bool target) {
    // Any failure leaves as an exception, which dbCopy turns into "could not be opened" and exit
    // ExitFailed.
    ListEnd end;
    if (e.server) {
        end.shown = e.uri.uri;
        // An empty optional becomes the "no password" error, before any connection is tried.
        std::optional<std::string> password = serverPassword(ctx, e.uri);
        if (!password)
            throw std::runtime_error("no password");
        // Only the target gets a schema: a schema version that is not there means no tables, so
        // they are created; the connection c closes at the end of this block, before the store
        // opens its own.
        if (target) {
            listdb::PgConnection c(e.uri.uri, *password);
            if (!listdb::pgSchemaVersion(c))
                listdb::createPgSchema(c);
        }
        end.server = std::make_unique<listdb::PgListStore>(e.uri.uri, *password);
        return end;
    }
    end.shown = e.folder;
    // A folder without a database is an error for the source; for the target the folders are
    // created and every table made, so the open below finds a complete database.
    if (!listdb::databaseexistsindirectory(e.folder)) {
        if (!target)
            throw std::runtime_error(e.folder + " holds no database");
        fs::create_directories(e.folder);
        listdb::CreateTables(e.folder, listdb::TableChoice::All);
    }
    end.folder = std::make_unique<listdb::Database>();
    end.folder->setFolder(e.folder);
    // The failure is rethrown as runtime_error with a hint appended; callers catch std::exception,
    // so the original type does not matter.
    try {
        end.folder->Opentables();
    } catch (const std::exception &ex) {
        throw std::runtime_error(std::string(ex.what()) +
                                 " (open it once with orvantis db open, which upgrades "
                                 "or repairs it)");
    }
    return end;
}

// Argument checks and the same-list test run now, ending with ExitUsage; nothing is opened until
// the returned Work runs.
Work dbCopy(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--replace"});
    args.requirePositional(2, 2);
    EndText from, to;
    try {
        from = readEnd(args.positional()[0]);
        to = readEnd(args.positional()[1]);
    } catch (const std::invalid_argument &e) {
        std::cerr << "ERROR: " << e.what() << "\n";
        return endedEarly(ctx, ExitUsage);
    }
    // Only ends of the same kind can match, and a URI is compared as text after its password is
    // removed.
    if (from.server == to.server && (from.server ? from.uri.uri == to.uri.uri : from.folder == to.folder)) {
        std::cerr << "ERROR: the source and the target are the same list\n";
        return endedEarly(ctx, ExitUsage);
    }
    const bool replace = args.flag("--replace");
    // from, to and replace are captured by value, so the Work does not depend on this call's
    // locals.
    return [=](CommandContext &ctx) -> int {
        ListEnd source, target;
        try {
            // The source is opened first, so a missing source fails before the target's folder or
            // tables are made.
            source = openEnd(ctx, from, false);
        } catch (const std::exception &e) {
            std::cerr << "ERROR: the source " << from.given << " could not be opened: " << e.what() << "\n";
            return ExitFailed;
        }
        try {
            target = openEnd(ctx, to, true);
        } catch (const std::exception &e) {
            std::cerr << "ERROR: the target " << to.given << " could not be opened: " << e.what() << "\n";
            return ExitFailed;
        }
        listdb::ListCopyResult r;
        try {
            // The replace flag decides whether a target that already holds a list is accepted; any
            // error from the copy ends with ExitFailed before anything is printed.
            r = listdb::copyList(source.store(), target.store(), replace, ctx.progress());
        } catch (const std::exception &e) {
            std::cerr << "ERROR: the list was not copied to " << target.shown << ": " << e.what() << "\n";
            return ExitFailed;
        }
        std::cout << "Copied \"" << r.name << "\" from " << source.shown << " to " << target.shown << "\n";
        // One line per table from the result, then the group count and the checksum.
        for (const auto &[table, rows] : r.rows)
            std::cout << table << "\t" << rows << " rows\n";
        std::cout << "groups\t" << r.groups << "\n"
                  << "Checksum\t" << r.checksum << "\n";
        return ExitOk;
    };
}
} // namespace

// Needs::Settings rather than ListWrite: dbCopy never uses the open database, both ends are opened
// by openEnd.
DbSubcommand dbCopyCommand() {
    return {"copy", "copy a whole list between database folders and PostgreSQL databases", Needs::Settings,
            kUsage, dbCopy};
}

} // namespace orv::cli
