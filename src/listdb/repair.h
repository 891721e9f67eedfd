// Repair of one table file: an integrity check, and for a damaged file a rebuild of every readable
// row into a fresh file, the damaged file kept beside it.
#pragma once

#include "listdb/schema.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orv::listdb {

struct RepairResult {
    bool damaged = false;        // the check found damage and the table was rebuilt
    std::int64_t rowsKept = 0;   // rows written to the fresh file
    int unreadableStretches = 0; // runs of rows that could not be read and were left behind
    std::string damagedCopy;     // where the damaged file now lies (empty when undamaged)
};

// Checks the table file and rebuilds it when damaged. progress gets 0..100; log gets the repair
// log's messages (the caller decides where they go). The table must not be attached anywhere.
// Throws when the file cannot be checked or rebuilt at all (the original file is then in place).
RepairResult RepairTableFile(const std::string &path, TableId table,
                             const std::function<void(int percent)> &progress = {},
                             const std::function<void(const std::string &message)> &log = {});

} // namespace orv::listdb
