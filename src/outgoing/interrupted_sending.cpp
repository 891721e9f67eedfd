// Keeping, finding and removing the record of an unfinished sending.
#include "outgoing/interrupted_sending.h"

#include "core/logs.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orv::outgoing {

namespace {
// The record has a fixed name in the database folder, so a folder holds at most one.
std::string recordPath(const std::string &dbFolder) {
    return (fs::path(dbFolder) / "Sending.txt").string();
}
// A value is one line: a line break in an address would split the record.
std::string line(const std::string &v) {
    std::string out = v;
    for (char &c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}
} // namespace

// The record is written to "Sending.txt.new" first. To and CC repeat one line per address, in
// order, and the inner block closes the stream before the rename.
void saveInterruptedSending(const std::string &dbFolder, const InterruptedSending &r) {
    const std::string path = recordPath(dbFolder), temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        // Only the send list path and the addresses can hold line breaks; the other values are
        // numbers or 0/1.
        out << "SendList=" << line(r.sendListFile) << "\nMailLog=" << r.mailLogIndex
            << "\nMethod=" << r.method << "\nPerEmail=" << r.recipientsPerEmail
            << "\nMerge=" << (r.usesMergeFields ? 1 : 0) << "\n";
        for (const auto &a : r.to)
            out << "To=" << line(a) << "\n";
        for (const auto &a : r.cc)
            out << "CC=" << line(a) << "\n";
        out.flush();
        // The stream is checked after the flush, so a failed write throws instead of renaming a
        // short record into place.
        if (!out)
            throw std::runtime_error("Cannot write " + temp);
    }
    // Renamed into place so that a crash leaves the old record or the new one, never half of one.
    fs::rename(temp, path);
}

// Lines without '=' and unknown keys are skipped. The value is everything after the first '=', so
// an '=' inside an address survives. For a repeated key the last value wins, while To and CC
// accumulate.
std::optional<InterruptedSending> findInterruptedSending(const std::string &dbFolder, core::Logs *logs) {
    std::ifstream in(recordPath(dbFolder));
    if (!in)
        return std::nullopt;
    InterruptedSending r;
    std::string l;
    try {
        while (std::getline(in, l)) {
            auto eq = l.find('=');
            if (eq == std::string::npos)
                continue;
            std::string key = l.substr(0, eq), value = l.substr(eq + 1);
            if (key == "SendList")
                r.sendListFile = value;
            else if (key == "MailLog")
                r.mailLogIndex = std::stoll(value);
            else if (key == "Method")
                r.method = std::stoi(value);
            else if (key == "PerEmail")
                r.recipientsPerEmail = std::stoi(value);
            else if (key == "Merge")
                r.usesMergeFields = value == "1";
            else if (key == "To")
                r.to.push_back(value);
            else if (key == "CC")
                r.cc.push_back(value);
        }
    } catch (const std::exception &e) {
        // This catch is reached when stoi or stoll rejects a number, for example "Method=x".
        if (logs)
            logs->debug("findInterruptedSending", "record not read: " + std::string(e.what()));
        return std::nullopt;
    }
    // A record without a send list, whose file is gone, or whose mail log index is not positive
    // counts as absent, although its file stays on disk.
    if (r.sendListFile.empty() || !fs::exists(r.sendListFile) || r.mailLogIndex <= 0)
        return std::nullopt;
    return r;
}

void clearInterruptedSending(const std::string &dbFolder) {
    std::error_code ec;
    // The error_code overload swallows every failure, a missing file included.
    fs::remove(recordPath(dbFolder), ec);
}

// For example, resumeQuestion(1000, 400) gives "A sending to 1000 recipients was interrupted after
// 400.  Resume it now?".
std::string resumeQuestion(std::int64_t total, std::int64_t sent) {
    return "A sending to " + std::to_string(total) + " recipients was interrupted after " +
           std::to_string(sent) + ".  Resume it now?";
}

} // namespace orv::outgoing
