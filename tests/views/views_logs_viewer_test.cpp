// The logs viewer: the error list (sorted, once each, live while open, cleared, each form
// re-processed), the removal lists, the process log and the mail log.
#include "listdb/entry_fixture.h"

#include "core/progress.h"
#include "listdb/database.h"
#include "views/error_list.h"
#include "views/import.h"
#include "views/log_files.h"
#include "views/mail_log.h"

#include "core/shared_list.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orv;
using namespace orv::test;

namespace {

// Waits until the process waits for a file lock (a "->" line of /proc/locks names it); false after
// timeoutMs. The event a test of lock waiting needs, in place of a guess of how long that takes.
bool waitsForALock(pid_t pid, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            std::istringstream fields(line);
            std::string slot, arrow, type, mode, access, owner;
            if (fields >> slot >> arrow >> type >> mode >> access >> owner && arrow == "->" &&
                owner == std::to_string(pid))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
// Records the "Reprocess Entry" dialog's presets and answers from a queue (nullopt: Cancel).
struct ReprocessOperator : ScriptedOperator {
    std::vector<core::ReprocessInput> presets;
    std::deque<std::optional<core::ReprocessInput>> answers;
    std::optional<core::ReprocessInput> reprocessDialog(const core::ReprocessInput &preset,
                                                        const std::vector<std::string> &) override {
        presets.push_back(preset);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected Reprocess Entry dialog";
            return std::nullopt;
        }
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct LogsViewer : EntryFixture {
    ReprocessOperator rop;
    core::Progress rprogress{rop};
    void SetUp() override {
        EntryFixture::SetUp();
        // The entry operations ask through the reprocess-aware operator.
        ops = std::make_unique<listdb::EntryOperations>(
            listdb::Services{rop, rprogress, &settings, &logs, &db, &stats});
    }
    void TearDown() override {
        rop.verifyDone();
        EntryFixture::TearDown();
    }
};
} // namespace

TEST_F(LogsViewer, ErrorListSortedOnceEachAndWrittenBack) {
    dir.write("Errors.txt", "REMOVE b@example.com\nADD a@example.com news\nREMOVE b@example.com\r\n\n");
    views::ErrorList list(*ops);
    list.open();
    EXPECT_EQ(list.lines, (std::vector<std::string>{"ADD a@example.com news", "REMOVE b@example.com"}));
    // Live while open: a refused request lands in the list, not in the file.
    ops->insertentry({.Email = "bad@", .CountStats = true, .Group = "news"});
    settings.Never = {"x@example.com"};
    ops->insertentry({.Email = "x@example.com", .CountStats = true, .Group = "news"});
    const size_t live = list.lines.size();
    EXPECT_GE(live, 2u);
    ASSERT_TRUE(list.close());
    EXPECT_EQ(dir.lines("Errors.txt").size(), live);

    // Clear Entry: the selection moves to the last deleted position, or the last line.
    list.lines = {"a", "b", "c", "d"};
    EXPECT_EQ(list.clearEntries({1, 2}), 1);
    EXPECT_EQ(list.lines, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(list.clearEntries({1}), 0);
    EXPECT_EQ(list.clearEntries({}), -1);
    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "Are you sure you want to clear all entries in the current log?", Answer::No);
    EXPECT_FALSE(list.clearAll());
    EXPECT_EQ(list.lines.size(), 1u);
}

// Another program appends refused requests to Errors.txt while the list is open, and another viewer
// takes a line out: writing the list back keeps the appended line and leaves the taken one out.
TEST_F(LogsViewer, ErrorListKeepsWhatAnotherProgramChangedMeanwhile) {
    dir.write("Errors.txt", "ADD a@example.com news\nREMOVE b@example.com\nREMOVE c@example.com\n");
    views::ErrorList list(*ops);
    list.open();
    ASSERT_EQ(list.lines.size(), 3u);

    core::Logs other; // a second program on the same database folder
    other.setDatabaseFolder(dir.path());
    other.AddToErrorsList(core::ErrorKind::Add, "late@example.com", "news");
    other.AddToErrorsList(core::ErrorKind::Remove, "b@example.com", ""); // the same request once more
    views::ErrorList otherViewer(*ops);
    otherViewer.load();
    otherViewer.lines.erase(
        std::find(otherViewer.lines.begin(), otherViewer.lines.end(), "REMOVE c@example.com"));
    ASSERT_TRUE(otherViewer.save());

    list.clearEntries({0}); // "ADD a@example.com news"
    ASSERT_TRUE(list.close());
    EXPECT_EQ(dir.lines("Errors.txt"),
              (std::vector<std::string>{"ADD late@example.com news", "REMOVE b@example.com"}));
    EXPECT_EQ(list.lines, dir.lines("Errors.txt"));
}

// The rewrite and the appends of every program take the lock of the database folder: while another
// program holds it, neither an append nor a rewrite touches the file; both finish once it is free.
TEST_F(LogsViewer, ErrorListWritersWaitForTheFolderLock) {
    enum Writer { Append, AppendInARun, Rewrite };
    for (const Writer writer : {Append, AppendInARun, Rewrite}) {
        const bool rewrite = writer == Rewrite;
        SCOPED_TRACE(writer == Append ? "append" : rewrite ? "rewrite" : "append in a run");
        dir.write("Errors.txt", "REMOVE b@example.com\n");
        auto held = std::make_unique<core::FolderLock>(dir.path());
        ASSERT_TRUE(held->locked());
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {   // the other program: only file work, then out without the test's clean-up
            held.reset(); // its copy of the parent's descriptor (the lock stays the parent's)
            if (rewrite) {
                views::ErrorList list(*ops);
                list.load();
                list.lines.clear();
                list.save();
            } else {
                core::Logs other;
                other.setDatabaseFolder(dir.path());
                if (writer == AppendInARun) // a scan's: the folder is held open for the run
                    other.beginRun();
                other.AddToErrorsList(core::ErrorKind::Add, "late@example.com", "news");
                other.endRun();
            }
            ::_exit(0);
        }
        EXPECT_TRUE(waitsForALock(pid)) << "the other program never reached the lock";
        EXPECT_EQ(dir.read("Errors.txt"), "REMOVE b@example.com\n");
        held.reset();
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(dir.read("Errors.txt"), rewrite ? "" : "REMOVE b@example.com\nADD late@example.com news\n");
    }
}

TEST_F(LogsViewer, ReprocessEachForm) {
    seed("old@example.com", "news");
    seed("gone@example.com", "news");
    views::ErrorList list(*ops);
    list.lines = {"add new@example.com news", "MODIFY old@example.com",
                  "MODIFY old@example.com fresh@example.com", "REMOVE gone@example.com",
                  "REMOVE keep@example.com"};

    // MODIFY with one address: the prompt gets an empty new address; Cancel keeps the line.
    rop.expectChangeAddress(std::nullopt);
    EXPECT_EQ(list.ReprocessErroneousEntry(1), 1);
    ASSERT_EQ(rop.changeAddressShown.size(), 1u);
    EXPECT_EQ(rop.changeAddressShown[0].oldAddress, "old@example.com");
    EXPECT_EQ(rop.changeAddressShown[0].newAddress, "");
    EXPECT_EQ(list.lines.size(), 5u);

    // MODIFY with both: the change runs and the line goes.
    rop.expectChangeAddress(core::ChangeAddressInput{"old@example.com", "fresh@example.com", false});
    EXPECT_EQ(list.ReprocessErroneousEntry(2), 2);
    EXPECT_EQ(field("fresh@example.com", "Category"), "news");
    EXPECT_EQ(list.lines.size(), 4u);

    // "add" in lower case presets Add; OK adds the entry and removes the line.
    core::ReprocessInput add{true, "new@example.com", "news", false, "None"};
    rop.answers.push_back(add);
    EXPECT_EQ(list.ReprocessErroneousEntry(0), 0);
    EXPECT_TRUE(rop.presets.back().add);
    EXPECT_EQ(rop.presets.back().group, "news");
    EXPECT_EQ(rop.presets.back().whyInvalid, "None");
    EXPECT_EQ(field("new@example.com", "Category"), "news");
    EXPECT_EQ(logMessages().back().find("Reprocessing of erroneous entry") != std::string::npos, true);

    // REMOVE presets Remove; Cancel changes nothing.
    rop.answers.push_back(std::nullopt);
    EXPECT_EQ(list.ReprocessErroneousEntry(1), 1);
    EXPECT_FALSE(rop.presets.back().add);
    EXPECT_EQ(field("gone@example.com", "Category"), "news");
    ASSERT_EQ(list.lines.size(), 3u);
    // OK removes the entry; the last line is selected when the position is past the end.
    rop.answers.push_back(core::ReprocessInput{false, "gone@example.com", "", false, ""});
    EXPECT_EQ(list.ReprocessErroneousEntry(1), 1);
    EXPECT_EQ(field("gone@example.com", "Category"), "<none>");
    EXPECT_EQ(list.lines.size(), 2u);
    rop.answers.push_back(core::ReprocessInput{false, "keep@example.com", "", false, ""});
    EXPECT_EQ(list.ReprocessErroneousEntry(1), 0);
}

TEST_F(LogsViewer, ReprocessDialogStaysOpenUntilTheGroupPassesAndHonoursIgnoreRules) {
    settings.Except = {"spam"};
    views::ErrorList list(*ops);
    list.lines = {"ADD spam@example.com unknowngroup"};
    // The address holds an exception text: the dialog says why; the group check refuses first.
    rop.answers.push_back(core::ReprocessInput{true, "spam@example.com", "unknowngroup", true, ""});
    rop.expectChooseGroup("You have specified an unsupported Group Name, unknowngroup.", std::nullopt, true);
    rop.answers.push_back(core::ReprocessInput{true, "spam@example.com", "news", true, ""});
    EXPECT_EQ(list.ReprocessErroneousEntry(0, true), -1);
    ASSERT_EQ(rop.presets.size(), 2u);
    EXPECT_TRUE(rop.presets[0].ignoreAllRules);
    EXPECT_NE(rop.presets[0].whyInvalid, "None");
    // Ignore All Rules: the exception list does not stop it.
    EXPECT_EQ(field("spam@example.com", "Category"), "news");
    EXPECT_TRUE(list.lines.empty());
}

TEST_F(LogsViewer, RemovalListsKeepEditsAndReprocess) {
    dir.write("Removed.txt", "u1@example.com\nu2@example.com\n");
    dir.write("Bounced.txt", "b1@example.com\n");
    views::RemovalLists r(dir.path(), rop);
    ASSERT_TRUE(r.cmbRemovalsChange(views::RemovedByUnsubscribe));
    EXPECT_EQ(r.lines.size(), 2u);
    r.lines.pop_back();
    ASSERT_TRUE(r.cmbRemovalsChange(views::RemovedForBounces));
    EXPECT_EQ(r.lines, (std::vector<std::string>{"b1@example.com"}));
    r.lines.push_back("b2@example.com");
    ASSERT_TRUE(r.cmbRemovalsChange(views::RemovedByUnsubscribe));
    EXPECT_EQ(r.lines, (std::vector<std::string>{"u1@example.com"}));
    ASSERT_TRUE(r.hide());
    EXPECT_EQ(dir.lines("Bounced.txt"), (std::vector<std::string>{"b1@example.com", "b2@example.com"}));
    EXPECT_EQ(dir.lines("Removed.txt"), (std::vector<std::string>{"u1@example.com"}));

    seed("u1@example.com", "news");
    core::Progress progress(rop);
    views::Importer importer(*ops, progress);
    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "Do you want to remove all displayed addresses from your database again?", Answer::No);
    EXPECT_FALSE(r.reprocess(importer));
    EXPECT_EQ(field("u1@example.com", "Category"), "news");
    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "Do you want to remove all displayed addresses from your database again?", Answer::Yes);
    EXPECT_TRUE(r.reprocess(importer));
    EXPECT_EQ(field("u1@example.com", "Category"), "<none>");
}

