// `orvantis db SUB ...`: creating, opening and describing the list database; the maintenance
// subcommands (repair, optimize, rename, recent) come from cmd_db_maintenance.cpp.
#include "cli/cmd_db_copy.h"
#include "cli/cmd_db_maintenance.h"
#include "cli/commands.h"
#include "cli/server_password.h"

#include "listdb/create_tables.h"
#include "listdb/pg_connection.h"
#include "listdb/pg_schema.h"
#include "listdb/pg_uri.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::cli {

namespace {
// A folder given on the command line, made absolute so that the stored DBPath works from anywhere.
std::string absoluteFolder(const std::string &dir) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(dir), ec);
    if (ec)
        return dir;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Where the open list is, for people: its folder, or the URI of its server (never with a password).
std::string shownLocation(const app::Application &app) {
    return app.db.store().keepsTableFiles() ? app.db.folder() : app.db.DBPath;
}

// Stores the opened folder as DBPath and saves the database's side files and the recent list.
int remember(CommandContext &ctx) {
    if (!ctx.app.settings.WriteDBPath()) {
        std::cerr << "ERROR: cannot write " << ctx.app.settings.settingsFolder() << "Settings.ini\n";
        return ExitFailed;
    }
    return ctx.saveList() ? ExitOk : ExitFailed;
}

// The list's tables in a PostgreSQL database. A password written in the URI is taken out of it and
// kept with the other secrets; else the one kept for that URI is used (or libpq's own sources).
Work dbCreateOnServer(CommandContext &ctx, const std::string &given) {
    listdb::PgUri target;
    try {
        target = listdb::splitPassword(given);
    } catch (const std::invalid_argument &e) {
        std::cerr << "ERROR: " << e.what() << "\n";
        return endedEarly(ctx, ExitUsage);
    }
    return [target](CommandContext &ctx) -> int {
        try {
            std::optional<std::string> password = serverPassword(ctx, target);
            if (!password)
                return ExitFailed;
            listdb::PgConnection server(target.uri, *password);
            listdb::createPgSchema(server);
            std::cout << "Created the list's tables in " << target.uri << " (" << server.serverVersionText()
                      << ")\n";
        } catch (const std::exception &e) {
            std::cerr << "ERROR: the list could not be created in " << target.uri << ": " << e.what() << "\n";
            return ExitFailed;
        }
        // The new list becomes the current one, as a new folder does.
        if (!ctx.app.openDatabase(target.uri))
            return ExitFailed;
        return remember(ctx);
    };
}

Work dbCreate(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(1, 1);
    if (listdb::isPostgresUri(args.positional()[0]))
        return dbCreateOnServer(ctx, args.positional()[0]);
    const std::string dir = absoluteFolder(args.positional()[0]);
    if (listdb::databaseexistsindirectory(dir)) {
        std::cerr << "ERROR: " << dir << " holds a database already (see orvantis db open)\n";
        return endedEarly(ctx, ExitFailed);
    }
    return [=](CommandContext &ctx) mutable -> int {
        try {
            if (!ctx.app.createDatabase(dir))
                return ExitFailed;
        } catch (const std::exception &e) {
            std::cerr << "ERROR: the database could not be created in " << dir << ": " << e.what() << "\n";
            return ExitFailed;
        }
        std::cout << "Created the database in " << ctx.app.db.folder() << "\n";
        return remember(ctx);
    };
}

Work dbOpen(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(1, 1);
    const std::string given = args.positional()[0];
    if (listdb::isPostgresUri(given)) {
        try {
            listdb::splitPassword(given); // a password parameter is refused before anything opens
        } catch (const std::invalid_argument &e) {
            std::cerr << "ERROR: " << e.what() << "\n";
            return endedEarly(ctx, ExitUsage);
        }
    }
    const std::string target = listdb::isPostgresUri(given) ? given : absoluteFolder(given);
    return [=](CommandContext &ctx) mutable -> int {
        // The Create/Open dialog's checks on the folder, then the opening with its questions.
        if (!ctx.app.openDatabase(target)) {
            if (!ctx.app.openErrorShown) // else the error said it already
                std::cerr << "ERROR: no database was opened in " << listdb::uriForDisplay(target) << "\n";
            return ExitFailed;
        }
        std::cout << "Opened \"" << ctx.app.db.DatabaseName << "\" in " << shownLocation(ctx.app) << "\n";
        return remember(ctx);
    };
}

