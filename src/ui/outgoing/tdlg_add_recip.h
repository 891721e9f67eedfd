// The "Message Recipients" dialog: who the message goes to (every entry, the list view's selection, a
// list of addresses typed, pasted or loaded), the extra To and CC addresses, and the estimated count.
// It edits the send dialog's recipient choice; counting runs off the window's thread.
#pragma once

#include "app/send_message.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace orv::app {
class Application;
}
namespace orv::outgoing {
class RecipientCounter;
}

namespace orv::ui {

class TdlgAddRecip : public QDialog {
    Q_OBJECT
public:
    // choice is read now and written back as the operator changes it.
    TdlgAddRecip(app::Application &app, app::RecipientChoice &choice, QWidget *parent = nullptr);
    ~TdlgAddRecip() override;

    // What the list view shows: the selection mode is offered while it filters the entries (tabs 2
    // to 4), with the text naming it as its caption. A choice without a mode then takes it.
    void setSelection(const outgoing::ListSelection &selection);
    // Recipients per e-mail for the count line (the send dialog's working value).
    void setRecipientsPerEmail(int perEmail);

    // The mode buttons' shared handler: the manual controls enabled with the manual mode, the count
    // started again.
    void rdballClick();
    void btnPasteRecipClick();
    void btnLoadRecipClick();
    void btnToAddClick(bool cc);
    void btnToRemoveClick(bool cc);

    // The estimate the count line shows (nullopt while counting).
    std::optional<std::int64_t> estimate() const { return estimate_; }

    // The file dialog of "Load from File..."; tests answer it.
    std::function<QString()> chooseFile;
    // "From Mail Folder...": the addresses collected from the mail store (nullopt: cancelled); the
    // button is disabled while unset.
    std::function<std::optional<std::vector<std::string>>()> scanMailFolder;

    QRadioButton *rdball = nullptr, *rdbCurrentSelection = nullptr, *rdbManual = nullptr;
    QPlainTextEdit *memCustom = nullptr;
    QPushButton *btnPasteRecip = nullptr, *btnLoadRecip = nullptr, *btnScan = nullptr;
    QCheckBox *chkvalidity = nullptr;
    QLineEdit *edtTo = nullptr, *edtCC = nullptr;
    QListWidget *lbxTo = nullptr, *lbxCC = nullptr;
    QPushButton *btnToAdd = nullptr, *btnToRemove = nullptr, *btnCCAdd = nullptr, *btnCCRemove = nullptr;
    QLabel *lblcount = nullptr;
    QPushButton *btnClose = nullptr;

signals:
    // The count line shows a new estimate.
    void counted(qint64 count);

protected:
    void done(int result) override;
    // The Delete key in an extra list removes its selected address.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMode();
    void buildExtras();
    void showCount(std::int64_t count);
    void manualChanged();
    // The extra address typed into a box goes to its list when the rules allow (edtToExit).
    void addExtra(bool cc);
    void writeChoice();

    app::Application &app_;
    app::RecipientChoice &choice_;
    const std::optional<outgoing::RecipientMode> given_; // the mode the choice came with
    outgoing::ListSelection selection_;
    int perEmail_;
    std::unique_ptr<outgoing::RecipientCounter> counter_;
    std::uint64_t ticket_ = 0;
    std::optional<std::int64_t> estimate_;
};

} // namespace orv::ui
