// "Schedule Sending of this Message": when a scheduled message starts, how many recipients each batch
// takes and the delay between batches; opened by the send dialog to make an item, and by the schedule
// list to edit one.
#pragma once

#include "app/send_message.h"
#include "outgoing/schedule.h"

#include <QDialog>
#include <cstdint>
#include <optional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace orv::app {
class Application;
}

namespace orv::ui {

class TdlgSchedSend : public QDialog {
    Q_OBJECT
public:
    // Making an item of the send dialog's message: exec() runs the sending's checks and questions,
    // shows the dialog, and on OK writes the mail log and stores the item with its own send table.
    // Accepted only when the item was stored (createdIndex()); the send dialog then closes.
    TdlgSchedSend(app::Application &app, const app::SendRequest &request, QWidget *parent = nullptr);
    TdlgSchedSend(app::Application &app, const outgoing::MessageDraft &draft,
                  const app::RecipientChoice &recipients, QWidget *parent = nullptr);
    // Editing an item of the schedule list: exec() shows it and on OK stores the changes.
    TdlgSchedSend(app::Application &app, std::int64_t index, QWidget *parent = nullptr);

    int exec() override;
    std::int64_t createdIndex() const { return created_; }

    // The dialog's fields from a stored choice, and the choice they make now.
    void ShowScheduleSettings(const outgoing::ScheduleChoice &choice);
    outgoing::ScheduleChoice choice() const;

    QLineEdit *edtName = nullptr;
    QRadioButton *rdbStartNow = nullptr, *rdbStartAt = nullptr, *rdbStartByHand = nullptr;
    QDateEdit *dtpDate = nullptr;
    QTimeEdit *dtpTime = nullptr;
    QRadioButton *rdbAllRecipients = nullptr, *rdbBatches = nullptr;
    QSpinBox *spnBatchCount = nullptr;
    QRadioButton *rdbDelay = nullptr, *rdbBatchByHand = nullptr;
    QSpinBox *spnEvery = nullptr;
    QComboBox *cmbUnit = nullptr;
    QLabel *lblMethod = nullptr, *lnkExample = nullptr;
    QPushButton *btnChangeMethod = nullptr, *btnOK = nullptr, *btnCancel = nullptr;

private:
    void build(bool editing);
    void btnOKClick();
    void btnChangeMethodClick();
    void enableBetweenBatches();
    // The dialog itself, as the checks' chooser: the choice on OK, nothing on Cancel.
    std::optional<outgoing::ScheduleChoice> ask();

    app::Application &app_;
    std::optional<app::SendRequest> request_; // when making an item
    std::int64_t editing_ = 0;                // when editing an item
    std::int64_t created_ = 0;
    int method_ = 0; // the sending method shown when editing
};

} // namespace orv::ui