Work dbInfo(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(0, 0);
    return [=](CommandContext &ctx) mutable -> int {
        listdb::Database &db = ctx.app.db;
        std::cout << "Name:\t" << db.DatabaseName << "\n";
        for (const auto &[label, value] : db.store().location())
            std::cout << label << ":\t" << value << "\n";
        std::cout << (db.store().keepsTableFiles() ? "Folder:\t" : "Local files:\t") << db.folder() << "\n"
                  << "Entries:\t" << db.countEntries() << "\n"
                  << "Groups:\t" << ctx.app.settings.Cats.size() << "\n";
        if (!db.store().keepsTableFiles())
            return ExitOk;
        std::cout << "Tables:\n";
        for (listdb::TableId t : listdb::kOpenOrder) {
            std::string file = listdb::findFileIgnoringCase(db.folder(), listdb::tableDef(t).file);
            std::error_code ec;
            auto size = fs::file_size(file, ec);
            std::cout << "  " << fs::path(file).filename().string() << "\t" << (ec ? 0 : size) << " bytes\n";
        }
        return ExitOk;
    };
}

// The subcommands in the order they are listed: these three, then the maintenance ones.
const std::vector<DbSubcommand> &subcommands() {
    static const std::vector<DbSubcommand> all = [] {
        std::vector<DbSubcommand> v = {
            {"create", "create a database in a folder and make it the current one", Needs::Settings,
             "Usage: orvantis db create DIR\n"
             "       orvantis db create postgresql://USER@HOST[:PORT]/DBNAME[?sslmode=verify-full]\n\n"
             "Creates the folder when missing and the five tables in it, opens the new database and\n"
             "stores the folder as DBPath. A folder that holds a database already is refused.\n"
             "With a PostgreSQL URI: makes the list's tables, indexes and schema version in that\n"
             "(existing, empty) database, opens it and stores the URI as DBPath. A password written in\n"
             "the URI (USER:PASSWORD@HOST) is taken out and kept in the keyring (or the owner-only\n"
             "secrets file), never in Settings.ini.\n",
             dbCreate},
            {"open", "open the database of a folder or server and make it the current one", Needs::Settings,
             "Usage: orvantis db open DIR\n"
             "       orvantis db open postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?sslmode=...]\n\n"
             "Opens the database in DIR as the Create/Open command does: a missing folder may be\n"
             "created, a folder without a database may get one, an older database is upgraded and a\n"
             "damaged one repaired, each after its question (answer with --yes / --no). The folder is\n"
             "then stored as DBPath and put at the top of the recent databases.\n"
             "With a PostgreSQL URI: opens the list kept in that database (a database without the\n"
             "list's tables gets the question to create them). A password in the URI is moved to the\n"
             "keyring (or the owner-only secrets file); without one, the password kept for that URI is\n"
             "used. The URI is stored without the password. A server that cannot be reached or refuses\n"
             "the login: one error, exit 1, nothing stored.\n",
             dbOpen},
            {"info", "show the current database: name, folder, entries, groups, table files", Needs::ListRead,
             "Usage: orvantis db info\n\n"
             "Opens the database of the stored DBPath and prints its name, folder, number of entries,\n"
             "number of groups and the table files with their sizes. For a list on PostgreSQL: its\n"
             "name, the server's URI, the server's version, the schema version, the local folder of\n"
             "this home's files (change log, send lists), entries and groups.\n",
             dbInfo},
        };
        v.push_back(dbCopyCommand());
        for (const auto &m : dbMaintenanceCommands())
            v.push_back(m);
        return v;
    }();
    return all;
}

std::string usage() {
    std::string u = "Usage: orvantis db SUBCOMMAND [ARGS]\n\nSubcommands:\n";
    for (const auto &c : subcommands()) {
        std::string name = c.name;
        u += "  " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') + c.summary + "\n";
    }
    for (const auto &c : subcommands())
        u += std::string("\n") + c.usage;
    return u;
}

} // namespace

std::string dbUsage() {
    return usage();
}

Work dbRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    if (raw.empty())
        throw UsageError("missing subcommand");
    for (const auto &c : subcommands())
        if (raw[0] == c.name) {
            ctx.needs = c.needs;
            return c.run(ctx, std::vector<std::string>(raw.begin() + 1, raw.end()));
        }
    throw UsageError("unknown subcommand " + raw[0]);
}

} // namespace orv::cli
