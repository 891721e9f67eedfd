// Plain files of the settings store: atomic whole-file writes, line lists, sorting, the INI model.
#include "core/settings_files.h"
#include "core/text.h"

#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::core {

namespace {
// Folds only ASCII capitals; every other byte, including the bytes of UTF-8 letters, passes
// through unchanged.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sort key of the first pass: letters folded, hyphens and apostrophes left out.
std::string wordKey(const std::string &s) {
    // "Non-deliverable" and "nondeliverable" both give "nondeliverable", so they compare equal at
    // this stage.
    std::string k;
    for (char c : s)
        if (c != '-' && c != '\'')
            k += lowerAscii(c);
    return k;
}
// The tie-break: folded letters, and a hyphen or apostrophe after any letter ("coop" before "co-op").
std::string foldKey(const std::string &s) {
    std::string k;
    for (char c : s)
        k += (c == '-' || c == '\'') ? '\x7f' : lowerAscii(c);
    return k;
}
} // namespace

FileRead readWholeFile(const std::string &path, std::string &content) {
    struct stat st {};
    // Only a path that does not exist, or that runs through something that is not a directory,
    // counts as Missing; any other stat error is Failed.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
    // A directory or device at the path is reported as Failed rather than Missing.
    if (!S_ISREG(st.st_mode))
        return FileRead::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileRead::Failed;
    std::ostringstream ss;
    // Copies the whole stream buffer in one step; an empty file yields empty content with result
    // Ok.
    ss << in.rdbuf();
    if (in.bad())
        return FileRead::Failed;
    // content is assigned only on success; on Missing or Failed the caller's string keeps what it
    // had.
    content = ss.str();
    return FileRead::Ok;
}

bool writeFileAtomically(const std::string &path, const std::string &content, mode_t mode) {
    // The temporary sits beside the target so the rename stays within one file system; the process
    // id keeps two processes writing the same path from sharing a temporary.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    // O_TRUNC empties a temporary left behind by an earlier run with the same process id.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    ::fchmod(fd, mode); // the umask must not loosen or tighten what was asked for
    const char *p = content.data();
    size_t left = content.size();
    bool ok = true;
    // write may take fewer bytes than asked, so the loop advances by what was written; EINTR is
    // retried, any other error stops the loop.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // fsync and close run even after a write error, so the descriptor is always closed; fsync
    // comes before the rename so the data is flushed before the new name takes effect.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // rename replaces the target in one step, so readers see either the old file or the complete
    // new one.
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Worked cases: "" gives no items, "a\n" gives ["a"], "a\n\nb" gives ["a", "", "b"], and "\n"
    // gives [""].
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(start, end - start);
        // Only one trailing carriage return is removed, turning "\r\n" endings into plain lines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

FileRead readLineList(const std::string &path, std::vector<std::string> &lines) {
    std::string content;
    FileRead r = readWholeFile(path, content);
    if (r == FileRead::Ok)
        lines = splitLines(content);
    return r;
}

bool writeLineList(const std::string &path, const std::vector<std::string> &lines) {
    std::string content;
    for (const auto &l : lines)
        content += oneLine(l) + "\n"; // an item with a line break stays one item
    return writeFileAtomically(path, content);
}

bool listItemLess(const std::string &a, const std::string &b) {
    // Three stages: folded text without hyphens and apostrophes, then folded text with those marks
    // sorted high, then plain bytes, so only identical strings compare equal.
    std::string ka = wordKey(a), kb = wordKey(b);
    if (ka != kb)
        return ka < kb;
    std::string fa = foldKey(a), fb = foldKey(b);
    if (fa != fb)
        return fa < fb;
    return a < b;
}

void sortListItems(std::vector<std::string> &items) {
    std::stable_sort(items.begin(), items.end(), listItemLess);
}

FileRead IniFile::load(const std::string &path) {
    // Clearing first means a Missing or Failed result leaves an empty model, not the previous
    // file's contents.
    preamble_.clear();
    sections_.clear();
    std::string content;
    FileRead r = readWholeFile(path, content);
    if (r != FileRead::Ok)
        return r;
    std::vector<Line> *target = &preamble_;
    for (const auto &rawLine : splitLines(content)) {
        std::string t = trim(rawLine);
        // A trimmed line wrapped in brackets starts a section; a repeated header adds a second
        // Section of the same name, and lookups find only the first.
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            sections_.push_back({trim(t.substr(1, t.size() - 2)), {}});
            target = &sections_.back().lines;
            continue;
        }
        size_t eq = t.find('=');
        // Lines starting with ';' or '#' stay comments even if they contain '=', and "=x" (nothing
        // before '=') is kept raw too.
        if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos && eq > 0) {
            target->push_back({trim(t.substr(0, eq)), trim(t.substr(eq + 1)), "", true});
        } else {
            // The untrimmed text is kept so comments and blank lines are written back as read.
            target->push_back({"", "", rawLine, false});
        }
    }
    return FileRead::Ok;
}

std::string IniFile::text() const {
    std::string out;
    auto put = [&out](const std::vector<Line> &lines) {
        for (const auto &l : lines)
            out += (l.isKey ? l.key + "=" + l.value : l.raw) + "\n";
    };
    put(preamble_);
    for (const auto &s : sections_) {
        // Headers come from the trimmed name, so "[ A ]" is written as "[A]".
        out += "[" + s.name + "]\n";
        put(s.lines);
    }
    return out;
}

bool IniFile::save(const std::string &path, mode_t mode) const {
    return writeFileAtomically(path, text(), mode);
}

IniFile::Section *IniFile::findSection(const std::string &name) {
    for (auto &s : sections_)
        if (sameText(s.name, name))
            return &s;
    return nullptr;
}
const IniFile::Section *IniFile::findSection(const std::string &name) const {
    // Reuses the non-const search, which does not modify the object.
    return const_cast<IniFile *>(this)->findSection(name);
}

std::optional<std::string> IniFile::get(const std::string &section, const std::string &key) const {
    // Only the first matching section and the first matching key in it are consulted; nullopt if
    // either is absent.
    if (const Section *s = findSection(section))
        for (const auto &l : s->lines)
            if (l.isKey && sameText(l.key, key))
                return l.value;
    return std::nullopt;
}

void IniFile::set(const std::string &section, const std::string &key, const std::string &rawValue) {
    Section *s = findSection(section);
    if (!s) {
        // A new section goes at the end of the file, named as the caller spelled it.
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    // A value with a line break would write a line of its own (a forged key).
    const std::string value = oneLine(rawValue);
    // Only the first matching key is updated; later duplicates keep their values.
    for (auto &l : s->lines)
        if (l.isKey && sameText(l.key, key)) {
            l.value = value;
            return;
        }
    // New keys go after the section's last key, before trailing blank lines.
    auto pos = s->lines.end();
    // Walks back over trailing blank non-key lines; a comment stops the walk. With lines [a=1, "",
    // ""] the new key goes in at index 1, before both blanks.
    while (pos != s->lines.begin() && !std::prev(pos)->isKey && trim(std::prev(pos)->raw).empty())
        --pos;
    s->lines.insert(pos, {key, value, "", true});
}

void IniFile::remove(const std::string &section, const std::string &key) {
    if (Section *s = findSection(section))
        std::erase_if(s->lines, [&](const Line &l) { return l.isKey && sameText(l.key, key); });
}

} // namespace orv::core
