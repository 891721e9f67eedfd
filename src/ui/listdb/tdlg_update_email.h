// The "Update E-mail Address" dialog: the old and the new address, and the "Ignore All Rules" box
// where the change may bypass the entry rules.
#pragma once

#include "core/operator.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace orv::ui {

class TdlgUpdateEmail : public QDialog {
    Q_OBJECT
public:
    TdlgUpdateEmail(const QString &oldAddress, const QString &newAddress, bool showIgnoreRules,
                    QWidget *parent = nullptr);
    core::ChangeAddressInput input() const;

    QLineEdit *edtOldAddress = nullptr;
    QLineEdit *edtNewAddress = nullptr;
    QCheckBox *chkIgnoreRules = nullptr;
};

} // namespace orv::ui
