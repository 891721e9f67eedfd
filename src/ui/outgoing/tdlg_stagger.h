// The "Send Delay" window between two e-mails of a staggered sending: a countdown with "Skip this
// Delay", "Skip All Delays" and Cancel.
#pragma once

#include "core/operator.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace orv::ui {

class TdlgStagger : public QDialog {
    Q_OBJECT
public:
    // Shows seconds and counts down by one each second; below 0 it closes as "Skip this Delay" would,
    // so the pause lasts seconds + 1.
    explicit TdlgStagger(int seconds, QWidget *parent = nullptr);

    // How the pause ended (Escape and the window's close box: "Skip this Delay").
    core::StaggerAnswer answer() const { return answer_; }
    int secondsLeft() const { return left_; }

    QLabel *lblSeconds = nullptr;
    QPushButton *btnSkip = nullptr, *btnSkipAll = nullptr, *btnCancel = nullptr;
    QTimer tmrCountdown;

private:
    void finish(core::StaggerAnswer answer);
    void tick();

    int left_;
    core::StaggerAnswer answer_ = core::StaggerAnswer::SkipThis;
};

} // namespace orv::ui
