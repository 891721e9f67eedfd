// The Maildir++ folder tree and its messages: listing, creating folders, reading, and the
// after-process actions done by rename and unlink only, so a mail program working in the same
// folders at the same time never sees a half-done change; a message it took away is skipped.
#include "store/maildir_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::store {

namespace {

bool isDir(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a directory, hidden ones left out; empty when it cannot be read.
std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> out;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent *e = ::readdir(d))
        if (e->d_name[0] != '.')
            out.emplace_back(e->d_name);
    ::closedir(d);
    return out;
}

std::string idOf(const std::string &file) {
    return file.substr(0, file.find(':'));
}

bool seenFlag(const std::string &file) {
    size_t info = file.find(":2,");
    return info != std::string::npos && file.find('S', info + 3) != std::string::npos;
}

// Delivery order: the unique names begin with the delivery time in seconds.
bool deliveredBefore(const std::string &a, const std::string &b) {
    unsigned long long ta = std::strtoull(a.c_str(), nullptr, 10), tb = std::strtoull(b.c_str(), nullptr, 10);
    return ta != tb ? ta < tb : a < b;
}

void makeMaildir(const std::string &dir) {
    for (const std::string &d : {dir, dir + "cur", dir + "new", dir + "tmp"})
        if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST)
            throw MailStoreError(std::strerror(errno));
}

} // namespace

