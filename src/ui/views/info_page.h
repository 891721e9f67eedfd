// The information page's top panel: the database's name (with the link that renames it), its folder
// shortened to fit, the number of entries and of groups.
#pragma once

#include "app/application.h"

#include <QWidget>

class QLabel;

namespace orv::ui {

class TpnlInfo : public QWidget {
    Q_OBJECT
public:
    TpnlInfo(app::Application &app, QWidget *parent = nullptr);

    // Shows the name, the folder, the entry count and the group count of the open database.
    void UpdateInfoDisplay();
    // The "DB Name:" link: asks for the new name; the name reaches DBInfo.ddt at the next save.
    void lblRenameClick();

    QLabel *lblRename = nullptr, *lblDBName = nullptr, *lblFolder = nullptr, *lblRecordCount = nullptr,
           *lblGroups = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFolder();
    app::Application &app_;
};

} // namespace orv::ui
