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

    std::set<std::int64_t> done() const {
        std::set<std::int64_t> ids;
        std::string text;
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; fd_ >= 0 && (n = ::pread(fd_, buf, sizeof buf, at)) > 0; at += n)
            text.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            ids.insert(std::strtoll(text.c_str() + start, nullptr, 10));
        return ids;
    }
    void markDone(std::int64_t id) {
        const std::string line = std::to_string(id) + "\n";
        if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) >= 0)
            while (::write(fd_, line.data(), line.size()) < 0 && errno == EINTR) {
            }
    }
    // The file holds these ids only (a failed rewrite leaves ids whose rows are gone: no harm).
    void rewrite(const std::set<std::int64_t> &ids) {
        std::string text;
        for (std::int64_t id : ids)
            text += std::to_string(id) + "\n";
        if (fd_ < 0 || ::ftruncate(fd_, 0) != 0)
            return;
        for (size_t done = 0; done < text.size();) {
            ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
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
    // What went since the last commit is taken out with this one: no commit of its own.
    deleteRows(finished_);
    deleting_.assign(finished_.begin(), finished_.end());
    for (const core::Logs::Block &b : blocks) {
        listdb::Statement s(db_,
                            "INSERT INTO mailout.mailout (Kind, Target, Body, FileOffset, Created) VALUES "
                            "(?1, ?2, ?3, ?4, ?5)");
        s.bindAll(kLines, baseName(b.path), b.text, core::Logs::fileSize(b.path), now_());
        s.run();
    }
}

void Outbox::deleteRows(const std::set<std::int64_t> &ids) {
    listdb::Statement done(db_, "DELETE FROM mailout.mailout WHERE Id = ?1");
    for (std::int64_t id : ids) {
        done.bind(1, id);
        done.run();
        done.reset();
    }
}

void Outbox::rolledBack() {
    deleting_.clear();
}

void Outbox::settle() {
    if (finished_.empty())
        return;
    listdb::Transaction t(db_);
    deleteRows(finished_);
    t.commit();
    FlushFile file(folder_);
    std::set<std::int64_t> marked = file.done();
    for (std::int64_t id : finished_)
        marked.erase(id);
    file.rewrite(marked);
    finished_.clear();
    deleting_.clear();
}

Outbox::Flushed Outbox::flush(core::Logs &logs, const Send &send, bool retryFailed) {
    Flushed out;
    FlushFile file(folder_);
    // The marks of every program (also a killed one's), less the rows the batch just committed took out.
    std::set<std::int64_t> marked = file.done();
    for (std::int64_t id : deleting_) {
        marked.erase(id);
        finished_.erase(id);
    }
    deleting_.clear();
    file.rewrite(marked);
    finished_.insert(marked.begin(), marked.end());

    {
        // The lines first: a request's own line comes before the line of its acknowledgement.
        listdb::Statement q(db_, "SELECT Id, Target, Body, FileOffset FROM mailout.mailout WHERE Kind = ?1 "
                                 "ORDER BY Id");
        q.bind(1, kLines);
        while (q.step()) {
            const std::int64_t id = q.getInt64(0);
            if (finished_.count(id))
                continue;
            core::Logs::writeBlockOnce(folder_ + q.getText(1), q.getText(2), q.getInt64(3));
            file.markDone(id);
            finished_.insert(id);
        }
    }
    listdb::Statement next(
        db_, "SELECT Id, Kind, Target, FromAddress, ReplyTo, Subject, Body, Method, SentLine, "
             "FailedLine, RetryUntil, Tries FROM mailout.mailout WHERE Kind <> ?1 AND Id > ?2 AND "
             "(Tries = 0 OR ?3) ORDER BY Id LIMIT 1");
    std::vector<std::int64_t> tried;
    std::int64_t after = -1;
    for (;;) {
        next.bindAll(kLines, after, retryFailed);
        if (!next.step())
            break;
        after = next.getInt64(0);
        if (finished_.count(after)) {
            next.reset();
            continue; // sent already, not yet taken out
        }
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
            finished_.insert(after);
        } else {
            tried.push_back(after);
        }
    }
    if (!tried.empty()) { // e-mails to try again later: rare, committed at once
        listdb::Transaction t(db_);
        listdb::Statement again(db_, "UPDATE mailout.mailout SET Tries = Tries + 1 WHERE Id = ?1");
        for (std::int64_t id : tried) {
            again.bind(1, id);
            again.run();
            again.reset();
        }
        t.commit();
    }
    return out;
}

int Outbox::waiting() {
    listdb::Statement q(db_, "SELECT Id FROM mailout.mailout WHERE Kind <> ?1");
    q.bind(1, kLines);
    int n = 0;
    while (q.step())
        n += finished_.count(q.getInt64(0)) == 0;
    return n;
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
