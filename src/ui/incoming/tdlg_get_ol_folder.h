// The folder chooser "Select Mail Store Folder": a prompt above the mail store's folder tree; OK returns
// the chosen folder's "//" path, "New Folder..." makes a folder below the chosen one. Used wherever a
// setting names a folder of the store (the scan's folders, the options and the set-up wizard).
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace orv::core {
class Operator;
class Progress;
class Settings;
} // namespace orv::core

namespace orv::store {
class MailStore;
}

namespace orv::ui {

class OLFolderTree;

class TdlgGetOLFolder : public QDialog {
    Q_OBJECT
public:
    // The store is read through the calls it is given (wrap a remote store in a ThreadedStore so the
    // window never waits on the server); initial is a path to show chosen once the tree is filled.
    TdlgGetOLFolder(store::MailStore &store, std::string storeName, core::Operator &op,
                    core::Progress &progress, const std::string &prompt, const std::string &initial = {},
                    QWidget *parent = nullptr);

    // Fills the tree; runs by itself 125 ms after the window shows.
    void fillTree();
    // OK and "New Folder..." enabled for a folder that may hold list mail.
    void trvOLFoldersChange();
    // Asks for a name and makes the folder below the chosen one.
    void btnNewFolderClick();
    // The chosen folder's "//" path (without a contacts mark); empty when none is chosen.
    std::string path() const;

    QLabel *lblPrompt = nullptr;
    OLFolderTree *trvOLFolders = nullptr;
    QPushButton *btnOK = nullptr, *btnNewFolder = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    store::MailStore &store_;
    std::string storeName_, initial_;
    core::Operator &op_;
    core::Progress &progress_;
    bool filled_ = false;
};

// The chooser over the store of the settings, its calls on a thread of their own: the chosen "//"
// path, empty when cancelled.
std::string GetOutlookFolder(const core::Settings &settings, core::Operator &op, core::Progress &progress,
                             const std::string &prompt, const std::string &initial, QWidget *parent);

} // namespace orv::ui
