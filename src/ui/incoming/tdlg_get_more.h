// The harvest dialog, where a harvest from mail folders chooses what to read: the store's folder tree with
// its contacts marks, "Also scan sub-folders" and the sources of the addresses (From, recipients, body). With
// the default inbox only, the tree holds the inbox alone.
#pragma once

#include "incoming/harvest/address_harvest.h"

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orv::core {
class Operator;
class Progress;
class Settings;
} // namespace orv::core

namespace orv::ui {

class OLFolderTree;

class TdlgGetMore : public QDialog {
    Q_OBJECT
public:
    // The store is read through the calls it is given (see TdlgGetOLFolder); null with the default
    // inbox only.
    TdlgGetMore(store::MailStore *store, const core::Settings &settings, core::Operator &op,
                core::Progress &progress, QWidget *parent = nullptr);

    // Fills the tree; runs by itself 125 ms after the window shows.
    void fillTree();
    // OK enabled when a source is ticked and the node is a folder below the store (contacts allowed).
    void updateState();

    // What the operator chose.
    incoming::HarvestSources sources() const;
    std::string path() const; // the chosen folder's "//" path; empty with none (or the inbox only)
    bool contactsFolder() const;
    bool subFolders() const;

    QLabel *lblHeading = nullptr, *lblContacts = nullptr;
    OLFolderTree *trvOLFolders = nullptr;
    QCheckBox *chkSubFolders = nullptr, *chkfrom = nullptr, *CHKRECIPIENTS = nullptr, *chkbody = nullptr,
              *chkto = nullptr, *chkcc = nullptr;
    QPushButton *btnOK = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    store::MailStore *store_;
    const core::Settings &settings_;
    core::Operator &op_;
    core::Progress &progress_;
    bool inboxOnly_;
    bool filled_ = false;
};

} // namespace orv::ui
