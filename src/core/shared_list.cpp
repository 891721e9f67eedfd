// Folder locks and the merge of shared list files.
#include "core/shared_list.h"

#include "core/settings_files.h"
#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orv::core {

namespace {
// Retries flock while a signal interrupts the wait (EINTR), so a signal that arrives while another
// program holds the lock does not leave this one without it; any other error gives false.
bool lockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    return true;
}
} // namespace

FolderLock::FolderLock(const std::string &folder) {
    // An empty folder name means the current directory. O_DIRECTORY makes a path that is not a
    // folder fail to open, which leaves fd_ at -1 and locked() false.
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A descriptor that opened but could not be locked is closed here and fd_ reset, so locked()
    // reports false and the destructor has nothing to release.
    if (fd_ >= 0 && !lockExclusive(fd_)) {
        ::close(fd_);
        fd_ = -1;
    }
}

// held_ is set even when locking fails, but fd_ then stays -1, so the destructor neither unlocks
// nor closes the caller's descriptor.
FolderLock::FolderLock(int heldFolder) : held_(true) {
    if (heldFolder >= 0 && lockExclusive(heldFolder))
        fd_ = heldFolder;
}

FolderLock::~FolderLock() {
    if (fd_ < 0)
        return;
    // A caller's descriptor is only unlocked and stays open for its next lock; a descriptor this
    // object opened is closed instead.
    if (held_)
        ::flock(fd_, LOCK_UN);
    else
        ::close(fd_); // closing releases the lock
}

namespace {
bool contains(const std::vector<std::string> &list, const std::string &item) {
    return std::any_of(list.begin(), list.end(), [&](const std::string &x) { return sameText(x, item); });
}
} // namespace

// Example: loaded {A,B}, ours {A,C}, current {A,B,D}. A is in both and stays; B was removed here
// and goes; D came from another program and stays; C is an addition and joins, giving {A,C,D}
// before sorting. An item another program removed but this program kept is not brought back, since
// the second loop only adds items absent from loaded.
std::vector<std::string> mergeSharedList(const std::vector<std::string> &loaded,
                                         const std::vector<std::string> &ours,
                                         const std::vector<std::string> &current) {
    std::vector<std::string> out;
    for (const auto &item : current) // kept unless this program removed it
        if (!(contains(loaded, item) && !contains(ours, item)) && !contains(out, item))
            out.push_back(item);
    for (const auto &item : ours) // this program's additions
        if (!contains(loaded, item) && !contains(out, item))
            out.push_back(item);
    sortListItems(out);
    return out;
}

} // namespace orv::core
