// Building the folder tree from the store's folders, one level at a time.
#include "ui/incoming/ol_folder_tree.h"

#include "core/operator.h"
#include "core/progress.h"
#include "core/text.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <map>

namespace orv::ui {

namespace {
// Turns the flat list of folder nodes read from the store into a tree whose items are made only
// when needed. fill reads the nodes into nodes_, links each one to its parent by path in
// children_, and makes only the top item. Each item holds its index into nodes_ under this role,
// and an item's children are made the first time it is expanded. selectPath and addChildOfCurrent
// both expand items to reach their children. Nodes are only ever appended, so indexes stored in
// items stay valid until the next fill.
constexpr int kIndexRole = Qt::UserRole;
// Set on an item once its children are made, so that expanding it again adds no duplicates.
constexpr int kChildrenMadeRole = Qt::UserRole + 1;

// The desktop theme's icon for a node's icon number, with a shipped fallback; looked up once each (a
// theme lookup per node made a tree of 500 folders take a second).
QIcon iconOf(int number) {
    // Indexed by the icon number after it is clamped below; the last entry also serves every
    // out-of-range number.
    static const char *const kThemeNames[] = {
        "drive-harddisk",    "x-office-calendar",  "x-office-address-book", "user-trash",
        "folder-documents",  "x-office-document",  "text-x-generic",        "view-task",
        "mail-folder-inbox", "mail-folder-outbox", "mail-folder-sent",      "folder"};
    // Cache with one slot per name, filled on first use and kept for the life of the program.
    static QIcon icons[12];
    // Any number outside 0..11 uses slot 11; for example, -1 and 40 both get the last icon.
    const int k = number >= 0 && number < 12 ? number : 11;
    if (icons[k].isNull()) {
        // Slot 0 falls back to the style's drive icon and every other slot to its folder icon, for
        // when the theme lacks the name.
        const QStyle::StandardPixmap fallback = k == 0 ? QStyle::SP_DriveHDIcon : QStyle::SP_DirIcon;
        icons[k] = QIcon::fromTheme(kThemeNames[k], QApplication::style()->standardIcon(fallback));
    }
    return icons[k];
}
} // namespace

OLFolderTree::OLFolderTree(QWidget *parent) : QTreeWidget(parent) {
    setObjectName("trvOLFolders");
    setAccessibleName("Mail store folders");
    setHeaderHidden(true);
    setColumnCount(1);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    // Children are made on expansion rather than in fill, so a large store costs only its top
    // level up front.
    connect(this, &QTreeWidget::itemExpanded, this, &OLFolderTree::makeChildren);
}

bool OLFolderTree::fill(store::MailStore &store, const std::string &storeName, core::Operator &op,
                        core::Progress &progress) {
    // Nodes and links are cleared before reading, so a failed read leaves an empty tree and
    // currentNode returns null.
    clear();
    nodes_.clear();
    children_.clear();
    // Each return path below restores the override cursor, so one set is matched by one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        progress.showprogress(true, 0, 0, "Retrieving Mail Store Folders");
        nodes_ = store::folderTree(store, storeName);
    } catch (const store::MailStoreError &e) {
        progress.hideprogress();
        QApplication::restoreOverrideCursor();
        op.warn(std::string("An error was encountered logging into your profile: ") + e.what());
        return false;
    }
    progress.hideprogress();
    // Each node's parent is the node whose path is its own up to its last "//".
    std::map<std::string, int> byPath;
    // On duplicate paths that differ only in letter case, emplace keeps the first node.
    for (size_t k = 0; k < nodes_.size(); ++k)
        byPath.emplace(core::lowerAscii(nodes_[k].path), static_cast<int>(k));
    children_.assign(nodes_.size(), {});
    // Starts at 1 because node 0 is shown as the top item (see itemOf(0) below) and gets no
    // parent.
    for (size_t k = 1; k < nodes_.size(); ++k) {
        const std::string &path = nodes_[k].path;
        // The parent path is this path up to its last "//", compared in lower case; for example,
        // "S//Inbox//Lists" looks up "s//inbox".
        auto parent = byPath.find(core::lowerAscii(path.substr(0, path.rfind("//"))));
        if (parent != byPath.end())
            children_[parent->second].push_back(static_cast<int>(k));
    }
    QTreeWidgetItem *top = itemOf(0);
    addTopLevelItem(top);
    top->setExpanded(true);
    QApplication::restoreOverrideCursor();
    return true;
}

