// The operator's commands on the selected rows of the list: change group, delete, move to the
// blocked list, and the batch changes (bounce count, sending rights, viewed, tag, copy).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv::core {
class Progress;
}
namespace orv::listdb {
class EntryOperations;
}

namespace orv::views {

using listdb::EntryOperations;

// The batch changes, numbered as the menu commands pass them; the changes follow
// listdb::FlagChange's order.
enum BatchOperation : int {
    BatchResetBounces = 1,
    BatchSendRightsOn = 2,
    BatchSendRightsOff = 3,
    BatchMarkViewed = 4,
    BatchTagOn = 5,
    BatchTagOff = 6,
    BatchCopy = 7,
};

// Rows are named by their Index, in selection order.
using Selection = std::vector<std::int64_t>;

class SelectionCommands {
public:
    SelectionCommands(EntryOperations &ops, core::Progress &progress) : ops_(ops), progress_(progress) {}

    // Re-applies the list view after a change of group, a deletion or a batch change (the desktop's grid).
    std::function<void()> reapplyView;

    // Asks for a group and moves the rows into it; a row whose address is in that group already is
    // deleted instead. Returns false when nothing was done (no selection, Cancel).
    bool mkChangeCategoryClick(const Selection &rows, const std::string &currentGroup);
    // Deletes the rows after the question; no log, statistics or record file. Returns the count.
    int mkDeleteClick(const Selection &rows);
    // Adds each row's address to the blocked list and deletes the row. Returns the count moved.
    int mkaddtoneverClick(const Selection &rows);
    // One change to every row; BatchCopy appends one line per row to scratch instead. The view is
    // re-applied at the end, also when a row cannot be found.
    void BatchProcess(BatchOperation operation, const Selection &rows,
                      std::vector<std::string> *scratch = nullptr);

private:
    void runBatch(BatchOperation operation, const std::string &caption, const Selection &rows,
                  std::vector<std::string> *scratch);

    EntryOperations &ops_;
    core::Progress &progress_;
};

} // namespace orv::views
