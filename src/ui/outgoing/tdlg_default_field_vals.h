// "Default Field Values": the values a merge field gets for a recipient without one.
#pragma once

#include <QDialog>

class QTableWidget;

namespace orv::core {
class Settings;
}

namespace orv::ui {

class TdlgDefaultFieldVals : public QDialog {
    Q_OBJECT
public:
    // Shows the four defaults of the settings; OK stores the edited values into them.
    TdlgDefaultFieldVals(core::Settings &settings, QWidget *parent = nullptr);

    QTableWidget *grdValues = nullptr; // rows Full Name, First Name, Surname, Company

protected:
    void accept() override;

private:
    core::Settings &settings_;
};

} // namespace orv::ui
