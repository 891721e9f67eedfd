// The options dialog ("Options"): eleven pages of settings and list files with their list editors,
// enabling rules, OK's checks and Cancel that changes nothing. The values live in a form of the core
// while the dialog is open; OK applies and saves them.
#pragma once

#include "options/options_form.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QListWidget;
class QTabWidget;
class QPushButton;
class QLineEdit;

namespace orv::app {
class Application;
}

namespace orv::ui {

class Tdlgoptions : public QDialog {
    Q_OBJECT
public:
    Tdlgoptions(app::Application &app, QWidget *parent = nullptr);
    ~Tdlgoptions() override;

    // Before showing: what other programs saved is taken in, the form read from the settings, the
    // unset sending method asked about, the retrieve method applied; opens on the page last shown.
    void FormShow();
    // OK: the form from the controls, the checks of the core; closes when they pass.
    void BitBtn1Click();
    // Help: the topic of the page on show.
    void BitBtn3Click();

    // The list editor of a list box ("lbxcategories", ...); true when confirmed with OK.
    bool EditEntries(const QString &listBox);
    // Folder choosers of the Scanning and User Sending pages.
    void btnmaillistfolderClick();
    void btnUserSendingFolderClick();
    void btnMoveProcessedClick();
    // The sending-method choosers and their settings dialogs (row 0: EmailMethod, 1: AltSendMethod).
    void selectSendMethod(int row);
    void sendMethodSettings(int row);
    void btnAdvancedClick();
    // "Specify E-mail Software": the setup wizard through the settings' SetUpWizard notification
    // (the main window shows it), then the retrieve method applied to the folder choices.
    void btnEmailSoftwareClick();
    void lnkBuildCatListClick();

    const options::OptionsForm &form() const { return form_; }
    QTabWidget *pages = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr; // OK, Cancel, Help

    // The mail-store folder chooser (prompt) -> "//" path; tests replace it. Empty: cancelled.
    std::function<std::optional<std::string>(const std::string &prompt)> chooseFolder;
    // After an accepted OK: the list view's record cache follows the new settings.
    std::function<void()> SetLoadAllRecords;
    // Opens a file for "Load.." of a signature; tests replace it. Empty: cancelled.
    std::function<QString()> chooseSignatureFile;
    // The back-up file name's save dialog (start name) -> the chosen name; empty: cancelled.
    std::function<QString(const QString &start)> chooseBackUpFile;

private:
    void buildPages();
    QWidget *pageGroups();
    QWidget *pageScanning();
    QWidget *pageWebForms();
    QWidget *pageAcknowledge();
    QWidget *pageSendingMail();
    QWidget *pageUserSending();
    QWidget *pageSignatures();
    QWidget *pageExceptions();
    QWidget *pageSynonyms();
    QWidget *pageDeliveryFailure();
    QWidget *pageOther();
    // The form into the controls, the controls into the form.
    void loadControls();
    void collect();
    // The enabling rules on the controls, after any change.
    void applyEnabling();
    void UpdateCategoryListBoxes();
    void UpdateSendMethodDisplay();
    void pasteInto(const char *memo);
    void loadInto(const char *memo);
    void defaulttoaddressExit();
    template <class T> T *control(const char *name) const;

    app::Application &app_;
    options::OptionsForm form_;
    bool loading_ = false;
};

// Options1Click: the dialog shown modally over the window (the caller brackets it); after OK the list
// view's record cache follows the settings (setLoadAllRecords).
void Options1Click(app::Application &app, QWidget *parent, const std::function<void()> &setLoadAllRecords);

} // namespace orv::ui
