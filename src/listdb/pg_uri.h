// A list on a PostgreSQL server is named by a connection URI (postgresql://user@host:port/dbname).
// The password never stays in that text: it is taken out and kept with the other secrets.
#pragma once

#include <optional>
#include <string>

namespace orv::listdb {

// Whether the text names a PostgreSQL database rather than a folder.
bool isPostgresUri(const std::string &text);

struct PgUri {
    std::string uri;                     // the URI without a password
    std::optional<std::string> password; // the password it held, decoded
};

// Takes the password out of the URI's user part ("user:secret@host"); throws std::invalid_argument
// for a URI that carries one as a parameter ("?password=..."), which would be stored as written.
PgUri splitPassword(const std::string &uri);

// The text to show for a stored database: a URI without any password in it (a password parameter's
// value becomes "***"); any other text as it is. Never throws.
std::string uriForDisplay(const std::string &text);

// The name its password is kept under in the secret store.
std::string pgSecretName(const std::string &uriWithoutPassword);

} // namespace orv::listdb
