// Requests waiting for their confirmation: the table mailconf (file mailconf.DAT of the database
// folder), one row per request with its unguessable token, its arguments and when it was made.
#pragma once

#include "core/address.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct sqlite3 sqlite3;

namespace orv::listdb {
class Statement;
}

namespace orv::incoming {

enum class PendingKind { Add = 1, Remove = 2, Change = 3 };

struct PendingRequest {
    std::string token;
    PendingKind kind = PendingKind::Add;
    std::string email;    // the address acted on (for a change: the old address)
    std::string newEmail; // a change's new address
    std::string fullName, group, comments, dateText;
    core::TORVAddress fields;
    std::int64_t created = 0; // seconds since 1970
};

// A fresh token: 128 random bits from the kernel as 32 lower-case hexadecimal digits.
std::string newConfirmationToken();

class PendingRequests {
public:
    // Attaches folder + "mailconf.DAT" to the connection (creating it when missing); the connection
    // must not be inside a transaction. Throws listdb::SqlError.
    PendingRequests(sqlite3 *db, const std::string &folder);
    ~PendingRequests();

    void add(const PendingRequest &request);
    // The request of the token (letter case ignored), removed from the table: a token works once.
    std::optional<PendingRequest> take(const std::string &token);
    // How many requests wait (for tests and the operator).
    int count();

private:
    sqlite3 *db_;
    std::unique_ptr<listdb::Statement> insert_; // made at the first add, reused after
};

} // namespace orv::incoming
