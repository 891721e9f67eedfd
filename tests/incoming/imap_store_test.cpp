// The IMAP mail store against a private Dovecot: folders, reading, the after-process actions by the
// server's capabilities, create and append, TLS and STARTTLS with the certificate checked, a refused
// login, a server that stops answering, and a whole scan pass. The server's Maildir is looked at
// directly (through the Maildir store) to see what really happened.
#include "classify_fixture.h"
#include "core/clock.h"
#include "incoming/scan/folder_scan.h"
#include "store/imap_store.h"
#include "store/maildir_store.h"
#include "support/dovecot.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;
using store::ImapAccount;
using store::ImapSecurity;
using store::ImapStore;
using store::MailStoreError;

namespace {

ImapAccount accountOf(const Dovecot &d, ImapSecurity security = ImapSecurity::Tls) {
    ImapAccount a;
    a.host = "127.0.0.1";
    a.port = security == ImapSecurity::Tls ? d.tlsPort() : d.port();
    a.security = security;
    a.user = Dovecot::user();
    a.password = Dovecot::password();
    a.caFile = d.caFile();
    a.timeoutSeconds = 5;
    return a;
}

std::string mail(const std::string &subject, const std::string &from = "ann@example.com") {
    return "From: " + from + "\r\nTo: list@example.org\r\nSubject: " + subject +
           "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nhello\r\n";
}

std::vector<std::string> folderNames(store::MailStore &s) {
    std::vector<std::string> out;
    for (const auto &f : s.folders())
        out.push_back(f.folder);
    return out;
}

// The files of a Maildir folder on disk (new/ and cur/), as the server keeps them.
std::vector<std::string> files(const std::string &dir) {
    std::vector<std::string> out;
    for (const char *sub : {"new/", "cur/"})
        if (DIR *d = ::opendir((dir + sub).c_str())) {
            while (dirent *e = ::readdir(d))
                if (e->d_name[0] != '.')
                    out.push_back(std::string(sub) + e->d_name);
            ::closedir(d);
        }
    return out;
}

template <typename F> std::string failure(F &&f) {
    try {
        f();
    } catch (const MailStoreError &e) {
        return e.what();
    }
    return "(no failure)";
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

TEST(ImapStore, FoldersReadingAndTheAfterProcessActions) {
    Dovecot imap;
    ImapStore store(accountOf(imap));
    for (const char *s : {"one", "two", "three", "four"})
        store.appendMessage("Lists", mail(s));
    imap.deliver("", mail("in the inbox"));
    EXPECT_EQ(store.createFolder("Lists", "Archive"), "Lists/Archive");
    EXPECT_EQ(folderNames(store), (std::vector<std::string>{"INBOX", "Lists", "Lists/Archive"}));
    EXPECT_TRUE(store.folderExists("Lists/Archive"));
    EXPECT_TRUE(store.folderExists("inbox"));
    EXPECT_FALSE(store.folderExists("Nowhere"));

    auto items = store.items("Lists");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(*store.readItem("Lists", items[0].id), mail("one")); // arrival order, bytes as sent
    EXPECT_EQ(*store.readItem("Lists", items[3].id), mail("four"));
    for (const auto &it : store.items("Lists"))
        EXPECT_TRUE(it.unread) << "reading must not mark read";
    EXPECT_EQ(store.items("INBOX").size(), 1u);

    EXPECT_TRUE(store.markRead("Lists", items[0].id));
    EXPECT_TRUE(store.markRead("Lists", items[0].id)); // already read: still there
    EXPECT_TRUE(store.moveItem("Lists", items[1].id, "Lists/Archive"));
    EXPECT_TRUE(store.deleteItem("Lists", items[2].id));
    auto left = store.items("Lists");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, items[0].id);
    EXPECT_FALSE(left[0].unread);
    EXPECT_TRUE(left[1].unread);
    auto archived = store.items("Lists/Archive");
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(*store.readItem("Lists/Archive", archived[0].id), mail("two"));

    // On the server's disk: the read flag, the moved and the deleted message.
    store::MaildirStore disk(imap.maildir());
    auto onDisk = disk.items("Lists");
    ASSERT_EQ(onDisk.size(), 2u);
    EXPECT_EQ(onDisk[0].unread + onDisk[1].unread, 1);
    EXPECT_EQ(disk.items("Lists/Archive").size(), 1u);

    // A message taken away meanwhile, and ids that are no UIDs, are gone, not failures.
    for (const std::string &id :
         {items[2].id, std::string("999"), std::string("1 LOGOUT"), std::string("")}) {
        EXPECT_FALSE(store.readItem("Lists", id)) << id;
        EXPECT_FALSE(store.markRead("Lists", id)) << id;
        EXPECT_FALSE(store.moveItem("Lists", id, "Lists/Archive")) << id;
        EXPECT_FALSE(store.deleteItem("Lists", id)) << id;
    }
    EXPECT_NE(failure([&] { store.items("Nowhere"); }).find("The folder Nowhere cannot be read"),
              std::string::npos);
    EXPECT_NE(
        failure([&] { store.moveItem("Lists", left[1].id, "Nowhere"); }).find("cannot be moved to Nowhere"),
        std::string::npos);
    EXPECT_EQ(store.items("Lists").size(), 2u); // the connection is still good after refusals
}

TEST(ImapStore, CreateAndAppend) {
    Dovecot imap;
    ImapStore store(accountOf(imap));
    EXPECT_EQ(store.createFolder("", "Entwürfe"), "Entwürfe");
    EXPECT_EQ(store.createFolder("INBOX", "Lists"), "Lists");
    EXPECT_EQ(store.createFolder("Lists", "Old"), "Lists/Old");
    EXPECT_NE(failure([&] { store.createFolder("", "Lists"); }).find("A folder of that name already exists"),
              std::string::npos);
    for (const char *bad : {"", "a/b"})
        EXPECT_NE(failure([&] { store.createFolder("", bad); }), "(no failure)") << bad;
    // A line break in a name would end the command early and start another.
    EXPECT_NE(
        failure([&] { store.createFolder("", "x\r\nA1 DELETE Lists"); }).find("Not a usable folder name"),
        std::string::npos);
    EXPECT_EQ(folderNames(store), (std::vector<std::string>{"Entwürfe", "INBOX", "Lists", "Lists/Old"}));
    // Named on disk as Dovecot and the Maildir store name them.
    store::MaildirStore disk(imap.maildir());
    EXPECT_EQ(folderNames(disk), (std::vector<std::string>{"Entwürfe", "INBOX", "Lists", "Lists/Old"}));

    // APPEND to a missing folder creates it; bare LF line ends travel as CRLF.
    std::string where = store.appendMessage("Drafts", "From: me@example.org\nSubject: draft\n\nbody\n");
    EXPECT_EQ(where, "imap://127.0.0.1:" + std::to_string(imap.tlsPort()) + "/Drafts;UID=1");
    auto drafts = store.items("Drafts");
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(*store.readItem("Drafts", drafts[0].id),
              "From: me@example.org\r\nSubject: draft\r\n\r\nbody\r\n");
}

// MOVE when offered; else COPY, \Deleted and UID EXPUNGE of that message with UIDPLUS; without
// UIDPLUS the copy's original stays flagged \Deleted. A message the user flagged \Deleted is never
// expunged by the store.
TEST(ImapStore, RemovalFollowsTheServersCapabilities) {
    struct Case {
        const char *capability;
        size_t filesLeft; // in the list folder on disk after one move and one delete
    } cases[] = {{"", 1}, {"IMAP4rev1 LITERAL+ UIDPLUS", 1}, {"IMAP4rev1 LITERAL+", 3}};
    for (const Case &k : cases) {
        DovecotOptions options;
        options.capability = k.capability;
        Dovecot imap(options);
        imap.deliver("Done", mail("old"));
        std::string userDeleted = imap.deliver("Lists", mail("flagged by the user"), "T");
        ImapStore store(accountOf(imap));
        store.appendMessage("Lists", mail("move me"));
        store.appendMessage("Lists", mail("delete me"));
        auto items = store.items("Lists");
        ASSERT_EQ(items.size(), 2u) << k.capability; // the \Deleted one is not listed
        EXPECT_TRUE(store.moveItem("Lists", items[0].id, "Done")) << k.capability;
        EXPECT_TRUE(store.deleteItem("Lists", items[1].id)) << k.capability;
        EXPECT_TRUE(store.items("Lists").empty()) << k.capability;
        auto done = store.items("Done");
        ASSERT_EQ(done.size(), 2u) << k.capability;
        std::vector<std::string> subjects{*store.readItem("Done", done[0].id),
                                          *store.readItem("Done", done[1].id)};
        std::sort(subjects.begin(), subjects.end());
        EXPECT_EQ(subjects, (std::vector<std::string>{mail("move me"), mail("old")})) << k.capability;
        EXPECT_EQ(files(imap.maildir() + ".Lists/").size(), k.filesLeft) << k.capability;
        EXPECT_FALSE(store.moveItem("Lists", items[0].id, "Done")) << k.capability; // gone already
    }
}

// The batch forms send one command per UID set: a set names only the messages asked for, so a
// message between two of them stays where it is, whatever the server offers.
TEST(ImapStore, BatchActionsTouchOnlyTheMessagesAskedFor) {
    for (const char *capability : {"", "IMAP4rev1 LITERAL+ UIDPLUS", "IMAP4rev1 LITERAL+"}) {
        DovecotOptions options;
        options.capability = capability;
        Dovecot imap(options);
        imap.deliver("Done", mail("old"));
        for (int i = 1; i <= 7; ++i)
            imap.deliver("Lists", mail("m" + std::to_string(i)));
        ImapStore store(accountOf(imap));
        auto items = store.items("Lists");
        ASSERT_EQ(items.size(), 7u) << capability;
        for (const auto &it : items)
            EXPECT_GT(it.size, 0u) << capability;
        auto id = [&](int k) { return items[k - 1].id; };

        auto read = store.readItems("Lists", {id(2), "9999", id(3), "x", id(2)});
        ASSERT_EQ(read.size(), 5u) << capability;
        EXPECT_EQ(read[0], mail("m2")) << capability;
        EXPECT_FALSE(read[1]) << capability;
        EXPECT_EQ(read[2], mail("m3")) << capability;
        EXPECT_FALSE(read[3]) << capability;
        EXPECT_EQ(read[4], mail("m2")) << capability;

        store.moveItems("Lists", {id(1), id(2), id(4), "9999"}, "Done");
        store.markReadItems("Lists", {id(3), id(5)});
        store.deleteItems("Lists", {id(5), id(7)});
        auto left = store.items("Lists");
        ASSERT_EQ(left.size(), 2u) << capability;
        EXPECT_EQ(left[0].id, id(3)) << capability;
        EXPECT_FALSE(left[0].unread) << capability;
        EXPECT_EQ(left[1].id, id(6)) << capability;
        EXPECT_TRUE(left[1].unread) << capability;
        std::vector<std::string> moved;
        for (const auto &it : store.items("Done"))
            moved.push_back(*store.readItem("Done", it.id));
        std::sort(moved.begin(), moved.end());
        EXPECT_EQ(moved, (std::vector<std::string>{mail("m1"), mail("m2"), mail("m4"), mail("old")}))
            << capability;
        store.moveItems("Lists", {id(1)}, "Done"); // gone already: nothing happens
        EXPECT_EQ(store.items("Done").size(), 4u) << capability;
        store.createFolder("", "Empty");
        EXPECT_TRUE(store.items("Empty").empty()) << capability;
    }
}

// A set too long for one command line is cut into several commands.
TEST(ImapStore, ALongUidSetIsSentInPieces) {
    Dovecot imap;
    imap.deliver("Done", mail("old"));
    for (int i = 0; i < 2400; ++i)
        imap.deliver("Lists", mail("m" + std::to_string(i)));
    ImapStore store(accountOf(imap));
    auto items = store.items("Lists");
    ASSERT_EQ(items.size(), 2400u);
    std::vector<std::string> everyOther;
    for (size_t k = 0; k < items.size(); k += 2)
        everyOther.push_back(items[k].id); // no two next to each other: 1,200 single UIDs
    store.moveItems("Lists", everyOther, "Done");
    auto left = store.items("Lists");
    ASSERT_EQ(left.size(), 1200u);
    for (size_t k = 0; k < left.size(); ++k)
        EXPECT_EQ(left[k].id, items[2 * k + 1].id);
    EXPECT_EQ(store.items("Done").size(), 1201u);
}

TEST(ImapStore, TlsAndStartTlsWithTheCertificateChecked) {
    Dovecot imap;
    struct Case {
        ImapSecurity security;
        bool trustFixture;
        const char *host;
        const char *failure; // empty: connects
    } cases[] = {
        {ImapSecurity::Tls, true, "127.0.0.1", ""},
        {ImapSecurity::StartTls, true, "127.0.0.1", ""},
        {ImapSecurity::Tls, true, "localhost", ""},
        {ImapSecurity::None, false, "127.0.0.1", ""},
        {ImapSecurity::Tls, false, "127.0.0.1",
         "is refused: it is not signed by a trusted authority; a private "
         "server's certificate authority can be named in [MailStore] CAFile"},
        {ImapSecurity::StartTls, false, "127.0.0.1", "is refused: it is not signed by a trusted authority"},
    };
    int logins = 0;
    for (const Case &k : cases) {
        ImapAccount a = accountOf(imap, k.security);
        a.host = k.host;
        if (!k.trustFixture)
            a.caFile.clear();
        ImapStore store(a);
        std::string what = failure([&] { store.folders(); });
        if (!*k.failure) {
            EXPECT_EQ(what, "(no failure)") << static_cast<int>(k.security) << " " << k.host;
            ++logins;
        } else {
            EXPECT_NE(what.find("The certificate of the IMAP server " + std::string(k.host) + ":"),
                      std::string::npos)
                << what;
            EXPECT_NE(what.find(k.failure), std::string::npos) << what;
        }
    }
    // The server saw the logins encrypted except the one with security none.
    std::string log = imap.log();
    int encrypted = 0, plain = 0;
    for (size_t at = log.find("Login: user=<alice>"); at != std::string::npos;
         at = log.find("Login: user=<alice>", at + 1)) {
        std::string line = log.substr(at, log.find('\n', at) - at);
        (line.find(", TLS") != std::string::npos ? encrypted : plain)++;
    }
    EXPECT_EQ(encrypted, logins - 1) << log;
    EXPECT_EQ(plain, 1) << log;

    ImapAccount missing = accountOf(imap);
    missing.caFile = "/nonexistent/ca.pem";
    ImapStore noFile(missing);
    EXPECT_NE(failure([&] { noFile.folders(); }).find("The CA file /nonexistent/ca.pem cannot be read"),
              std::string::npos);
}

TEST(ImapStore, AWrongPasswordIsRefusedClearlyAndOnce) {
    Dovecot imap;
    // Sockets of other programs on the machine that ended on this port number before the server
    // took it (waiting out their close) are not this test's connections.
    const int before = tcpConnectionsTo(imap.tlsPort());
    ImapAccount a = accountOf(imap);
    a.password = "not-the-password";
    ImapStore store(a);
    std::string what = failure([&] { store.items("INBOX"); });
    EXPECT_NE(what.find("The IMAP server 127.0.0.1:" + std::to_string(imap.tlsPort()) +
                        " refused the login of alice"),
              std::string::npos)
        << what;
    EXPECT_EQ(what.find("not-the-password"), std::string::npos);
    // Later calls of the same pass fail with the same reason instead of trying again.
    const int connections = tcpConnectionsTo(imap.tlsPort());
    EXPECT_EQ(connections, before + 1);
    EXPECT_EQ(failure([&] { store.readItem("INBOX", "1"); }), what);
    EXPECT_EQ(tcpConnectionsTo(imap.tlsPort()), connections);
    EXPECT_EQ(imap.log().find("not-the-password"), std::string::npos);
}

TEST(ImapStore, AServerThatStopsAnsweringFailsWithinTheTimeOut) {
    SilentListener silent;
    for (ImapSecurity security : {ImapSecurity::Tls, ImapSecurity::StartTls}) {
        ImapAccount a;
        a.host = "127.0.0.1";
        a.port = silent.port();
        a.security = security;
        a.user = "alice";
        a.password = "x";
        a.timeoutSeconds = 2;
        ImapStore store(a);
        auto t = std::chrono::steady_clock::now();
        std::string what = failure([&] { store.folders(); });
        double took = seconds(t);
        EXPECT_NE(what.find("did not answer within 2 seconds"), std::string::npos) << what;
        EXPECT_GE(took, 1.9);
        EXPECT_LT(took, 8.0);
        const int connections = tcpConnectionsTo(silent.port());
        EXPECT_EQ(failure([&] { store.items("INBOX"); }), what); // the pass ends: no second wait
        EXPECT_EQ(tcpConnectionsTo(silent.port()), connections);
    }
    // A server that hangs in the middle of a pass.
    Dovecot imap;
    ImapAccount a = accountOf(imap);
    a.timeoutSeconds = 2;
    ImapStore store(a);
    store.appendMessage("Lists", mail("one"));
    auto items = store.items("Lists");
    imap.freeze();
    auto t = std::chrono::steady_clock::now();
    std::string what = failure([&] { store.readItem("Lists", items[0].id); });
    EXPECT_NE(what.find("did not answer within 2 seconds"), std::string::npos) << what;
    EXPECT_LT(seconds(t), 3.9); // no second wait for a goodbye the server will not answer
}

namespace {
struct ImapScan : ClassifyFixture {};
} // namespace

// The folder scan over IMAP: a subscribe request carried out and the message moved.
TEST_F(ImapScan, AScanPassOverImap) {
    Dovecot imap;
    imap.deliver("Lists",
                 "Message-ID: <req-1@example.com>\r\n" + mail("subscribe", "new.member@example.com"));
    imap.deliver("Lists", mail("what time is the meeting?", "bob@example.com"));
    imap.deliver("Done", mail("old"));
    ImapStore store(accountOf(imap));
    settings.MailStore.Name = "Mail";
    settings.MailingListFolder = "Mail//Lists";
    settings.AfterProcess = core::AfterProcessAction::Move;
    settings.MoveFolder = "Mail//Done";
    incoming::ScanJournal journal(db.handle(), dir.path(), 1'800'000'000);
    incoming::ScanServices services{settings, logs, op, core::systemClock(), store, *classifier};
    services.journal = &journal;
    incoming::ScanCounts c = incoming::FolderScan(services).OpenBtnClick(true);
    EXPECT_TRUE(c.completed);
    EXPECT_EQ(c.outcomes["subscribe"], 1);
    EXPECT_EQ(c.outcomes["not-handled"], 1);
    EXPECT_EQ(items(), (std::vector<std::string>{"new.member@example.com"}));
    auto left = store.items("Lists");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(store.readItem("Lists", left[0].id)->find("meeting"), std::string::npos);
    EXPECT_EQ(store.items("Done").size(), 2u);
    EXPECT_EQ(store::MaildirStore(imap.maildir()).items("Done").size(), 2u);
}

namespace {
// Another mail program deletes the folder and makes it again with new messages: the server gives it
// a new UIDVALIDITY and the new messages the UIDs the old ones had.
void recreate(const Dovecot &imap, const std::string &folder, const std::vector<std::string> &messages) {
    store::ImapConnection other(accountOf(imap));
    other.connect();
    other.run("DELETE " + other.mailbox(folder), "delete");
    other.create(folder);
    for (const std::string &m : messages)
        other.append(folder, m);
}
} // namespace

// Ids listed before the folder was made again name other messages now: they are passed over as gone
// until the folder is listed again.
TEST(ImapStore, IdsOfAFolderMadeAgainAreNotActedOn) {
    Dovecot imap;
    imap.deliver("Lists", mail("old one"));
    imap.deliver("Lists", mail("old two"));
    imap.deliver("Done", mail("done"));
    ImapStore store(accountOf(imap));
    auto old = store.items("Lists");
    ASSERT_EQ(old.size(), 2u);
    store.items("Done"); // the list folder is no longer selected
    recreate(imap, "Lists", {mail("new one"), mail("new two")});

    EXPECT_FALSE(store.readItem("Lists", old[0].id));
    for (const auto &bytes : store.readItems("Lists", {old[0].id, old[1].id}))
        EXPECT_FALSE(bytes);
    store.moveItems("Lists", {old[0].id}, "Done");
    store.markReadItems("Lists", {old[1].id});
    store.deleteItems("Lists", {old[1].id});
    EXPECT_FALSE(store.moveItem("Lists", old[0].id, "Done"));
    EXPECT_FALSE(store.markRead("Lists", old[0].id));
    EXPECT_FALSE(store.deleteItem("Lists", old[1].id));

    auto now = store.items("Lists"); // listed again: the ids are good
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].id, old[0].id); // the same UIDs, other messages
    EXPECT_TRUE(now[0].unread && now[1].unread);
    EXPECT_EQ(store.readItem("Lists", now[0].id), mail("new one"));
    EXPECT_EQ(store.items("Done").size(), 1u);
}

