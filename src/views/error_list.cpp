// The error list: a sorted line list as the viewer shows it; re-processing hands a line back to the
// entry operations exactly as an operator's correction would.
#include "views/error_list.h"

#include "core/address.h"
#include "core/files.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/shared_list.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/entry_operations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace orv::views {

namespace {
bool lessNoCase(const std::string &a, const std::string &b) {
    return core::lowerAscii(a) < core::lowerAscii(b);
}

int countOf(const std::map<std::string, int> &counts, const std::string &key) {
    auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

std::vector<std::string> readLines(const std::string &file) {
    std::vector<std::string> out;
    std::ifstream in(file, std::ios::binary);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (!l.empty())
            out.push_back(l);
    }
    return out;
}
} // namespace

ErrorList::ErrorList(listdb::EntryOperations &ops) : ops_(ops) {}

ErrorList::~ErrorList() {
    if (open_)
        ops_.services().logs->setErrorsViewer({});
}

std::string ErrorList::file() const {
    return core::fileInFolder(ops_.services().logs->databaseFolder(), "Errors.txt");
}

void ErrorList::add(const std::string &line) {
    auto pos = std::lower_bound(lines.begin(), lines.end(), line, lessNoCase);
    if (pos == lines.end() || !core::sameText(*pos, line))
        lines.insert(pos, line);
}

listdb::ListStore *ErrorList::keeper() const {
    listdb::ListStore &store = ops_.services().db->store();
    return store.keepsErrorList() ? &store : nullptr;
}

void ErrorList::load() {
    lines.clear();
    loaded_.clear();
    // A list on a server keeps its error list there; Errors.txt then holds only the lines that could
    // not reach it.
    std::vector<std::string> read = readLines(file());
    if (listdb::ListStore *store = keeper())
        for (const auto &l : store->errorLines())
            read.push_back(l);
    for (const auto &l : read) {
        add(l);
        ++loaded_[core::lowerAscii(l)];
    }
}

// Other programs append to Errors.txt meanwhile (under the lock of the database folder, which the
// rewrite holds from reading the file to writing it): the lines the file gained since this list
// was read stay, and a line another program took out stays out; the rest is this list.
bool ErrorList::save() {
    core::FolderLock lock(ops_.services().logs->databaseFolder());
    if (listdb::ListStore *store = keeper()) {
        try {
            store->rewriteErrorLines([&](std::vector<std::string> current) {
                for (const auto &l : readLines(file()))
                    current.push_back(l);
                return mergedWith(current);
            });
        } catch (const std::exception &) {
            core::debugCaught("ErrorList::save", ops_.services().logs);
            return false;
        }
        // The lines that had not reached the server are there now.
        std::error_code ec;
        if (std::filesystem::exists(file(), ec))
            std::ofstream(file(), std::ios::binary | std::ios::trunc);
        return true;
    }
    mergedWith(readLines(file()));
    std::ofstream out(file(), std::ios::binary | std::ios::trunc); // in place: the lock stays on it
    for (const auto &l : lines)
        out << l << "\n";
    out.close();
    return static_cast<bool>(out);
}

const std::vector<std::string> &ErrorList::mergedWith(const std::vector<std::string> &kept) {
    std::map<std::string, int> current;
    std::vector<std::string> gained;
    for (const auto &l : kept)
        if (++current[core::lowerAscii(l)] > countOf(loaded_, core::lowerAscii(l)))
            gained.push_back(l);
    std::vector<std::string> merged;
    for (const auto &l : lines) {
        const std::string key = core::lowerAscii(l);
        if (countOf(loaded_, key) == 0 || countOf(current, key) > 0)
            merged.push_back(l);
    }
    lines = std::move(merged);
    for (const auto &l : gained)
        add(l);
    loaded_.clear();
    for (const auto &l : lines)
        ++loaded_[core::lowerAscii(l)];
    return lines;
}

void ErrorList::open() {
    load();
    open_ = true;
    ops_.services().logs->setErrorsViewer([this](const std::string &line) { add(line); });
}

bool ErrorList::close() {
    if (open_)
        ops_.services().logs->setErrorsViewer({});
    open_ = false;
    return save();
}

int ErrorList::clearEntries(std::vector<int> selected) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    int last = -1;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(lines.size())) {
            lines.erase(lines.begin() + *it);
            last = std::max(last, *it);
        }
    if (last < 0 || lines.empty())
        return -1;
    // The last deleted line's position, counted among the lines left before it.
    int position = last - static_cast<int>(std::count_if(selected.begin(), selected.end(),
                                                         [&](int s) { return s >= 0 && s < last; }));
    return std::min(position, static_cast<int>(lines.size()) - 1);
}

bool ErrorList::clearAll() {
    if (ops_.services().op.messageBox(core::BoxKind::Confirmation, core::Buttons::YesNo,
                                      "Are you sure you want to clear all entries in the current log?") ==
        core::Answer::No)
        return false;
    lines.clear();
    return true;
}

int ErrorList::ReprocessErroneousEntry(int position, bool ignoreAllRules) {
    if (position < 0 || position >= static_cast<int>(lines.size()))
        return lines.empty() ? -1 : std::min(position, static_cast<int>(lines.size()) - 1);
    auto &s = ops_.services();
    const std::string line = lines[static_cast<size_t>(position)];
    auto words = core::SplitToList(line, " ", false, false);
    auto word = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    auto removeLine = [&] {
        auto it = std::find(lines.begin(), lines.end(), line);
        if (it != lines.end())
            lines.erase(it);
    };

    if (core::sameText(word(0), "POSTING")) // a member posting left after its tries: nothing to re-process
        return position;
    if (core::sameText(word(0), "MODIFY")) {
        if (ops_.PromptToModifyAddress(word(1), word(2), true))
            removeLine();
    } else {
        core::ReprocessInput preset;
        preset.add = core::sameText(word(0), "ADD");
        preset.email = word(1);
        preset.group = word(2);
        preset.ignoreAllRules = ignoreAllRules;
        auto check = core::validemailaddress(preset.email, true, s.settings->Except);
        preset.whyInvalid = check.valid ? "None" : core::GetEmailErrorCode(check.code);
        for (;;) {
            auto input = s.op.reprocessDialog(preset, s.settings->Cats);
            if (!input)
                return position;
            std::string group = input->group;
            // OK stays open while the group check refuses. No group leaves the choice to the
            // request's own rules (the default group, or every group of a removal).
            if (!core::trim(group).empty() && !ops_.groups().CheckGroup_Tcombo(group, true)) {
                preset = *input;
                continue;
            }
            removeLine();
            ops_.insertentry({.Add = input->add,
                              .Email = input->email,
                              .CountStats = s.settings->LogManualEntries,
                              .Acknowledge = s.settings->AckManualEntries,
                              .IgnoreRules = input->ignoreAllRules,
                              .Comments = "Reprocessing of erroneous entry",
                              .Group = group});
            break;
        }
    }
    if (lines.empty())
        return -1;
    return std::min(position, static_cast<int>(lines.size()) - 1);
}

} // namespace orv::views