TEST_F(LogsViewer, ProcessLogShowSaveClear) {
    settings.MaintainLog = false;
    dir.write("log.txt", "one\ntwo\nthree\n");
    views::ProcessLog log(dir.path(), settings, rop);
    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "You do not currently have logging enabled.  Do you want to enable it now?", Answer::No);
    ASSERT_TRUE(log.show());
    EXPECT_FALSE(settings.MaintainLog);
    EXPECT_EQ(log.tail(2), "two\nthree\n");
    EXPECT_EQ(log.tail(0), "one\ntwo\nthree\n");
    EXPECT_EQ(log.tail(9), "one\ntwo\nthree\n");
    log.text = "edited\n";
    log.changed = true;
    ASSERT_TRUE(log.hide()); // logging off: not written
    EXPECT_EQ(dir.read("log.txt"), "one\ntwo\nthree\n");

    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "You do not currently have logging enabled.  Do you want to enable it now?", Answer::Yes);
    ASSERT_TRUE(log.show());
    EXPECT_TRUE(settings.MaintainLog);
    log.text = "edited\n";
    log.changed = true;
    ASSERT_TRUE(log.hide());
    EXPECT_EQ(dir.read("log.txt"), "edited\n");

    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "Are you sure you want to clear all entries in the current log?", Answer::No);
    EXPECT_FALSE(log.clearAll());
    EXPECT_TRUE(dir.exists("log.txt"));
    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "Are you sure you want to clear all entries in the current log?", Answer::Yes);
    EXPECT_TRUE(log.clearAll());
    EXPECT_FALSE(dir.exists("log.txt"));
    ASSERT_TRUE(log.show());
    EXPECT_EQ(log.text, "");

    EXPECT_TRUE(views::saveTextToFile(rop, dir.file("saved.txt"), "x\n"));
    rop.expect(BoxKind::Plain, Buttons::Ok, "Save Error!", Answer::Ok);
    EXPECT_FALSE(views::saveTextToFile(rop, dir.file("no/such/saved.txt"), "x\n"));
}

