// List files that several programs write at run time (the group list): a lock on their folder while
// one program reads, merges and writes, and the three-way merge that keeps what another added.
#pragma once

#include <string>
#include <vector>

namespace orv::core {

// An exclusive lock on a folder (flock on the folder itself, so no lock file is left behind), held
// for the object's life; another program's lock is waited for. A folder that cannot be opened gives
// no lock (locked() false) rather than a failure: the write then goes ahead as before.
class FolderLock {
public:
    explicit FolderLock(const std::string &folder);
    // The lock through a descriptor of the folder that the caller holds open for many locks (opening
    // the folder costs more than locking it); unlocking leaves the descriptor open.
    explicit FolderLock(int heldFolder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// The list to write when this program read `loaded`, now holds `ours`, and the file holds
// `current` (another program's writes since): this program's additions and removals applied to the
// file's items. Names compare ignoring ASCII letter case; the result is sorted like the list boxes.
std::vector<std::string> mergeSharedList(const std::vector<std::string> &loaded,
                                         const std::vector<std::string> &ours,
                                         const std::vector<std::string> &current);

} // namespace orv::core
