// Opening a list on a PostgreSQL server: connect with the kept password, check or create the list's
// schema, then make it the current list with a local folder for the per-operator files.
#include "listdb/open_server_list.h"

#include "core/operator.h"
#include "core/secrets.h"
#include "core/settings.h"
#include "listdb/open_database.h"
#include "listdb/pg_list_store.h"
#include "listdb/pg_schema.h"
#include "listdb/pg_uri.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orv::listdb {

std::string serverListFolder(const std::string &settingsFolder, const std::string &uri) {
    // Readable, and unique through a hash of the whole URI (two URIs may differ only in punctuation).
    std::string name;
    for (char c : uri.substr(uri.find("://") == std::string::npos ? 0 : uri.find("://") + 3))
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : uri)
        hash = (hash ^ c) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return withSlash(settingsFolder) + "lists/" + name.substr(0, 80) + "-" + hex + "/";
}

void openServerList(Database &db, Services &ctx, const std::string &stored) {
    const PgUri target = splitPassword(stored);
    core::SecretStore &secrets = ctx.settings->secrets();
    const std::string secretName = pgSecretName(target.uri);
    const std::string password = target.password ? *target.password : secrets.get(secretName).value_or("");

    std::unique_ptr<PgListStore> store;
    try {
        {
            PgConnection server(target.uri, password);
            const std::optional<int> version = pgSchemaVersion(server);
            if (!version) {
                db.HideSplashScreen();
                if (ctx.op.messageBox(core::BoxKind::Information, core::Buttons::YesNo,
                                      "A database cannot be located in " + target.uri +
                                          ". Do you want to create a database here?") != core::Answer::Yes)
                    return; // nothing changed: the database open before stays open
                createPgSchema(server);
            } else if (*version < kPgSchemaVersion) {
                upgradePgSchema(server);
            }
        }
        store = std::make_unique<PgListStore>(target.uri, password);
    } catch (const std::exception &e) {
        throw std::runtime_error("The list on " + target.uri + " could not be opened: " + e.what());
    }

    // Kept once the server took it: a mistyped password never replaces the one that works.
    if (target.password && !secrets.put(secretName, *target.password))
        throw std::runtime_error(std::string("The password of ") + target.uri + " could not be kept in the " +
                                 secrets.kind());

    const std::string folder = serverListFolder(ctx.settings->settingsFolder(), target.uri);
    fs::create_directories(folder);
    db.DatabaseOpen = false;
    db.Closetables();
    db.useStore(std::move(store));
    db.setFolder(folder);
    finishOpening(db, ctx, folder, target.uri);
}

} // namespace orv::listdb
