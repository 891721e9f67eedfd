// The run routine (reading the arguments, returning the work) and help text of each command, for the
// command table (commands.cpp).
#pragma once

#include "cli/command.h"

#include <string>
#include <vector>

namespace orv::cli {

// For one id it declares the pair the table needs: idRun, which reads the arguments and returns
// the Work, and idUsage, the full help text. For example, ORV_COMMAND(checkAddress) declares
// checkAddressRun and checkAddressUsage, for the table's command "check-address".
#define ORV_COMMAND(id)                                                                                      \
    Work id##Run(CommandContext &ctx, const std::vector<std::string> &args);                                 \
    std::string id##Usage();

// One line for each routine pair the table names; the macro is undefined after the list so it does
// not reach the files that include this one.
ORV_COMMAND(add)
ORV_COMMAND(backup)
ORV_COMMAND(bounce)
ORV_COMMAND(change)
ORV_COMMAND(checkAddress)
ORV_COMMAND(classify)
ORV_COMMAND(compose)
ORV_COMMAND(config)
ORV_COMMAND(db)
ORV_COMMAND(deleteAll)
ORV_COMMAND(exportList)
ORV_COMMAND(folders)
ORV_COMMAND(groups)
ORV_COMMAND(harvest)
ORV_COMMAND(harvestContacts)
ORV_COMMAND(harvestFiles)
ORV_COMMAND(import)
ORV_COMMAND(list)
ORV_COMMAND(maillog)
ORV_COMMAND(mergeGroups)
ORV_COMMAND(outbox)
ORV_COMMAND(remove)
ORV_COMMAND(resetBounces)
ORV_COMMAND(rtf2html)
ORV_COMMAND(scan)
ORV_COMMAND(scanExceptions)
ORV_COMMAND(schedule)
ORV_COMMAND(send)
ORV_COMMAND(sendTest)
ORV_COMMAND(stats)

ORV_COMMAND(batch)
ORV_COMMAND(bounced)
ORV_COMMAND(errors)
ORV_COMMAND(info)
ORV_COMMAND(log)
ORV_COMMAND(removed)
ORV_COMMAND(search)
ORV_COMMAND(view)

#undef ORV_COMMAND

} // namespace orv::cli