// The scan journal knows messages by Message-ID and digest of the bytes, never by UID: after the
// folder is made again, a message acted on before is only after-processed, and a new message that
// got its old UID is carried out.
TEST_F(ImapScan, TheJournalDoesNotTrustUidsAcrossAFolderMadeAgain) {
    Dovecot imap;
    const std::string first = "Message-ID: <first@example.com>\r\n" + mail("subscribe", "first@example.com");
    const std::string second =
        "Message-ID: <second@example.com>\r\n" + mail("subscribe", "second@example.com");
    imap.deliver("Lists", first);
    settings.MailStore.Name = "Mail";
    settings.MailingListFolder = "Mail//Lists";
    settings.AfterProcess = core::AfterProcessAction::MarkRead;
    logs.setDebugLogging(true);
    incoming::ScanJournal journal(db.handle(), dir.path(), 1'800'000'000);
    auto pass = [&] {
        ImapStore store(accountOf(imap));
        incoming::ScanServices services{settings, logs, op, core::systemClock(), store, *classifier};
        services.journal = &journal;
        return incoming::FolderScan(services).OpenBtnClick(true);
    };
    std::string firstUid = ImapStore(accountOf(imap)).items("Lists").at(0).id;
    EXPECT_EQ(pass().outcomes["subscribe"], 1);
    // The folder comes back with the new request first (it gets the UID the first had) and the first
    // request again, unread: as if it had been acted on but not marked.
    recreate(imap, "Lists", {second, first});
    auto listed = ImapStore(accountOf(imap)).items("Lists");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, firstUid);
    incoming::ScanCounts again = pass();
    EXPECT_EQ(again.outcomes["subscribe"], 1); // the new request; the first is only marked
    EXPECT_EQ(again.alreadyDone, 1);
    EXPECT_EQ(items(), (std::vector<std::string>{"first@example.com", "second@example.com"}));
    int recovered = 0;
    for (const std::string &l : fileLines("Debuglog.txt"))
        recovered += l.find("Already processed: id:first@example.com") != std::string::npos;
    EXPECT_EQ(recovered, 1);
    for (const auto &it : ImapStore(accountOf(imap)).items("Lists"))
        EXPECT_FALSE(it.unread);
}