QTreeWidgetItem *OLFolderTree::itemOf(int index) {
    const store::FolderNode &node = nodes_[index];
    auto *item = new QTreeWidgetItem(QStringList(QString::fromStdString(node.name)));
    item->setData(0, kIndexRole, index);
    item->setIcon(0, iconOf(node.icon));
    // The expand arrow is shown before any children exist, so the user can expand the item and
    // trigger makeChildren.
    item->setChildIndicatorPolicy(children_[index].empty() ? QTreeWidgetItem::DontShowIndicator
                                                           : QTreeWidgetItem::ShowIndicator);
    return item;
}

void OLFolderTree::makeChildren(QTreeWidgetItem *item) {
    const int index = indexOf(item);
    // Returns for items without an index (such as those TdlgGetMore adds directly) and for items
    // whose children were already made.
    if (index < 0 || item->data(0, kChildrenMadeRole).toBool())
        return;
    item->setData(0, kChildrenMadeRole, true);
    QList<QTreeWidgetItem *> made;
    for (int child : children_[index])
        made.append(itemOf(child));
    item->addChildren(made);
}

int OLFolderTree::indexOf(const QTreeWidgetItem *item) const {
    if (!item)
        return -1;
    bool ok = false;
    const int index = item->data(0, kIndexRole).toInt(&ok);
    // Gives -1 for a null item, an item without an integer index, or an index outside nodes_.
    return ok && index >= 0 && static_cast<size_t>(index) < nodes_.size() ? index : -1;
}

const store::FolderNode *OLFolderTree::currentNode() const {
    const int index = indexOf(currentItem());
    // The pointer is into nodes_, so a later addChildOfCurrent that grows the vector may move the
    // node it points to.
    return index < 0 ? nullptr : &nodes_[index];
}

// Walks down from the top item, expanding one level at a time, and stops as soon as the wanted
// path no longer lies under the current item.
bool OLFolderTree::selectPath(const std::string &path) {
    QTreeWidgetItem *item = topLevelItemCount() ? topLevelItem(0) : nullptr;
    const std::string wanted = core::lowerAscii(path);
    while (item) {
        const int index = indexOf(item);
        const std::string here = core::lowerAscii(nodes_[index].path);
        if (here == wanted) {
            setCurrentItem(item);
            scrollToItem(item);
            return true;
        }
        // For example, with here "s" and wanted "s//inbox//a", the first 3 characters "s//" match
        // and the walk goes on; "t//x" ends it.
        if (wanted.compare(0, here.size() + 2, here + "//") != 0)
            return false;
        item->setExpanded(true); // makes its children
        QTreeWidgetItem *next = nullptr;
        for (int k = 0; k < item->childCount() && !next; ++k) {
            const std::string child = core::lowerAscii(nodes_[indexOf(item->child(k))].path);
            // A child is taken if it is the wanted node itself or one of its ancestors.
            if (wanted == child || wanted.compare(0, child.size() + 2, child + "//") == 0)
                next = item->child(k);
        }
        item = next;
    }
    return false;
}

void OLFolderTree::addChildOfCurrent(const store::FolderNode &node) {
    QTreeWidgetItem *parent = currentItem();
    const int parentIndex = indexOf(parent);
    if (parentIndex < 0)
        return;
    // Expanding first makes the existing children and marks them made, so the new index pushed
    // below is not made again by a later expansion.
    parent->setExpanded(true);
    nodes_.push_back(node);
    children_.emplace_back();
    const int index = static_cast<int>(nodes_.size()) - 1;
    children_[parentIndex].push_back(index);
    parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    QTreeWidgetItem *item = itemOf(index);
    // Sorting by name places the new item among its siblings.
    parent->addChild(item);
    setCurrentItem(item);
}

} // namespace orv::ui
