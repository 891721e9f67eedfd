// The outbox table and its flush.
#include "incoming/outbox/outbox.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orv::incoming {

namespace {
constexpr std::int64_t kKeepSeconds = 30 * 24 * 3600;
// The Kind of a row of log lines (the e-mails count from 1).
constexpr int kLines = 0;

// The file beside the table that makes one program at a time send the outbox (flock on a file of its
// own: the table file carries SQLite's locks, which closing another descriptor of it would drop) and
// holds the ids of the e-mails sent since the table last committed: one write per e-mail instead of
// one commit, which a killed program's page cache keeps (a power loss may not).
class FlushFile {
public:
    explicit FlushFile(const std::string &folder)
        : fd_(::open((folder + ".orvantis-outbox").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FlushFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FlushFile(const FlushFile &) = delete;
    FlushFile &operator=(const FlushFile &) = delete;

    std::vector<std::int64_t> done() const {
        std::vector<std::int64_t> ids;
        std::string text;
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; fd_ >= 0 && (n = ::pread(fd_, buf, sizeof buf, at)) > 0; at += n)
            text.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            ids.push_back(std::strtoll(text.c_str() + start, nullptr, 10));
        return ids;
    }
    void markDone(std::int64_t id) {
        const std::string line = std::to_string(id) + "\n";
        if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) >= 0)
            while (::write(fd_, line.data(), line.size()) < 0 && errno == EINTR) {
            }
    }
    void clear() {
        if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0)
            return; // left: the next flush takes the same ids out again, which does no harm
    }

private:
    int fd_;
};

std::string baseName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

Outbox::Outbox(sqlite3 *db, std::string folder, std::function<std::int64_t()> now)
    : db_(db), folder_(std::move(folder)), now_(std::move(now)) {
    listdb::Statement known(db_, "SELECT 1 FROM pragma_database_list WHERE name = 'mailout'");
    if (!known.step()) {
        listdb::Statement a(db_, "ATTACH DATABASE ?1 AS mailout");
        a.bind(1, folder_ + "mailout.DAT");
        a.run();
    }
    listdb::exec(db_, "CREATE TABLE IF NOT EXISTS mailout.mailout (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                      "Kind INTEGER NOT NULL, "
                      "Target TEXT NOT NULL, FromAddress TEXT, ReplyTo TEXT, Subject TEXT, Body TEXT, "
                      "Method INTEGER, FileOffset INTEGER, SentLine TEXT, FailedLine TEXT, Created INTEGER, "
                      "RetryUntil INTEGER NOT NULL DEFAULT 0, Tries INTEGER NOT NULL DEFAULT 0)");
    listdb::exec(db_,
                 "CREATE TABLE IF NOT EXISTS mailout.postsent (Posting TEXT NOT NULL, Recipient TEXT NOT "
                 "NULL COLLATE NOCASE, Created INTEGER, PRIMARY KEY (Posting, Recipient))");
    listdb::exec(db_,
                 "CREATE TABLE IF NOT EXISTS mailout.posttries (Posting TEXT PRIMARY KEY, Tries INTEGER NOT "
                 "NULL, Created INTEGER)");
    // A posting left alone for a month is neither retried nor remembered any longer.
    listdb::Transaction t(db_);
    for (const char *sql : {"DELETE FROM mailout.postsent WHERE Created < ?1",
                            "DELETE FROM mailout.posttries WHERE Created < ?1"}) {
        listdb::Statement old(db_, sql);
        old.bind(1, now_() - kKeepSeconds);
        old.run();
    }
    t.commit();
}

Outbox::~Outbox() = default;

void Outbox::add(const OutboxMail &m) {
    if (!insert_)
        insert_.emplace(
            db_, "INSERT INTO mailout.mailout (Kind, Target, FromAddress, ReplyTo, Subject, Body, Method, "
                 "SentLine, FailedLine, Created, RetryUntil) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                 "?10, ?11)");
    insert_->bindAll(static_cast<int>(m.kind), m.to, m.from, m.replyTo, m.subject, m.body, m.method,
                     m.sentLine, m.failedLine, now_(), m.retryUntil);
    insert_->run();
    insert_->reset();
}

void Outbox::addBlocks(const std::vector<core::Logs::Block> &blocks) {
    for (const core::Logs::Block &b : blocks) {
        listdb::Statement s(db_,
                            "INSERT INTO mailout.mailout (Kind, Target, Body, FileOffset, Created) VALUES "
                            "(?1, ?2, ?3, ?4, ?5)");
        s.bindAll(kLines, baseName(b.path), b.text, core::Logs::fileSize(b.path), now_());
        s.run();
    }
}

