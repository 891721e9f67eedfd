// Line formats and places of the log files.
#include "core/logs.h"

#include "core/dates.h"
#include "core/files.h"
#include "core/text.h"

namespace orv::core {

namespace {
std::string stamped(const std::string &message) {
    return getdatetimestring() + "  -  " + oneLine(message);
}
} // namespace

void Logs::AddToDebugLog(const std::string &message) {
    if (!debug_ || appPath_.empty())
        return;
    AppendLine(appPath_ + "Debuglog.txt", stamped(message));
}

void Logs::AddToLog(const std::string &message) {
    AddToDebugLog("LOGGING: " + message);
    if (maintain_ && !dbFolder_.empty())
        AppendLine(dbFolder_ + "log.txt", stamped(message));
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