std::vector<StoreFolder> MaildirStore::folders() {
    std::map<std::vector<std::string>, bool> found; // names -> contacts
    found[{"INBOX"}] = false;
    DIR *d = ::opendir(root_.c_str());
    if (!d)
        throw MailStoreError("The mail store " + root_ + " cannot be read: " + std::strerror(errno));
    while (dirent *e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() < 2 || n[0] != '.' || n == ".." || !isDir(root_ + n))
            continue;
        std::string dir = root_ + n + "/";
        bool mail = isDir(dir + "cur");
        bool contacts = false;
        if (!mail)
            for (const std::string &f : entries(dir))
                if (f.size() > 4 && f.compare(f.size() - 4, 4, ".vcf") == 0)
                    contacts = true;
        if (!mail && !contacts)
            continue;
        std::vector<std::string> names;
        size_t start = 1;
        while (true) {
            size_t dot = n.find('.', start);
            names.push_back(fromModifiedUtf7(
                n.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        // A sub-folder may exist without its parent on disk; the parent still shows in the tree.
        for (size_t k = 1; k < names.size(); ++k)
            found.try_emplace(std::vector<std::string>(names.begin(), names.begin() + k), false);
        found[names] = contacts;
    }
    ::closedir(d);
    std::vector<StoreFolder> out;
    for (const auto &[names, contacts] : found) {
        std::string folder;
        for (const std::string &n : names)
            folder += (folder.empty() ? "" : "/") + n;
        out.push_back({folder, contacts});
    }
    return out;
}

bool MaildirStore::folderExists(const std::string &folder) {
    try {
        return isDir(folderPath(folder) + "cur");
    } catch (const MailStoreError &) {
        return false;
    }
}

std::string MaildirStore::createFolder(const std::string &parent, const std::string &name) {
    if (name.empty() || name.find_first_of("/.") != std::string::npos)
        throw MailStoreError("A folder name cannot be empty or hold \"/\" or \".\"");
    std::string folder = (parent.empty() || parent == "INBOX") ? name : parent + "/" + name;
    std::string dir = folderPath(folder);
    if (isDir(dir))
        throw MailStoreError("A folder of that name already exists");
    try {
        makeMaildir(root_); // the root is the inbox; mail programs expect it complete
        makeMaildir(dir);
    } catch (const MailStoreError &e) {
        throw MailStoreError(std::string("The folder cannot be made: ") + e.what());
    }
    ::close(::open((dir + "maildirfolder").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    return folder;
}

void MaildirStore::SeenFiles::clear() {
    byHash_.clear();
    rests_.clear();
    restIndex_.clear();
    extra_.clear();
}

namespace {
constexpr std::uint32_t kGone = UINT32_MAX;
std::uint64_t hashOf(const std::string &id) {
    return std::hash<std::string>()(id);
}
} // namespace

std::uint32_t MaildirStore::SeenFiles::restOf(const std::string &id, const std::string &rel) {
    // rel is "new/" or "cur/", the id, then the flags part, if any
    std::string rest = rel.substr(0, 4) + rel.substr(4 + id.size());
    auto [it, added] = restIndex_.try_emplace(rest, static_cast<std::uint32_t>(rests_.size()));
    if (added)
        rests_.push_back(rest);
    return it->second;
}

void MaildirStore::SeenFiles::reserve(size_t n) {
    byHash_.reserve(n);
}

void MaildirStore::SeenFiles::add(const std::string &id, const std::string &rel) {
    byHash_.emplace_back(hashOf(id), restOf(id, rel));
}

void MaildirStore::SeenFiles::sorted() {
    std::sort(byHash_.begin(), byHash_.end());
    // Ids whose hashes meet are dropped: they are found by a directory walk.
    size_t out = 0;
    for (size_t i = 0; i < byHash_.size();) {
        size_t j = i + 1;
        while (j < byHash_.size() && byHash_[j].first == byHash_[i].first)
            ++j;
        if (j == i + 1)
            byHash_[out++] = byHash_[i];
        i = j;
    }
    byHash_.resize(out);
}

const std::pair<std::uint64_t, std::uint32_t> *MaildirStore::SeenFiles::at(std::uint64_t hash) const {
    auto it = std::lower_bound(byHash_.begin(), byHash_.end(), std::make_pair(hash, std::uint32_t{0}));
    return it != byHash_.end() && it->first == hash ? &*it : nullptr;
}

std::pair<std::uint64_t, std::uint32_t> *MaildirStore::SeenFiles::at(std::uint64_t hash) {
    return const_cast<std::pair<std::uint64_t, std::uint32_t> *>(std::as_const(*this).at(hash));
}

std::string MaildirStore::SeenFiles::find(const std::string &id) const {
    auto extra = extra_.find(id);
    if (extra != extra_.end())
        return extra->second;
    const auto *e = at(hashOf(id));
    if (!e || e->second == kGone)
        return {};
    const std::string &rest = rests_[e->second];
    return rest.substr(0, 4) + id + rest.substr(4);
}

// Every location found here is checked by the file system when used (a failed open or rename looks
// again), so an id whose hash meets another's only ever costs a walk.
void MaildirStore::SeenFiles::set(const std::string &id, const std::string &rel) {
    auto *e = at(hashOf(id));
    if (e && extra_.find(id) == extra_.end()) {
        e->second = restOf(id, rel);
        return;
    }
    extra_[id] = rel;
}

void MaildirStore::SeenFiles::erase(const std::string &id) {
    extra_.erase(id);
    if (auto *e = at(hashOf(id)))
        e->second = kGone;
}

std::vector<StoreItem> MaildirStore::items(const std::string &folder) {
    std::string dir = folderPath(folder);
    if (!isDir(dir + "cur"))
        throw MailStoreError("The folder " + folder + " cannot be read");
    SeenFiles &where = seen_[dir];
    where.clear();
    // Counted first, so the lists are made at their size once instead of growing by copies.
    size_t count = 0;
    for (const char *sub : {"new", "cur"})
        if (DIR *d = ::opendir((dir + sub).c_str())) {
            while (dirent *e = ::readdir(d))
                count += e->d_name[0] != '.';
            ::closedir(d);
        }
    std::vector<StoreItem> out;
    out.reserve(count + count / 16); // room for a few delivered meanwhile
    where.reserve(out.capacity());
    for (const char *sub : {"new", "cur"}) {
        // Read as the directory gives them: a folder of 100,000 messages is not copied first.
        DIR *d = ::opendir((dir + sub).c_str());
        if (!d)
            continue;
        while (dirent *e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            const std::string f = e->d_name;
            std::string id = idOf(f);
            where.add(id, std::string(sub) + "/" + f);
            out.push_back({std::move(id), sub[0] == 'n' || !seenFlag(f)});
        }
        ::closedir(d);
    }
    where.sorted();
    // The ids are the unique names without their flags: they sort as the names do.
    std::sort(out.begin(), out.end(),
              [](const StoreItem &a, const StoreItem &b) { return deliveredBefore(a.id, b.id); });
    return out;
}

std::string MaildirStore::locate(const std::string &dir, const std::string &id, bool fresh) {
    SeenFiles &where = seen_[dir];
    if (!fresh) {
        std::string known = where.find(id);
        if (!known.empty())
            return known;
    }
    where.erase(id);
    for (const char *sub : {"new", "cur"})
        for (const std::string &f : entries(dir + sub))
            if (idOf(f) == id) {
                std::string rel = std::string(sub) + "/" + f;
                where.set(id, rel);
                return rel;
            }
    return {};
}

std::optional<std::string> MaildirStore::readItem(const std::string &folder, const std::string &id) {
    std::string dir = folderPath(folder);
    for (bool fresh : {false, true}) {
        std::string rel = locate(dir, id, fresh);
        if (rel.empty())
            return std::nullopt;
        std::ifstream in(dir + rel, std::ios::binary);
        if (!in)
            continue; // renamed under us: look again
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    return std::nullopt;
}

bool MaildirStore::moveItem(const std::string &folder, const std::string &id, const std::string &target) {
    std::string dir = folderPath(folder), to = folderPath(target);
    if (!isDir(to + "cur"))
        throw MailStoreError("The folder " + target + " cannot be found");
    for (bool fresh : {false, true}) {
        std::string rel = locate(dir, id, fresh);
        if (rel.empty())
            return false;
        if (::rename((dir + rel).c_str(), (to + rel).c_str()) == 0) {
            seen_[dir].erase(id);
            return true;
        }
        if (errno != ENOENT)
            throw MailStoreError("The message cannot be moved to " + target + ": " + std::strerror(errno));
    }
    return false;
}

bool MaildirStore::markRead(const std::string &folder, const std::string &id) {
    std::string dir = folderPath(folder);
    for (bool fresh : {false, true}) {
        std::string rel = locate(dir, id, fresh);
        if (rel.empty())
            return false;
        std::string file = rel.substr(4);
        if (rel[0] == 'c' && seenFlag(file) && ::access((dir + rel).c_str(), F_OK) == 0)
            return true;
        size_t info = file.find(":2,");
        std::string flags = info == std::string::npos ? "" : file.substr(info + 3);
        flags += 'S';
        std::sort(flags.begin(), flags.end()); // Maildir wants the flags in ASCII order
        std::string renamed = "cur/" + id + ":2," + flags;
        if (::rename((dir + rel).c_str(), (dir + renamed).c_str()) == 0) {
            seen_[dir].set(id, renamed);
            return true;
        }
        if (errno != ENOENT)
            throw MailStoreError(std::string("The message cannot be marked read: ") + std::strerror(errno));
    }
    return false;
}

bool MaildirStore::deleteItem(const std::string &folder, const std::string &id) {
    std::string dir = folderPath(folder);
    for (bool fresh : {false, true}) {
        std::string rel = locate(dir, id, fresh);
        if (rel.empty())
            return false;
        if (::unlink((dir + rel).c_str()) == 0) {
            seen_[dir].erase(id);
            return true;
        }
        if (errno != ENOENT)
            throw MailStoreError(std::string("The message cannot be deleted: ") + std::strerror(errno));
    }
    return false;
}

} // namespace orv::store
