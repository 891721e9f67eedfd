// Opening a list kept on a PostgreSQL server, named by a connection URI in DBPath: the password from
// the secret store, the "create it?" question for a database without a list, and the operator's own
// folder on this computer for what stays per operator (change log, send lists, back-ups).
#pragma once

#include "listdb/database.h"
#include "listdb/services.h"

#include <string>

namespace orv::listdb {

// The folder of this home that holds the per-operator files of the list at that URI (without a
// password): settingsFolder + "lists/" + a name made from the URI.
std::string serverListFolder(const std::string &settingsFolder, const std::string &uri);

// Opens the list at the URI as the current database, or leaves the open one as it was when the
// operator declines to create a list there. A password in the URI is moved to the secret store (the
// stored DBPath never holds it). Throws when the server cannot be reached, refuses the login or
// holds a list of a later version: nothing is changed then.
void openServerList(Database &db, Services &ctx, const std::string &stored);

} // namespace orv::listdb
