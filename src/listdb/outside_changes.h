// What other programs (the command line, a cron job, another desk) changed in the open list since
// a window last looked: which of the parts it shows needs reading again.
#pragma once

namespace orv::listdb {

struct OutsideChanges {
    bool entries = false;   // the entries table (mailist)
    bool figures = false;   // the daily and per-group statistics (mailstat, mailsubs)
    bool schedules = false; // the schedule table (mailschd)
    bool any() const { return entries || figures || schedules; }
};

} // namespace orv::listdb
