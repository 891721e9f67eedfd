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
    while (fd >= 0 && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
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
    if (running_ && runFolder_ == dbFolder_) {
        runLines_ += getdatetimestring(*clock_);
        runLines_ += "  -  ";
        appendOneLine(runLines_, message);
        runLines_ += '\n';
        return;
    }
    appendLine(dbFolder_ + "log.txt", stamped(message));
}

void Logs::appendLine(const std::string &file, const std::string &line) {
    if (!running_) {
        AppendLine(file, line);
        return;
    }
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
    if (h->fd >= 0 && (::fstat(h->fd, &st) != 0 || st.st_nlink == 0)) {
        ::close(h->fd); // deleted meanwhile: the lines go to a new file, as outside a run
        h->fd = -1;
    }
    if (h->fd < 0)
        h->fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return h->fd;
}

int Logs::runFolderFd() {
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
    endRun();
    running_ = true;
    runFolder_ = dbFolder_;
    runFile_ = dbFolder_ + "log.txt";
}

void Logs::flushRun() {
    if (!running_ || runLines_.empty())
        return;
    writeAll(runFd(runFile_), runLines_);
    runLines_.clear();
}

void Logs::endRun() {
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
    runFile_.clear();
}

Logs::~Logs() {
    endRun();
}

std::string Logs::errorsListLine(ErrorKind kind, const std::string &address, const std::string &detail) {
    const char *word = kind == ErrorKind::Add ? "ADD" : kind == ErrorKind::Remove ? "REMOVE" : "MODIFY";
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
        viewer_(line);
    } else if (!dbFolder_.empty()) {
        // The error list's viewer rewrites the file under this lock: a line is never appended between
        // its reading and its writing of the file. A run holds the folder open for its lines.
        std::optional<FolderLock> lock;
        if (running_)
            lock.emplace(runFolderFd());
        else
            lock.emplace(dbFolder_);
        appendLine(dbFolder_ + "Errors.txt", oneLine(line));
    }
}

void Logs::AddToRecordFile(const std::string &address, bool bounced) {
    if (!dbFolder_.empty())
        appendLine(dbFolder_ + (bounced ? "Bounced.txt" : "Removed.txt"), oneLine(address));
}

namespace {
Logs *programLogs_ = nullptr;

std::string caughtText() {
    try {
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
    if (!logs)
        logs = programLogs_;
    if (!logs || !logs->debugLogging())
        return;
    logs->debug(routine, "failed: " + caughtText());
}

} // namespace orv::core
