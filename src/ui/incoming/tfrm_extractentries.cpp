// The scan window's controls and their place on the screen.
#include "ui/incoming/tfrm_extractentries.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace orv::ui {

// Runs the frameless progress window of a scan, one pass at a time. showPass resets the percentage
// and message line, draws both at once, centres the window and shows it. setGauge and showMessage
// only store new values and pass the drawing to gaugeRefresh_ and lineRefresh_; endPass flushes
// both before hiding. The "x" button and Esc emit cancelPressed; closing is left to endPass.
TfrmExtractentries::TfrmExtractentries(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("frmExtractentries");
    setWindowTitle("Checking for New Entries");
    // Application-modal, so the other windows take no input while the scan runs.
    setWindowModality(Qt::ApplicationModal);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    auto *top = new QHBoxLayout;
    top->addStretch();
    SpeedButton1 = new QToolButton(frame);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("x");
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setAccessibleName("Stop the scan");
    SpeedButton1->setToolTip("Stop the scan after the message in hand");
    top->addWidget(SpeedButton1);
    layout->addLayout(top);
    lblAccessing = new QLabel("Accessing Mail Store Entries...", frame);
    lblAccessing->setObjectName("lblAccessing");
    QFont bold = lblAccessing->font();
    bold.setBold(true);
    // For example, a 9-point font becomes 12.6 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    lblAccessing->setFont(bold);
    lblAccessing->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblAccessing);
    ProgressBar1 = new QProgressBar(frame);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setAccessibleName("Messages of the pass handled");
    layout->addWidget(ProgressBar1);
    lblAccessing->setBuddy(ProgressBar1);
    lblMessage = new QLabel(frame);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setAccessibleName("Message in hand");
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long subject is cut
    layout->addWidget(lblMessage);
    resize(360, 110);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmExtractentries::cancelPressed);
}

// Draws at once rather than through the refresh objects, so a new pass never shows the previous
// pass's gauge or line.
void TfrmExtractentries::showPass(const std::string &label) {
    lblAccessing->setText(QString::fromStdString(label));
    percent_ = 0;
    line_.clear();
    drawGauge();
    drawLine();
    // Centres on the parent's screen; without a parent, on the primary screen; with no screen, the
    // window is not moved.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

void TfrmExtractentries::setGauge(int percent) {
    // An unchanged percentage requests no redraw.
    if (percent == percent_)
        return;
    percent_ = percent;
    gaugeRefresh_.request();
}

void TfrmExtractentries::showMessage(int number, const std::string &subject) {
    // For example, number 7 with subject "Hello" gives "Message 7: Hello".
    line_ = "Message " + QString::number(number) + ": " + QString::fromStdString(subject);
    lineRefresh_.request();
}

void TfrmExtractentries::drawGauge() {
    ProgressBar1->setValue(percent_);
    // gaugeDrawn is optional and called with each percentage actually drawn.
    if (gaugeDrawn)
        gaugeDrawn(percent_);
}

void TfrmExtractentries::drawLine() {
    lblMessage->setText(line_);
}

void TfrmExtractentries::endPass() {
    // Flushed before hiding, so the last requested values are drawn.
    gaugeRefresh_.flush();
    lineRefresh_.flush();
    hide();
    // The main window is the active one again at once: its scan timer scans only then, and the
    // window system's own activation comes later.
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        QApplication::setActiveWindow(owner);
}

// Esc stops the scan instead of closing the window; the window stays until endPass hides it.
void TfrmExtractentries::reject() {
    emit cancelPressed();
}

} // namespace orv::ui
