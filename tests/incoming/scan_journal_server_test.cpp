// The scan journal of a list kept on a server, seen from two programs (two stores on one database,
// each with its home's own connection): a record stands or falls with its batch, another program
// finds it once committed, a posting being forwarded is claimed by one program at a time, old
// records go at the start, and a journal file from before still answers.
#include "incoming/scan/scan_journal.h"
#include "listdb/sql.h"
#include "support/list_engines.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace orv;
using namespace orv::test;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kDay = 24 * 3600;

// One program: its own connection to the server list and its own home.
struct Desk {
    explicit Desk(const std::string &uri) : store(uri, Postgres::password()) {
        EXPECT_EQ(sqlite3_open(":memory:", &local), SQLITE_OK);
    }
    ~Desk() { sqlite3_close(local); }
    incoming::ScanJournal journal(std::int64_t now = kNow) {
        return incoming::ScanJournal(local, home.path(), now, nullptr, &store);
    }
    listdb::PgListStore store;
    TempDir home;
    sqlite3 *local = nullptr;
};

// Carries the key out in journal's open batch; whether the classification ran, and the outcome.
std::pair<bool, incoming::Outcome> carryOut(incoming::ScanJournal &journal, const std::string &key) {
    bool ran = false, recovered = false;
    incoming::Classification c = journal.carryOut(
        key,
        [&] {
            ran = true;
            incoming::Classification r;
            r.handled = true;
            r.outcome = incoming::Outcome::Bounce;
            return r;
        },
        recovered);
    EXPECT_EQ(recovered, !ran);
    return {ran, c.outcome};
}

} // namespace

TEST(ScanJournalOnServer, ARecordStandsWithItsBatchAndAnotherProgramFindsIt) {
    const std::string uri = newPostgresList();
    Desk a(uri), b(uri);
    auto ja = a.journal();
    auto jb = b.journal();

    ja.begin();
    EXPECT_TRUE(carryOut(ja, "id:<1@x> sha256:01").first);
    ja.rollback(); // the batch failed: its record went with its requests
    jb.begin();
    EXPECT_TRUE(carryOut(jb, "id:<1@x> sha256:01").first) << "no record of a batch rolled back";
    jb.commit();

    ja.begin();
    auto [ran, outcome] = carryOut(ja, "id:<1@x> sha256:01");
    ja.commit();
    EXPECT_FALSE(ran) << "the other program's committed record is found";
    EXPECT_EQ(outcome, incoming::Outcome::Bounce);
    EXPECT_FALSE(a.home.exists("mailscan.DAT")) << "no file of the home's own";
}

TEST(ScanJournalOnServer, APostingIsClaimedByOneProgramAtATime) {
    const std::string uri = newPostgresList();
    Desk a(uri), b(uri);
    auto ja = a.journal();
    auto jb = b.journal();
    const std::string key = "id:<post@x> sha256:02";

    ASSERT_TRUE(ja.claimPosting(key));
    EXPECT_FALSE(jb.claimPosting(key)) << "being forwarded by the other program";
    EXPECT_TRUE(jb.claimPosting("id:<other@x> sha256:03")) << "another posting is free";
    ja.begin();
    ja.recordForwarded(key);
    ja.commit(); // the record stands, the claim goes

    ASSERT_TRUE(jb.claimPosting(key));
    EXPECT_TRUE(jb.forwarded(key));
    jb.rollback(); // lets the claim go as well
    EXPECT_TRUE(ja.claimPosting(key));
}

TEST(ScanJournalOnServer, OldRecordsGoAndAFileFromBeforeStillAnswers) {
    const std::string uri = newPostgresList();
    Desk a(uri);
    {
        auto old = a.journal(kNow - 31 * kDay);
        old.begin();
        carryOut(old, "id:<old@x> sha256:04");
        old.commit();
        auto recent = a.journal(kNow - 29 * kDay);
        recent.begin();
        carryOut(recent, "id:<recent@x> sha256:05");
        recent.commit();
    }
    // A record that the home's own file got before the list kept the journal.
    {
        sqlite3 *file = nullptr;
        ASSERT_EQ(sqlite3_open(a.home.file("mailscan.DAT").c_str(), &file), SQLITE_OK);
        listdb::exec(file,
                     "CREATE TABLE mailscan (MessageKey TEXT PRIMARY KEY, Outcome INTEGER NOT NULL, "
                     "Acted INTEGER NOT NULL); INSERT INTO mailscan VALUES ('id:<file@x> sha256:06', 3, " +
                         std::to_string(kNow) + ")");
        sqlite3_close(file);
    }

    auto j = a.journal();
    j.begin();
    EXPECT_TRUE(carryOut(j, "id:<old@x> sha256:04").first) << "older than 30 days: gone";
    EXPECT_FALSE(carryOut(j, "id:<recent@x> sha256:05").first);
    EXPECT_FALSE(carryOut(j, "id:<file@x> sha256:06").first);
    j.commit();
}
