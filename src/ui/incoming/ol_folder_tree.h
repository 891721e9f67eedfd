// The mail store's folder tree as the folder chooser and the harvest dialog show it: the store's node at
// the top, its folders below sorted by name, contacts folders marked "*", a node's children made when it
// is first opened.
#pragma once

#include "store/folder_paths.h"

#include <QTreeWidget>
#include <string>
#include <vector>

namespace orv::core {
class Operator;
class Progress;
} // namespace orv::core

namespace orv::ui {

class OLFolderTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit OLFolderTree(QWidget *parent = nullptr);

    // Reads the store's folders ("Retrieving Mail Store Folders" in the progress window) and shows the
    // store's node opened. A store that cannot be reached is told as a failed logon and leaves the
    // tree empty (false).
    bool fill(store::MailStore &store, const std::string &storeName, core::Operator &op,
              core::Progress &progress);

    // The node of the current item; null when none.
    const store::FolderNode *currentNode() const;
    // Makes the node of the path (letter case aside) current, opening its parents; false when absent.
    bool selectPath(const std::string &path);
    // A folder just made below the current node: added as its child and made current.
    void addChildOfCurrent(const store::FolderNode &node);

private:
    QTreeWidgetItem *itemOf(int index);
    void makeChildren(QTreeWidgetItem *item);
    int indexOf(const QTreeWidgetItem *item) const;

    std::vector<store::FolderNode> nodes_;
    std::vector<std::vector<int>> children_;
};

} // namespace orv::ui
