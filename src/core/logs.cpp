// Line formats and places of the log files.
#include "core/logs.h"

#include "core/dates.h"
#include "core/files.h"
#include "core/shared_list.h"
#include "core/text.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::core {

std::string Logs::stamped(const std::string &message) const {
    return getdatetimestring(*clock_) + "  -  " + oneLine(message);
}

namespace {
// One write call, so that an append is never split by another program's; errors are ignored (a log
// that cannot be written never fails the requests).
void writeAll(int fd, const std::string &text) {
    size_t done = 0;
    // Loops because write may take only part of the text; a negative descriptor writes nothing,
    // which is how a file that could not be opened is passed over.
    while (fd >= 0 && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A call interrupted by a signal is retried; any other failure, or a write of zero bytes,
        // abandons the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}
} // namespace

void Logs::AddToDebugLog(const std::string &message) {
    if (!debug_ || appPath_.empty())
        return;
    appendLine(appPath_ + "Debuglog.txt", stamped(message));
}

void Logs::AddToLog(const std::string &message) {
    if (debug_)
        AddToDebugLog("LOGGING: " + message);
    if (!maintain_ || dbFolder_.empty())
        return;
    // Lines are collected only while the run still belongs to the folder it began in; after a
    // change of database folder they are written at once.
    if (running_ && runFolder_ == dbFolder_) {
        std::string &lines = pendingFor(dbFolder_ + "log.txt");
        lines += getdatetimestring(*clock_);
        lines += "  -  ";
        appendOneLine(lines, message);
        lines += '\n';
        return;
    }
    appendLine(dbFolder_ + "log.txt", stamped(message));
}

void Logs::AddToLogAtOnce(const std::string &message) {
    if (debug_)
        AddToDebugLog("LOGGING: " + message);
    if (maintain_ && !dbFolder_.empty())
        appendLine(dbFolder_ + "log.txt", stamped(message));
}

std::string &Logs::pendingFor(const std::string &path) {
    // Linear search with one block per file; a new block goes last, so flushRun writes files in
    // order of first use. Callers use the reference before another block is added, since
    // emplace_back may move the blocks.
    for (Block &b : pending_)
        if (b.path == path)
            return b.text;
    return pending_.emplace_back(Block{path, {}}).text;
}

std::vector<Logs::Block> Logs::takeRunBlocks() {
    std::vector<Block> out;
    // Empty blocks are left out, and pending_ is cleared so that a later flushRun or endRun does
    // not write the same lines again.
    for (Block &b : pending_)
        if (!b.text.empty())
            out.push_back(std::move(b));
    pending_.clear();
    return out;
}

std::int64_t Logs::fileSize(const std::string &path) {
    struct stat st {};
    // Any stat failure, not only a missing file, reads as size 0.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

void Logs::writeBlockOnce(const std::string &path, const std::string &text, std::int64_t from) {
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat st {};
    bool present = false;
    // The search runs only when the file has grown by at least the block's length since from: with
    // from 100 and a 40-byte block, a file of 140 bytes or more is read from offset 100, while a
    // shorter one, such as a cleared log, gets the block appended.
    if (::fstat(fd, &st) == 0 && st.st_size >= from + static_cast<std::int64_t>(text.size()) && from >= 0) {
        // Only what was appended since the block was made is read (another program may have added lines
        // too); a block written before a crash is found there whole.
        std::string tail(static_cast<size_t>(st.st_size - from), '\0');
        ssize_t n = ::pread(fd, tail.data(), tail.size(), from);
        // Only the bytes pread actually returned are searched.
        present = n > 0 &&
                  std::string_view(tail.data(), static_cast<size_t>(n)).find(text) != std::string_view::npos;
    }
    if (!present)
        writeAll(fd, text);
    ::close(fd);
}
void Logs::appendLine(const std::string &file, const std::string &line) {
    if (!running_) {
        AppendLine(file, line);
        return;
    }
    // Inside a run the held descriptor is reused instead of reopening the file for each line.
    writeAll(runFd(file), line + '\n');
}

int Logs::runFd(const std::string &file) {
    HeldFile *h = nullptr;
    for (HeldFile &f : held_)
        if (f.path == file)
            h = &f;
    if (!h)
        h = &held_.emplace_back(HeldFile{file, -1});
    struct stat st {};
    // A link count of 0 means the file was removed while held; further writes would go to the
    // unlinked file, so it is closed and opened again by path.
    if (h->fd >= 0 && (::fstat(h->fd, &st) != 0 || st.st_nlink == 0)) {
        ::close(h->fd); // deleted meanwhile: the lines go to a new file, as outside a run
        h->fd = -1;
    }
    if (h->fd < 0)
        h->fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return h->fd;
}

int Logs::runFolderFd() {
    // The held descriptor belongs to the folder that was current when it was opened; a changed
    // database folder gets a new one.
    if (folderFd_ >= 0 && lockedFolder_ != dbFolder_) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
    if (folderFd_ < 0) {
        folderFd_ = ::open(dbFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        lockedFolder_ = dbFolder_;
    }
    return folderFd_;
}

void Logs::beginRun() {
    // Ending first writes out and closes whatever a previous run still holds, so runs never nest.
    endRun();
    running_ = true;
    runFolder_ = dbFolder_;
}

void Logs::flushRun() {
    if (!running_)
        return;
    for (Block &b : pending_)
        if (!b.text.empty())
            writeAll(runFd(b.path), b.text);
    pending_.clear();
}

void Logs::endRun() {
    // Flushing comes before the descriptors are closed because flushRun writes through them.
    flushRun();
    for (HeldFile &f : held_)
        if (f.fd >= 0)
            ::close(f.fd);
    held_.clear();
    if (folderFd_ >= 0)
        ::close(folderFd_);
    folderFd_ = -1;
    lockedFolder_.clear();
    running_ = false;
    runFolder_.clear();
}

Logs::~Logs() {
    endRun();
}

std::string Logs::errorsListLine(ErrorKind kind, const std::string &address, const std::string &detail) {
    const char *word = kind == ErrorKind::Add       ? "ADD"
                       : kind == ErrorKind::Remove  ? "REMOVE"
                       : kind == ErrorKind::Posting ? "POSTING"
                                                    : "MODIFY";
    std::string line = std::string(word) + " " + address;
    if (!detail.empty())
        line += " " + detail;
    return line;
}

void Logs::AddToErrorsList(ErrorKind kind, const std::string &address, const std::string &detail) {
    if (address.empty())
        return;
    std::string line = errorsListLine(kind, address, detail);
    if (viewer_) {
        // The viewer gets the line as built, while the keeper and Errors.txt get it through
        // oneLine.
        viewer_(line);
    } else if (keeper_ && keeper_(oneLine(line))) {
        return;
    } else if (!dbFolder_.empty()) {
        // The error list's viewer rewrites the file under this lock: a line is never appended between
        // its reading and its writing of the file. A run holds the folder open for its lines.
        std::optional<FolderLock> lock;
        // The lock lives until the end of this block, so it covers the append; in a run it uses
        // the folder descriptor held for the run instead of opening the folder.
        if (running_)
            lock.emplace(runFolderFd());
        else
            lock.emplace(dbFolder_);
        appendLine(dbFolder_ + "Errors.txt", oneLine(line));
    }
}

void Logs::AddToRecordFile(const std::string &address, bool bounced) {
    if (dbFolder_.empty())
        return;
    const std::string file = dbFolder_ + (bounced ? "Bounced.txt" : "Removed.txt");
    if (running_ && runFolder_ == dbFolder_) {
        std::string &lines = pendingFor(file);
        appendOneLine(lines, address);
        lines += '\n';
        return;
    }
    appendLine(file, oneLine(address));
}

namespace {
Logs *programLogs_ = nullptr;

std::string caughtText() {
    try {
        // Rethrows the exception being handled so its text can be read; outside a catch block this
        // would end the program through std::terminate.
        throw;
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}
} // namespace

void setProgramLogs(Logs *logs) {
    programLogs_ = logs;
}

Logs *programLogs() {
    return programLogs_;
}

void debugCaught(const char *routine, Logs *logs) {
    // An explicit logs object takes precedence over the one set with setProgramLogs.
    if (!logs)
        logs = programLogs_;
    if (!logs || !logs->debugLogging())
        return;
    logs->debug(routine, "failed: " + caughtText());
}

} // namespace orv::core
