// The shared transaction guard: a top-level transaction and a savepoint inside one, each committed,
// left without commit, or left by an exception; only a committed guard keeps its row.
#include "listdb/sql.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orv::listdb;

namespace {

// How a guard ends: committed, left by going out of scope without a commit, or left while an
// exception unwinds through it.
enum class End { Commit, Leave, Throw };

// Runs a guarded insert of `value` that ends as told.
void guarded(sqlite3 *db, int value, End end) {
    // The catch is outside the guard's scope, so the guard's destructor has already run during
    // unwinding when the error is swallowed, and the caller's outer guard carries on as if nothing
    // was thrown.
    try {
        Transaction tx(db);
        exec(db, "INSERT INTO t VALUES (" + std::to_string(value) + ")");
        if (end == End::Throw)
            throw std::runtime_error("failed");
        if (end == End::Commit)
            tx.commit();
    } catch (const std::runtime_error &) {
    }
}

// True only when exactly one row holds the value; a missing count reads as 0, so false.
bool has(sqlite3 *db, int value) {
    return queryInt(db, "SELECT count(*) FROM t WHERE v = " + std::to_string(value)).value_or(0) == 1;
}

} // namespace

TEST(TransactionGuard, OnlyACommittedGuardKeepsItsRow) {
    struct Case {
        const char *what;
        bool nested;
        End outer, inner; // inner only when nested
        bool outerRow, innerRow;
    } cases[] = {
        {"top level committed", false, End::Commit, End::Commit, true, false},
        {"top level left", false, End::Leave, End::Commit, false, false},
        {"top level thrown", false, End::Throw, End::Commit, false, false},
        {"savepoint committed", true, End::Commit, End::Commit, true, true},
        {"savepoint left", true, End::Commit, End::Leave, true, false},
        {"savepoint thrown", true, End::Commit, End::Throw, true, false},
        {"savepoint committed, outer left", true, End::Leave, End::Commit, false, false},
        {"savepoint committed, outer thrown", true, End::Throw, End::Commit, false, false},
    };
    // Each case gets its own in-memory database, so no row or open transaction carries over to the
    // next case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        exec(db, "CREATE TABLE t (v INTEGER)");
        try {
            Transaction outer(db);
            exec(db, "INSERT INTO t VALUES (1)");
            if (c.nested) {
                guarded(db, 2, c.inner);
                // Whichever way the inner guard ended, it may only finish its savepoint: the outer
                // transaction must still be open for the outer guard.
                EXPECT_EQ(sqlite3_get_autocommit(db), 0) << "the savepoint ended the caller's transaction";
            }
            if (c.outer == End::Throw)
                throw std::runtime_error("failed");
            if (c.outer == End::Commit)
                outer.commit();
        } catch (const std::runtime_error &) {
        }
        // Holds in the thrown cases too: the outer guard ends its transaction from its destructor
        // while the exception unwinds.
        EXPECT_NE(sqlite3_get_autocommit(db), 0) << "a transaction was left open";
        EXPECT_EQ(has(db, 1), c.outerRow);
        // Row 2 is kept only when both guards commit: a committed savepoint is still undone when
        // its outer guard is left or thrown.
        EXPECT_EQ(has(db, 2), c.innerRow);
        sqlite3_close(db);
    }
}
