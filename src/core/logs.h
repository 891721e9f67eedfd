// The plain-text records of what the system did: the change log (log.txt), the debug trace
// (Debuglog.txt), the error list for re-processing (Errors.txt) and the record files of removed
// addresses (Removed.txt, Bounced.txt). Writers never fail the operation that logs.
#pragma once

#include "core/clock.h"

#include <functional>
#include <string>

namespace orv::core {

enum class ErrorKind { Add = 1, Remove = -1, Modify = 2 };

class Logs {
public:
    // Folders end with "/"; an empty database folder means the database-folder files are not written.
    void setAppPath(const std::string &folder) { appPath_ = folder; }
    void setDatabaseFolder(const std::string &folder) { dbFolder_ = folder; }
    void setDebugLogging(bool on) { debug_ = on; }
    void setMaintainLog(bool on) { maintain_ = on; }
    // The clock whose time stamps the lines (the application's; the machine's until set).
    void setClock(const Clock &clock) { clock_ = &clock; }
    bool debugLogging() const { return debug_; }
    const std::string &databaseFolder() const { return dbFolder_; }

    // While the logs viewer is open it takes the error-list lines instead of Errors.txt.
    void setErrorsViewer(std::function<void(const std::string &)> sink) { viewer_ = std::move(sink); }

    void AddToDebugLog(const std::string &message);
    void AddToLog(const std::string &message);
    void AddToErrorsList(ErrorKind kind, const std::string &address, const std::string &detail);
    // Appends the address to Bounced.txt or Removed.txt.
    void AddToRecordFile(const std::string &address, bool bounced);

    // "DEBUG: [" + routine + "] " + step, only when debug logging is on.
    void debug(const char *routine, const std::string &step) {
        if (debug_)
            AddToDebugLog(std::string("DEBUG: [") + routine + "] " + step);
    }

    static std::string errorsListLine(ErrorKind kind, const std::string &address, const std::string &detail);

    // A run of many requests (an import) keeps log.txt open and collects its lines, written with
    // flushRun (once per batch, before the batch commits, so the log never misses a committed
    // request) in one append, so lines of two programs never interleave. endRun flushes and closes.
    void beginRun();
    void flushRun();
    void endRun();
    Logs() = default;
    Logs(const Logs &) = delete;
    Logs &operator=(const Logs &) = delete;
    ~Logs();

private:
    std::string stamped(const std::string &message) const;

    std::string appPath_, dbFolder_;
    const Clock *clock_ = &systemClock();
    bool running_ = false;
    int runFd_ = -1;
    std::string runFile_, runLines_;
    bool debug_ = false, maintain_ = false;
    std::function<void(const std::string &)> viewer_;
};

} // namespace orv::core