TEST_F(LogsViewer, MailLogViewDeleteClear) {
    listdb::exec(db.handle(),
                 "INSERT INTO maillog (Date, Subject, Recipients, RecipientCount, Body, IsHTML, "
                 "CustomHTML, Attachments) VALUES ('2025-02-01 10:00:00', 'Later', 'news', 3, 'b', 1, 0, "
                 "'/tmp/a.pdf\n/tmp/b.txt'), ('2025-01-01 09:00:00', '', 'all', 9, '', 0, 0, '')");
    auto records = outgoing::listMailLog(db, outgoing::MailLogOrder::ByDate);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].recipientCount, 9); // by date
    EXPECT_FALSE(views::viewMessage(records[0], rop));
    EXPECT_EQ(rop.beeps, 1);
    auto preview = views::viewMessage(records[1], rop);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->kind, views::MessagePreview::BodyKind::RichText);
    EXPECT_EQ(preview->attachments.size(), 2u);

    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "Are you sure you want to delete the selected message entries?", Answer::Yes);
    EXPECT_TRUE(views::deleteMailLogEntry(db, rop, records[0].index));
    EXPECT_EQ(outgoing::listMailLog(db, outgoing::MailLogOrder::ByDate).size(), 1u);
    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "Are you sure you want to clear all entries in the current log?", Answer::No);
    EXPECT_FALSE(views::clearMailLog(db, rop));
    EXPECT_EQ(outgoing::listMailLog(db, outgoing::MailLogOrder::ByDate).size(), 1u);
    rop.expect(BoxKind::Confirmation, Buttons::YesNo,
               "Are you sure you want to clear all entries in the current log?", Answer::Yes);
    EXPECT_TRUE(views::clearMailLog(db, rop));
    EXPECT_TRUE(outgoing::listMailLog(db, outgoing::MailLogOrder::ByDate).empty());
}
