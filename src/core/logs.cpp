// Line formats and places of the log files.
#include "core/logs.h"

#include "core/dates.h"
#include "core/files.h"
#include "core/text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orv::core {

std::string Logs::stamped(const std::string &message) const {
    return getdatetimestring(*clock_) + "  -  " + oneLine(message);
}

void Logs::AddToDebugLog(const std::string &message) {
    if (!debug_ || appPath_.empty())
        return;
    AppendLine(appPath_ + "Debuglog.txt", stamped(message));
}

void Logs::AddToLog(const std::string &message) {
    AddToDebugLog("LOGGING: " + message);
    if (!maintain_ || dbFolder_.empty())
        return;
    if (running_ && runFile_ == dbFolder_ + "log.txt") {
        runLines_ += stamped(message);
        runLines_ += '\n';
        return;
    }
    AppendLine(dbFolder_ + "log.txt", stamped(message));
}

void Logs::beginRun() {
    endRun();
    running_ = true;
    runFile_ = dbFolder_ + "log.txt";
}

void Logs::flushRun() {
    if (!running_ || runLines_.empty())
        return;
    if (runFd_ < 0)
        runFd_ = ::open(runFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // One write per batch: an append of one write call is never split by another program's.
    size_t done = 0;
    while (runFd_ >= 0 && done < runLines_.size()) {
        ssize_t n = ::write(runFd_, runLines_.data() + done, runLines_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a log that cannot be written never fails the requests
        done += static_cast<size_t>(n);
    }
    runLines_.clear();
}

void Logs::endRun() {
    flushRun();
    if (runFd_ >= 0)
        ::close(runFd_);
    runFd_ = -1;
    running_ = false;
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
    if (viewer_)
        viewer_(line);
    else if (!dbFolder_.empty())
        AppendLine(dbFolder_ + "Errors.txt", oneLine(line));
}

void Logs::AddToRecordFile(const std::string &address, bool bounced) {
    if (!dbFolder_.empty())
        AppendLine(dbFolder_ + (bounced ? "Bounced.txt" : "Removed.txt"), oneLine(address));
}

} // namespace orv::core
