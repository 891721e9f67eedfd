// The scan window: a small borderless box centred on the screen with the pass's label, the gauge over
// the pass's messages and the "x" that stops the pass at its next message.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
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
    void setGauge(int percent);
    // The message in hand: its number in the pass and its subject, shown at most ten times a second
    // (painting every message would slow the pass down) and at the end of the pass.
    void showMessage(int number, const std::string &subject);
    // The pass ended.
    void endPass();

    QLabel *lblAccessing = nullptr, *lblMessage = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QToolButton *SpeedButton1 = nullptr; // the "x"

signals:
    void cancelPressed();

private:
    QElapsedTimer shown_; // since the message line was last drawn
    QString pendingLine_; // a line not drawn yet

protected:
    void reject() override; // Esc is the "x" too; the window closes with its pass
};

} // namespace orv::ui
