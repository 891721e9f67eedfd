// The scan window: a small borderless box centred on the screen with the pass's label, the gauge over
// the pass's messages and the "x" that stops the pass at its next message.
#pragma once

#include "ui/core/throttle.h"

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QToolButton;

namespace orv::ui {

class TfrmExtractentries : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExtractentries(QWidget *parent = nullptr);

    // A pass begins: its label, the gauge at 0, the window shown over the main window (which it
    // blocks) without waiting for it to close: the pass runs meanwhile.
    void showPass(const std::string &label);
    // The gauge and the message in hand (its number in the pass and its subject) are drawn at most
    // twenty and ten times a second (painting every message would slow the pass down) and at the
    // end of the pass.
    void setGauge(int percent);
    void showMessage(int number, const std::string &subject);
    // The pass ended.
    void endPass();

    QLabel *lblAccessing = nullptr, *lblMessage = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QToolButton *SpeedButton1 = nullptr; // the "x"
    // Called with the gauge's value each time it is drawn (the main window's status gauge follows).
    std::function<void(int)> gaugeDrawn;

signals:
    void cancelPressed();

private:
    int percent_ = 0;
    QString line_;
    Throttle gaugeRefresh_{50, [this] { drawGauge(); }};
    Throttle lineRefresh_{100, [this] { drawLine(); }};
    void drawGauge();
    void drawLine();

protected:
    void reject() override; // Esc is the "x" too; the window closes with its pass
};

} // namespace orv::ui
