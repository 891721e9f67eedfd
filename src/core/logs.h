// The plain-text records of what the system did: the change log (log.txt), the debug trace
// (Debuglog.txt), the error list for re-processing (Errors.txt) and the record files of removed
// addresses (Removed.txt, Bounced.txt). Writers never fail the operation that logs.
#pragma once

#include "core/clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv::core {

// Posting: a member posting given up after its tries (not re-processed from the error list).
enum class ErrorKind { Add = 1, Remove = -1, Modify = 2, Posting = 3 };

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
    // Where a list keeps its error list itself (on a server), the lines go there; a line it could not
    // keep (false) goes to Errors.txt of the database folder, so none is lost. Empty: Errors.txt.
    void setErrorsKeeper(std::function<bool(const std::string &)> keeper) { keeper_ = std::move(keeper); }

    void AddToDebugLog(const std::string &message);
    void AddToLog(const std::string &message);
    // The same, written at once even during a run (the line of an e-mail just sent).
    void AddToLogAtOnce(const std::string &message);
    void AddToErrorsList(ErrorKind kind, const std::string &address, const std::string &detail);
    // Appends the address to Bounced.txt or Removed.txt.
    void AddToRecordFile(const std::string &address, bool bounced);

    // "DEBUG: [" + routine + "] " + step, only when debug logging is on.
    void debug(const char *routine, const std::string &step) {
        if (debug_)
            AddToDebugLog(std::string("DEBUG: [") + routine + "] " + step);
    }

    static std::string errorsListLine(ErrorKind kind, const std::string &address, const std::string &detail);

    // A run of many requests (an import, a scan pass) keeps the files open and collects the lines of
    // log.txt, Removed.txt and Bounced.txt, written with flushRun in one append per file, so lines of
    // two programs never interleave. Errors.txt gets each line at once, as outside a run. A caller
    // that commits its requests in batches takes the collected lines (takeRunBlocks) into the same
    // transaction and writes them after the commit (writeBlockOnce), so a batch rolled back and done
    // again never repeats them. endRun flushes and closes. A file deleted meanwhile (the log cleared)
    // is created again.
    void beginRun();
    void flushRun();
    void endRun();
    struct Block {
        std::string path, text; // whole lines, each ending with "\n"
    };
    std::vector<Block> takeRunBlocks();
    void dropRunBlocks() { pending_.clear(); }
    // Appends the block unless the file holds it already after offset `from` (the file's size when
    // the block was made): a block written just before a crash is not written again.
    static void writeBlockOnce(const std::string &path, const std::string &text, std::int64_t from);
    // The size of a file, 0 when it is missing.
    static std::int64_t fileSize(const std::string &path);
    bool inRun() const { return running_; }
    // A run for the life of the object.
    class RunScope {
    public:
        explicit RunScope(Logs &logs) : logs_(logs) { logs_.beginRun(); }
        ~RunScope() { logs_.endRun(); }
        RunScope(const RunScope &) = delete;
        RunScope &operator=(const RunScope &) = delete;

    private:
        Logs &logs_;
    };
    Logs() = default;
    Logs(const Logs &) = delete;
    Logs &operator=(const Logs &) = delete;
    ~Logs();

private:
    std::string stamped(const std::string &message) const;
    // One line to the file: through the descriptor held for the run, else opened for the line.
    void appendLine(const std::string &file, const std::string &line);
    // The run's descriptor of the file (opened or reopened when needed); -1 when it cannot be opened.
    int runFd(const std::string &file);
    // The run's descriptor of the database folder, for its lock; -1 when it cannot be opened.
    int runFolderFd();

    struct HeldFile {
        std::string path;
        int fd = -1;
    };

    std::string appPath_, dbFolder_;
    const Clock *clock_ = &systemClock();
    bool running_ = false;
    std::vector<HeldFile> held_;
    std::string runFolder_;
    std::vector<Block> pending_; // the run's collected lines, one block per file
    std::string &pendingFor(const std::string &path);
    int folderFd_ = -1; // runFolderFd's, of lockedFolder_
    std::string lockedFolder_;
    bool debug_ = false, maintain_ = false;
    std::function<void(const std::string &)> viewer_;
    std::function<bool(const std::string &)> keeper_;
};

// The program's logs: those of the application object while it lives, for failures caught where no
// logs are at hand. Used from the front end's thread only, as every Logs.
void setProgramLogs(Logs *logs);
Logs *programLogs();

// For a catch block that handles its failure where it happens (a value left as it was, a close that
// goes on): "DEBUG: [routine] failed: " + the exception's text, to logs or else the program's logs.
// Call it only inside a catch block.
void debugCaught(const char *routine, Logs *logs = nullptr);

} // namespace orv::core
