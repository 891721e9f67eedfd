// The stagger countdown's window; what each answer does to the sending is the send run's.
#include "ui/outgoing/tdlg_stagger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::ui {

// left_ starts at seconds, the label shows it, and Skip is the default button, so Enter skips this
// one delay.
TdlgStagger::TdlgStagger(int seconds, QWidget *parent) : QDialog(parent), left_(seconds) {
    setObjectName("dlgStagger");
    setWindowTitle("Send Delay");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("You have set the option to stagger the sending of your messages", this));
    auto *countRow = new QHBoxLayout;
    auto *lead = new QLabel("The next e-mail will be sent in", this);
    lblSeconds = new QLabel(QString::number(seconds), this);
    lblSeconds->setObjectName("lblSeconds");
    lblSeconds->setAccessibleName("Seconds until the next e-mail");
    countRow->addWidget(lead);
    countRow->addWidget(lblSeconds);
    countRow->addWidget(new QLabel("seconds", this));
    countRow->addStretch();
    layout->addLayout(countRow);
    auto *buttons = new QHBoxLayout;
    btnSkip = new QPushButton("Skip this Delay", this);
    btnSkip->setObjectName("btnSkip");
    btnSkip->setDefault(true);
    btnSkipAll = new QPushButton("Skip All Delays", this);
    btnSkipAll->setObjectName("btnSkipAll");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnSkip);
    buttons->addWidget(btnSkipAll);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSkip, &QPushButton::clicked, this, [this] { finish(core::StaggerAnswer::SkipThis); });
    connect(btnSkipAll, &QPushButton::clicked, this, [this] { finish(core::StaggerAnswer::SkipAll); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { finish(core::StaggerAnswer::Cancel); });
    // The first tick comes one second after construction.
    tmrCountdown.setInterval(1000);
    connect(&tmrCountdown, &QTimer::timeout, this, [this] { tick(); });
    tmrCountdown.start();
}

// For seconds = 3 the ticks show 2, 1 and 0. The fourth tick makes left_ -1 and ends the pause as
// Elapsed, so the label never shows a negative number.
void TdlgStagger::tick() {
    --left_;
    if (left_ < 0) {
        finish(core::StaggerAnswer::Elapsed);
        return;
    }
    lblSeconds->setText(QString::number(left_));
}

// The timer is stopped first so no later tick can call finish again after the window has closed.
void TdlgStagger::finish(core::StaggerAnswer answer) {
    tmrCountdown.stop();
    answer_ = answer;
    accept();
}

} // namespace orv::ui
