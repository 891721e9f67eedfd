// The record files and the process log as the logs viewer reads and writes them.
#include "views/log_files.h"

#include "views/import.h"

#include "core/files.h"
#include "core/operator.h"
#include "core/settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orv::views {

namespace {
// A missing file is not an error and gives an empty list. CR before each LF is stripped and blank
// lines are dropped. False comes only from a failed open or a bad stream. Reaching the end of the
// file is expected.
bool readLines(const std::string &file, std::vector<std::string> &out) {
    out.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (!l.empty())
            out.push_back(l);
    }
    return !in.bad();
}

// The file is truncated and every line is ended with LF. The result is read after close, so a
// failed open or write returns false.
bool writeLines(const std::string &file, const std::vector<std::string> &lines) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto &l : lines)
        out << l << "\n";
    out.close();
    return static_cast<bool>(out);
}
} // namespace

// Any choice other than bounces is taken as the unsubscribe list.
const char *removalChoiceText(int choice) {
    return choice == RemovedForBounces ? "Show messages removed due to Frequent Bounces"
                                       : "Show messages removed due to an Unsubscribe Request";
}

const char *removalFile(int choice) {
    return choice == RemovedForBounces ? "Bounced.txt" : "Removed.txt";
}

RemovalLists::RemovalLists(std::string databaseFolder, core::Operator &op)
    : folder_(std::move(databaseFolder)), op_(op) {}

std::string RemovalLists::path(int c) const {
    return core::fileInFolder(folder_, removalFile(c));
}

bool RemovalLists::cmbRemovalsChange(int newChoice) {
    // The list on screen is saved before switching. If saving fails, the choice and the lines stay
    // as they were.
    if (choice && !writeLines(path(*choice), lines)) {
        op_.inform("Error encoutnered saving your removed addresses list.");
        return false;
    }
    lines.clear();
    // The choice is switched before reading, so it already names the new file if the read fails.
    choice = newChoice;
    if (!readLines(path(newChoice), lines)) {
        op_.inform("Error encoutnered opening your removed addresses list.");
        return false;
    }
    return true;
}

bool RemovalLists::hide() {
    if (choice && !writeLines(path(*choice), lines)) {
        op_.inform("Error encoutnered saving your removed addresses list.");
        return false;
    }
    return true;
}

// The shown addresses are fed back through the import in removal mode, with no acknowledgement or
// summary. Declining gives nullopt.
std::optional<ImportResult> RemovalLists::reprocess(Importer &importer) {
    if (!op_.confirm("Do you want to remove all displayed addresses from your database again?"))
        return std::nullopt;
    ImportOptions o;
    o.add = false;
    o.acknowledge = false;
    o.showSummary = false;
    o.reason = "Reprocessing of removed addresses";
    return importer.Importfile(lines, o);
}

ProcessLog::ProcessLog(std::string databaseFolder, core::Settings &settings, core::Operator &op)
    : folder_(std::move(databaseFolder)), settings_(settings), op_(op) {}

std::string ProcessLog::path() const {
    return core::fileInFolder(folder_, "log.txt");
}

// The log is read whether or not logging is turned on by the question.
bool ProcessLog::show() {
    if (!settings_.MaintainLog &&
        op_.confirm("You do not currently have logging enabled.  Do you want to enable it now?"))
        settings_.MaintainLog = true;
    return read();
}

bool ProcessLog::read() {
    text.clear();
    changed = false;
    std::error_code ec;
    if (!std::filesystem::exists(path(), ec))
        return true;
    std::ifstream in(path(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    // A file that cannot be opened leaves the stream failed without reaching the end, which gives
    // the warning and an empty text.
    if (!in && !in.eof()) {
        op_.warn("An error was encountered loading your text file!");
        return false;
    }
    text = all.str();
    return true;
}

bool ProcessLog::hide() {
    // The file is written only when logging is on and the text was changed since the last read or
    // save.
    if (!settings_.MaintainLog || !changed)
        return true;
    std::ofstream out(path(), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    changed = false;
    return static_cast<bool>(out);
}

bool ProcessLog::clearAll() {
    if (op_.messageBox(core::BoxKind::Confirmation, core::Buttons::YesNo,
                       "Are you sure you want to clear all entries in the current log?") == core::Answer::No)
        return false;
    // The text is cleared before the file is removed, so the viewer is empty even when removal
    // fails. A file that does not exist gives no error code and counts as cleared.
    text.clear();
    changed = false;
    std::error_code ec;
    std::filesystem::remove(path(), ec);
    if (ec) {
        op_.warn("Error clearing your log file");
        return false;
    }
    return true;
}

// Returns the last n lines. A final newline does not count as a line break, and fewer than n lines
// gives the whole text. For "a\nb\nc\n" with n 2, pos starts at 5. It then finds the newline at 3,
// then the one at 1, and returns "b\nc\n".
std::string ProcessLog::tail(int n) const {
    if (n <= 0)
        return text;
    size_t pos = text.size();
    if (pos > 0 && text[pos - 1] == '\n')
        --pos;
    for (int i = 0; i < n; ++i) {
        size_t nl = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
        if (nl == std::string::npos)
            return text;
        pos = nl;
    }
    return text.substr(pos + 1);
}

// The stream state after close decides the result, so a failed open or write shows the save error
// and returns false.
bool saveTextToFile(core::Operator &op, const std::string &file, const std::string &text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        op.messageBox(core::BoxKind::Plain, core::Buttons::Ok, "Save Error!");
        return false;
    }
    return true;
}

} // namespace orv::views
