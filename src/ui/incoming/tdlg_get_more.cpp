// The harvest dialog's controls and the rule that enables OK.
#include "ui/incoming/tdlg_get_more.h"

#include "core/settings.h"
#include "core/text.h"
#include "store/folder_paths.h"
#include "ui/core/help.h"
#include "ui/incoming/ol_folder_tree.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Builds the harvest dialog and keeps OK enabled only when the choice can be used. With a mail
// store, the tree is filled from a timer after the window shows, and updateState runs whenever a
// source box or the current node changes. In inbox-only mode, the tree holds fixed items and only
// the sources matter. After the dialog closes, the caller reads the choice through sources, path,
// contactsFolder and subFolders.
QCheckBox *checkBox(const char *name, const char *caption, bool ticked, QWidget *parent) {
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(ticked);
    return box;
}
} // namespace

// inboxOnly_ is true when the settings need no folder for mail or when no store is given, so a
// null store always means inbox-only mode.
TdlgGetMore::TdlgGetMore(store::MailStore *store, const core::Settings &settings, core::Operator &op,
                         core::Progress &progress, QWidget *parent)
    : QDialog(parent), store_(store), settings_(settings), op_(op), progress_(progress),
      inboxOnly_(!incoming::AddressHarvest::mailNeedsFolder(settings) || !store) {
    setObjectName("dlgGetMore");
    setWindowTitle("Scan Mail Store Folders for E-mail Addresses (Step 1 of 2)");
    auto *layout = new QVBoxLayout(this);
    // The heading text depends on inboxOnly_, which is already set by the member initializers.
    lblHeading = new QLabel(inboxOnly_ ? "For retrieval from other mail programs, only the default folder "
                                         "(inbox) can be searched."
                                       : "Please select the mail store folder you would like to retrieve "
                                         "addresses from:",
                            this);
    lblHeading->setObjectName("lblHeading");
    lblHeading->setWordWrap(true);
    layout->addWidget(lblHeading);
    trvOLFolders = new OLFolderTree(this);
    lblHeading->setBuddy(trvOLFolders);
    layout->addWidget(trvOLFolders, 1);
    lblContacts = new QLabel("* Folder contains contacts", this);
    lblContacts->setObjectName("lblContacts");
    layout->addWidget(lblContacts);
    chkSubFolders = checkBox("chkSubFolders", "Also scan sub-folders", false, this);
    layout->addWidget(chkSubFolders);
    auto *from = new QGroupBox("Retrieve e-mail addresses from:", this);
    auto *fromLayout = new QVBoxLayout(from);
    chkfrom = checkBox("chkfrom", "From Address", true, from);
    CHKRECIPIENTS = checkBox("CHKRECIPIENTS", "Recipient Addresses", false, from);
    chkbody = checkBox("chkbody", "Message Body ", false, from);
    chkto = checkBox("chkto", "To Address", false, from);
    chkcc = checkBox("chkcc", "CC: Address", false, from);
    // Every source box, hidden or not, reruns updateState when toggled, so OK follows the ticks.
    for (QCheckBox *box : {chkfrom, CHKRECIPIENTS, chkbody, chkto, chkcc}) {
        fromLayout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TdlgGetMore::updateState);
    }
    // To and CC stay in the layout and are still read by sources(), but hidden they keep their
    // unticked start unless code sets them.
    chkto->hide();
    chkcc->hide();
    layout->addWidget(from);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    layout->addWidget(buttons);
    resize(400, 520);
    connect(trvOLFolders, &QTreeWidget::currentItemChanged, this, &TdlgGetMore::updateState);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { showHelp(204); });

    // These items carry no index into the tree's nodes, so currentNode stays null; updateState and
    // the getters check inboxOnly_ before they rely on a node.
    if (inboxOnly_) {
        // The inbox alone: nothing to choose but the sources.
        auto *top = new QTreeWidgetItem(QStringList("Mail Software"));
        top->addChild(new QTreeWidgetItem(QStringList("Default Mail Folder")));
        trvOLFolders->addTopLevelItem(top);
        top->setExpanded(true);
        chkSubFolders->hide();
        lblContacts->hide();
        // Marked filled so that showEvent never starts a store read in this mode.
        filled_ = true;
    }
    // Sets OK's starting state: From is ticked, but with no node chosen yet OK is off unless in
    // inbox-only mode.
    updateState();
}

void TdlgGetMore::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!filled_)
        QTimer::singleShot(125, this, [this] {
            if (!filled_)
                fillTree();
        });
}

void TdlgGetMore::fillTree() {
    // Set before the read, so a timer that fires during it does not start a second fill.
    filled_ = true;
    if (store_)
        trvOLFolders->fill(*store_, settings_.MailStore.Name, op_, progress_);
    updateState();
}

void TdlgGetMore::updateState() {
    // Inbox-only mode needs only a ticked source; otherwise the node must also be usable.
    const bool source = sources().any();
    if (inboxOnly_) {
        btnOK->setEnabled(source);
        return;
    }
    const store::FolderNode *node = trvOLFolders->currentNode();
    // Depth 0 is the store's own node, which cannot be harvested.
    bool usable = node && node->depth > 0;
    if (usable) {
        const std::string name = core::upperAscii(node->name);
        // Compared in upper case, so a folder named "Calendar" or "notes" leaves OK disabled.
        usable = name != "CALENDAR" && name != "JOURNAL" && name != "NOTES" && name != "TASKS";
    }
    btnOK->setEnabled(source && usable);
}

incoming::HarvestSources TdlgGetMore::sources() const {
    incoming::HarvestSources s;
    s.chkfrom = chkfrom->isChecked();
    s.CHKRECIPIENTS = CHKRECIPIENTS->isChecked();
    s.chkbody = chkbody->isChecked();
    s.chkto = chkto->isChecked();
    s.chkcc = chkcc->isChecked();
    return s;
}

std::string TdlgGetMore::path() const {
    const store::FolderNode *node = inboxOnly_ ? nullptr : trvOLFolders->currentNode();
    // Empty for the store's node, for no choice, and in inbox-only mode; a caller can use that to
    // tell the inbox apart.
    return node && node->depth > 0 ? node->path : std::string();
}

bool TdlgGetMore::contactsFolder() const {
    const store::FolderNode *node = inboxOnly_ ? nullptr : trvOLFolders->currentNode();
    return node && node->contacts;
}

bool TdlgGetMore::subFolders() const {
    // The sub-folder box is hidden in inbox-only mode and is ignored there, whatever its state.
    return !inboxOnly_ && chkSubFolders->isChecked();
}

} // namespace orv::ui
