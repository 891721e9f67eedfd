// The progress window's look; what it shows and when is decided by core::Progress.
#include "ui/core/tdlg_progress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
constexpr int kWidth = 360; // the window's, in pixels
} // namespace

TdlgProgress::TdlgProgress(bool cancellable, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("dlgProgress");
    auto *layout = new QVBoxLayout(this);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText); // a file name or an address is never markup
    Gauge = new QProgressBar(this);
    Gauge->setObjectName("Gauge");
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setVisible(cancellable);
    layout->addWidget(lblMessage);
    layout->addWidget(Gauge);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, [this] { cancelPressed_ = true; });
    {
        // Taller by the Cancel button's row when it is shown, scaled with the screen's resolution.
        const int extra = cancellable ? logicalDpiY() * 11 / 96 : 0;
        resize(kWidth, 80 + extra);
    }
    // The message lines keep one size (the window's width, two lines) so that a new text, one per
    // e-mail of a sending, is not followed by laying the window out again (see paintNow).
    const QMargins margins = layout->contentsMargins();
    lblMessage->setFixedSize(kWidth - margins.left() - margins.right(),
                             2 * lblMessage->fontMetrics().lineSpacing());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TdlgProgress::setProgress(const QString &message, std::optional<int> percent) {
    lblMessage->setText(message);
    if (percent)
        Gauge->setValue(*percent);
}

void TdlgProgress::paintNow() {
    // Measured here, not for every text: a text that needs more lines than there are grows them,
    // and the window with them.
    const int needed = lblMessage->heightForWidth(lblMessage->width());
    if (needed > lblMessage->height()) {
        lblMessage->setFixedHeight(needed);
        layout()->activate();
    }
    repaint();
}

bool TdlgProgress::takeCancelPress() {
    const bool pressed = cancelPressed_;
    cancelPressed_ = false;
    return pressed;
}

} // namespace orv::ui
