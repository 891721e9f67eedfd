// The shared progress window: a borderless box centred on the screen with a message line, a gauge and
// a Cancel button shown only for work that can be cancelled.
#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orv::ui {

class TdlgProgress : public QDialog {
    Q_OBJECT
public:
    explicit TdlgProgress(bool cancellable, QWidget *parent = nullptr);

    // The message line and, when given, the gauge's percentage (shown at the next paintNow).
    void setProgress(const QString &message, std::optional<int> percent);
    // Paints the window at once, its message lines grown first when the text needs more.
    void paintNow();
    // True once per press of Cancel (the press is then forgotten).
    bool takeCancelPress();

    QLabel *lblMessage = nullptr;
    QProgressBar *Gauge = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool cancelPressed_ = false;
};

} // namespace orv::ui
