// `orvantis db copy SOURCE TARGET`: a whole list copied between database folders and PostgreSQL
// databases.
#pragma once

#include "cli/cmd_db_maintenance.h"

namespace orv::cli {

DbSubcommand dbCopyCommand();

} // namespace orv::cli
