// The password of a list on a PostgreSQL server, for the commands that connect to one.
#pragma once

#include "cli/command.h"
#include "listdb/pg_uri.h"

#include <optional>
#include <string>

namespace orv::cli {

// A password written in the URI is kept in the keyring (or the owner-only secrets file) under the
// URI's name, and the operator told so; without one, the password kept for the URI is used ("" when
// none: libpq's own sources then apply). nullopt, with the error shown, when it could not be kept.
std::optional<std::string> serverPassword(CommandContext &ctx, const listdb::PgUri &target);

} // namespace orv::cli
