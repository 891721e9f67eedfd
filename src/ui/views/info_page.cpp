// The information page's top panel over the open database.
#include "ui/views/info_page.h"

#include "listdb/maintenance.h"
#include "views/info_figures.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

namespace orv::ui {

TpnlInfo::TpnlInfo(app::Application &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName("pnlInfo");
    auto *grid = new QGridLayout(this);
    lblRename = new QLabel("<a href=\"rename\">DB Name:</a>", this);
    lblRename->setObjectName("lblRename");
    lblDBName = new QLabel(this);
    lblDBName->setObjectName("lblDBName");
    QFont large = lblDBName->font();
    large.setPointSize(large.pointSize() * 3 / 2);
    large.setBold(true);
    lblDBName->setFont(large);
    lblFolder = new QLabel(this);
    lblFolder->setObjectName("lblFolder");
    lblFolder->setMinimumWidth(50);
    lblRecordCount = new QLabel(this);
    lblRecordCount->setObjectName("lblRecordCount");
    lblGroups = new QLabel(this);
    lblGroups->setObjectName("lblGroups");
    grid->addWidget(lblRename, 0, 0);
    grid->addWidget(lblDBName, 0, 1);
    grid->addWidget(new QLabel("Folder:", this), 1, 0);
    grid->addWidget(lblFolder, 1, 1);
    grid->addWidget(new QLabel("Entries:", this), 2, 0);
    grid->addWidget(lblRecordCount, 2, 1);
    grid->addWidget(new QLabel("Groups:", this), 3, 0);
    grid->addWidget(lblGroups, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    connect(lblRename, &QLabel::linkActivated, this, [this] { lblRenameClick(); });
}

void TpnlInfo::UpdateInfoDisplay() {
    const bool open = app_.db.DatabaseOpen;
    lblDBName->setText(open ? QString::fromStdString(app_.db.DatabaseName) : QString());
    lblRecordCount->setText(open ? QString::number(app_.db.EntryCount) : QString());
    lblGroups->setText(QString::number(app_.settings.Cats.size()));
    lblRename->setEnabled(open);
    showFolder();
}

void TpnlInfo::showFolder() {
    const QString folder = app_.db.DatabaseOpen ? QString::fromStdString(app_.db.folder()) : QString();
    const QFontMetrics metrics(lblFolder->font());
    const int width = lblFolder->width();
    lblFolder->setText(
        QString::fromStdString(views::shortenFolder(folder.toStdString(), [&](const std::string &text) {
            return metrics.horizontalAdvance(QString::fromStdString(text)) <= width;
        })));
    lblFolder->setToolTip(folder);
}

void TpnlInfo::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    showFolder();
}

void TpnlInfo::lblRenameClick() {
    if (!app_.db.DatabaseOpen)
        return;
    listdb::RenameDatabase(app_.db, app_.op);
    UpdateInfoDisplay();
}

} // namespace orv::ui
