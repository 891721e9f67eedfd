// Upgrade of an older database: entries tables with the fields of the earlier versions get the
// current fields in three steps, each with its own questions and closing message.
#pragma once

#include <string>
#include <vector>

namespace orv::core {
class Operator;
class Logs;
} // namespace orv::core

namespace orv::listdb {

// The fields of the entries table in the file (empty when it cannot be read).
std::vector<std::string> entriesTableFields(const std::string &folder);

// Runs the v1.1, v2.0 and v4.0 steps on the folder. The v1.1 and v2.0 steps run only for an entries
// table that lacks their fields. Each restructure keeps a copy of the file first and runs in one
// transaction, so no row is lost whatever the outcome. Throws for a failure outside the steps
// (e.g. "No database found in folder").
void UpgradeDatabase(const std::string &folder, core::Operator &op, core::Logs *logs = nullptr);

} // namespace orv::listdb
