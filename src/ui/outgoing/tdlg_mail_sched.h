// "Message Sending Schedule": the schedule items in a grid (the subject as each row's preview line),
// "Hide Completed items", and the buttons that send, hold, resume, show, edit and delete an item.
#pragma once

#include "outgoing/schedule.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace orv::app {
class Application;
}

namespace orv::ui {

class TdlgMailSched : public QDialog {
    Q_OBJECT
public:
    // Says so first when the schedule is empty.
    explicit TdlgMailSched(app::Application &app, QWidget *parent = nullptr);

    // Fills the grid again from the table, keeping the selected item when it is still shown.
    void refresh();
    // The selected item's index; 0 when none.
    std::int64_t selectedIndex() const;
    // Selects the row of an item; false when it is not shown.
    bool select(std::int64_t index);

    QTreeWidget *grdSchedule = nullptr;
    QCheckBox *chkHideCompleted = nullptr;
    QPushButton *btnSendNow = nullptr, *btnSendAllNow = nullptr, *btnHold = nullptr, *btnResume = nullptr,
                *btnRecipients = nullptr, *btnEdit = nullptr, *btnDelete = nullptr, *btnClose = nullptr;

private:
    void fill(const std::vector<outgoing::ScheduleItem> &items);
    void enableButtons();
    void btnSendNowClick(bool all);
    void btnHoldClick();
    void btnResumeClick();
    void btnRecipientsClick();
    void btnEditClick();
    void btnDeleteClick();

    app::Application &app_;
};

// View > "Scheduled Mail Messages..." and the status bar's schedule picture: the list inside the main
// window's bracket.
void mkMailSchedClick(app::Application &app, QWidget *parent,
                      const std::function<void(const std::function<void()> &)> &bracketed);

} // namespace orv::ui
