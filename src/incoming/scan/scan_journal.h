// The scan's journal of messages already acted on: a message whose request was carried out but which
// did not get its after-process action (the program died in between) is known again at the next scan
// by its Message-ID, else a digest of its bytes, and only receives that action. Kept 30 days.
#pragma once

#include "incoming/classify/classifier.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

typedef struct sqlite3 sqlite3;

namespace orv::incoming {

class ScanJournal {
public:
    // Attaches the journal file (mailscan.DAT in the list's folder) to the list database and drops
    // what is older than 30 days.
    ScanJournal(sqlite3 *db, const std::string &folder, std::int64_t now);

    static std::string keyOf(const ListMessage &m, std::string_view bytes);

    // Runs the classification unless the key is known; a handled message is recorded in the same
    // transaction as the changes its request made, so they land together or not at all. A known
    // message answers handled with its recorded outcome and recovered set.
    Classification carryOut(const std::string &key, const std::function<Classification()> &classify,
                            bool &recovered);

    // Forwarded postings: whether the message was forwarded already, and the record of one just
    // forwarded (made before its after-process action, so a crash in between never forwards twice).
    bool forwarded(const std::string &key);
    void recordForwarded(const std::string &key);

private:
    sqlite3 *db_;
    std::int64_t now_;
};

} // namespace orv::incoming
