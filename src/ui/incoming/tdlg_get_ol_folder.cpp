// The folder chooser's window over the store's folder tree.
#include "ui/incoming/tdlg_get_ol_folder.h"

#include "core/operator.h"
#include "core/settings.h"
#include "store/folder_paths.h"
#include "store/threaded_store.h"
#include "ui/incoming/event_loop_waiter.h"
#include "ui/incoming/ol_folder_tree.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orv::ui {

// Runs the folder chooser over a given store. The tree is filled from a timer once the window
// shows; then the initial path is selected, and OK and "New Folder..." follow trvOLFoldersChange.
// A new folder is made in the store and added to the tree without reading the tree again.
// GetOutlookFolder opens the store from the settings, puts it behind a ThreadedStore waited on
// with an EventLoopWaiter, and runs the dialog modally.
TdlgGetOLFolder::TdlgGetOLFolder(store::MailStore &store, std::string storeName, core::Operator &op,
                                 core::Progress &progress, const std::string &prompt,
                                 const std::string &initial, QWidget *parent)
    : QDialog(parent), store_(store), storeName_(std::move(storeName)), initial_(initial), op_(op),
      progress_(progress) {
    setObjectName("dlgGetOLFolder");
    setWindowTitle("Select Mail Store Folder");
    auto *layout = new QVBoxLayout(this);
    lblPrompt = new QLabel(QString::fromStdString(prompt), this);
    lblPrompt->setObjectName("lblPrompt");
    lblPrompt->setWordWrap(true);
    layout->addWidget(lblPrompt);
    trvOLFolders = new OLFolderTree(this);
    lblPrompt->setBuddy(trvOLFolders);
    layout->addWidget(trvOLFolders, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");
    btnNewFolder = buttons->addButton("New Folder...", QDialogButtonBox::ActionRole);
    btnNewFolder->setObjectName("btnNewFolder");
    // Both start disabled until trvOLFoldersChange finds a selectable node.
    btnOK->setEnabled(false);
    btnNewFolder->setEnabled(false);
    layout->addWidget(buttons);
    resize(360, 420);
    connect(trvOLFolders, &QTreeWidget::currentItemChanged, this, &TdlgGetOLFolder::trvOLFoldersChange);
    connect(btnNewFolder, &QPushButton::clicked, this, &TdlgGetOLFolder::btnNewFolderClick);
    // Accepts only when path() is non-empty, so a press with nothing selectable leaves the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!path().empty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TdlgGetOLFolder::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The 125 ms delay and the second filled_ check work the same way as in the harvest dialog.
    if (!filled_)
        QTimer::singleShot(125, this, [this] {
            if (!filled_)
                fillTree();
        });
}

void TdlgGetOLFolder::fillTree() {
    filled_ = true;
    // The initial path is selected only after a successful fill; if it is not found, no node
    // becomes current.
    if (trvOLFolders->fill(store_, storeName_, op_, progress_) && !initial_.empty())
        trvOLFolders->selectPath(initial_);
    // Called directly because selectPath changes the current item only on success, and the buttons
    // need updating either way.
    trvOLFoldersChange();
}

void TdlgGetOLFolder::trvOLFoldersChange() {
    const store::FolderNode *node = trvOLFolders->currentNode();
    const bool usable = node && store::folderSelectable(*node);
    btnOK->setEnabled(usable);
    btnNewFolder->setEnabled(usable);
}

std::string TdlgGetOLFolder::path() const {
    const store::FolderNode *node = trvOLFolders->currentNode();
    return node && store::folderSelectable(*node) ? node->path : std::string();
}

void TdlgGetOLFolder::btnNewFolderClick() {
    const store::FolderNode *node = trvOLFolders->currentNode();
    if (!node)
        return;
    // A cancelled box (no value) and an empty name both end the click without a change.
    const std::optional<std::string> name =
        op_.inputBox("Create Mail Store Folder", "Specify the name of your new mail store folder", "");
    if (!name || name->empty())
        return;
    // Copied before addChildOfCurrent grows the tree's node list, which may move the node points
    // to.
    const int depth = node->depth;
    try {
        std::string lastName, folder;
        // Turns the chosen node's path into the folder value createFolder takes; a failure is
        // thrown, so one warning below covers both steps.
        if (!store::NavigateToOLFolder(store_, storeName_, node->path, lastName, folder, nullptr))
            throw store::MailStoreError("Cannot locate folder");
        const std::string made = store_.createFolder(folder, *name);
        store::FolderNode child;
        // The child's path is built from what createFolder returns, not from the typed name.
        child.path = store::folderPathOf(storeName_, made);
        child.name = *name;
        child.depth = depth + 1;
        child.icon = store::folderIcon(*name, false);
        trvOLFolders->addChildOfCurrent(child);
    } catch (const store::MailStoreError &e) {
        op_.warn("An error was encountered creating the mail store folder, " + *name + ": " + e.what());
    }
}

std::string GetOutlookFolder(const core::Settings &settings, core::Operator &op, core::Progress &progress,
                             const std::string &prompt, const std::string &initial, QWidget *parent) {
    // Declared before the try block, so it outlives the store that waits through it, whichever way
    // the block ends.
    EventLoopWaiter waiter;
    try {
        store::ThreadedStore store(store::openMailStore(settings), waiter);
        TdlgGetOLFolder dialog(store, settings.MailStore.Name, op, progress, prompt, initial, parent);
        // path() is read before the dialog is destroyed; a cancel returns an empty string.
        return dialog.exec() == QDialog::Accepted ? dialog.path() : std::string();
    } catch (const store::MailStoreError &e) {
        // A store that cannot be opened gives the same warning as a failed logon and the same
        // empty result as a cancel.
        op.warn(std::string("An error was encountered logging into your profile: ") + e.what());
        return {};
    }
}

} // namespace orv::ui
