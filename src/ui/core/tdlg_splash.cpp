// The splash window: borderless, always on top, centred, with the product's name and version.
#include "ui/core/tdlg_splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace orv::ui {

// Builds the splash as a plain boxed frame holding the name label above the version label, both
// centred.
TdlgSplash::TdlgSplash(QWidget *parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("dlgSplash");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel("Orvantis", this);
    name->setObjectName("lblName");
    QFont big = name->font();
    // Three times the label's default point size, e.g. 9 pt becomes 27 pt.
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    name->setFont(big);
    auto *version = new QLabel("v4.0", this);
    version->setObjectName("lblVersion");
    layout->addWidget(name, 0, Qt::AlignCenter);
    layout->addWidget(version, 0, Qt::AlignCenter);
    // The size must be set before centring, because the move below uses rect() to find the
    // window's centre.
    resize(360, 200);
    // Without a primary screen the splash is not moved.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

} // namespace orv::ui