void Outbox::takeOut(const std::vector<std::int64_t> &ids, const std::vector<std::int64_t> &tried) {
    if (ids.empty() && tried.empty())
        return;
    listdb::Transaction t(db_);
    listdb::Statement done(db_, "DELETE FROM mailout.mailout WHERE Id = ?1");
    for (std::int64_t id : ids) {
        done.bind(1, id);
        done.run();
        done.reset();
    }
    listdb::Statement again(db_, "UPDATE mailout.mailout SET Tries = Tries + 1 WHERE Id = ?1");
    for (std::int64_t id : tried) {
        again.bind(1, id);
        again.run();
        again.reset();
    }
    t.commit();
}

Outbox::Flushed Outbox::flush(core::Logs &logs, const Send &send, bool retryFailed) {
    Flushed out;
    FlushFile file(folder_);
    // What a killed flush sent but had not taken out yet.
    takeOut(file.done(), {});
    file.clear();

    std::vector<std::int64_t> finished, tried;
    {
        // The lines first: a request's own line comes before the line of its acknowledgement.
        listdb::Statement q(db_, "SELECT Id, Target, Body, FileOffset FROM mailout.mailout WHERE Kind = ?1 "
                                 "ORDER BY Id");
        q.bind(1, kLines);
        while (q.step()) {
            core::Logs::writeBlockOnce(folder_ + q.getText(1), q.getText(2), q.getInt64(3));
            finished.push_back(q.getInt64(0));
        }
    }
    listdb::Statement next(
        db_, "SELECT Id, Kind, Target, FromAddress, ReplyTo, Subject, Body, Method, SentLine, "
             "FailedLine, RetryUntil, Tries FROM mailout.mailout WHERE Kind <> ?1 AND Id > ?2 AND "
             "(Tries = 0 OR ?3) ORDER BY Id LIMIT 1");
    std::int64_t after = -1;
    for (;;) {
        next.bindAll(kLines, after, retryFailed);
        if (!next.step())
            break;
        after = next.getInt64(0);
        OutboxMail m{static_cast<OutboxKind>(next.getInt(1)),
                     next.getText(2),
                     next.getText(3),
                     next.getText(4),
                     next.getText(5),
                     next.getText(6),
                     next.getInt(7),
                     next.getText(8),
                     next.getText(9),
                     next.getInt64(10)};
        const int tries = next.getInt(11);
        next.reset();
        bool sent = false;
        try {
            sent = send && send(m);
        } catch (const std::exception &e) {
            logs.debug("Outbox", std::string("send failed: ") + e.what());
        }
        // The log line, then the mark: a kill in between sends it (and logs it) once more, never
        // leaves it sent without its line.
        if (sent || tries == 0)
            logs.AddToLogAtOnce(sent ? m.sentLine : m.failedLine);
        ++(sent ? out.sent : out.failed);
        if (sent || now_() >= m.retryUntil) {
            file.markDone(after);
            finished.push_back(after);
        } else {
            tried.push_back(after);
        }
    }
    // One commit for the whole flush.
    takeOut(finished, tried);
    file.clear();
    return out;
}

int Outbox::waiting() {
    listdb::Statement q(db_, "SELECT count(*) FROM mailout.mailout WHERE Kind <> ?1");
    q.bind(1, kLines);
    return q.step() ? q.getInt(0) : 0;
}

std::set<std::string> Outbox::recipientsHaving(const std::string &posting) {
    std::set<std::string> out;
    listdb::Statement q(db_, "SELECT lower(Recipient) FROM mailout.postsent WHERE Posting = ?1");
    q.bind(1, posting);
    while (q.step())
        out.insert(q.getText(0));
    return out;
}

void Outbox::recordHaving(const std::string &posting, const std::vector<std::string> &recipients) {
    listdb::Transaction t(db_);
    listdb::Statement s(
        db_, "INSERT OR IGNORE INTO mailout.postsent (Posting, Recipient, Created) VALUES (?1, ?2, ?3)");
    for (const std::string &r : recipients) {
        s.bindAll(posting, r, now_());
        s.run();
        s.reset();
    }
    t.commit();
}

int Outbox::tries(const std::string &posting) {
    listdb::Statement q(db_, "SELECT Tries FROM mailout.posttries WHERE Posting = ?1");
    q.bind(1, posting);
    return q.step() ? q.getInt(0) : 0;
}

int Outbox::addTry(const std::string &posting) {
    listdb::Statement s(db_, "INSERT INTO mailout.posttries (Posting, Tries, Created) VALUES (?1, 1, ?2) "
                             "ON CONFLICT (Posting) DO UPDATE SET Tries = Tries + 1");
    s.bindAll(posting, now_());
    s.run();
    return tries(posting);
}

void Outbox::forget(const std::string &posting) {
    listdb::Transaction t(db_);
    for (const char *sql : {"DELETE FROM mailout.postsent WHERE Posting = ?1",
                            "DELETE FROM mailout.posttries WHERE Posting = ?1"}) {
        listdb::Statement s(db_, sql);
        s.bind(1, posting);
        s.run();
    }
    t.commit();
}

} // namespace orv::incoming
