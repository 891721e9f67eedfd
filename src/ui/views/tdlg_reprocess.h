// The "Reprocess Entry" dialog: the action, the address, the group, "Ignore All Rules" and why the
// address is invalid, preset from an error-list line.
#pragma once

#include "core/operator.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv::ui {

class Tdlgreprocess : public QDialog {
    Q_OBJECT
public:
    Tdlgreprocess(const core::ReprocessInput &preset, const std::vector<std::string> &groups,
                  QWidget *parent = nullptr);
    core::ReprocessInput input() const;

    QRadioButton *rdbAdd = nullptr, *rdbRemove = nullptr;
    QLineEdit *edtEmail = nullptr, *edtWhy = nullptr;
    QComboBox *cmbGroup = nullptr;
    QCheckBox *chkIgnoreRules = nullptr;
    QPushButton *btnOK = nullptr;
};

} // namespace orv::ui
