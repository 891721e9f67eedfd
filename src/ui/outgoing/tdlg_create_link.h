// "Create Link": a web link's type, address and text for the message editor.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace orv::ui {

class TdlgCreateLink : public QDialog {
    Q_OBJECT
public:
    explicit TdlgCreateLink(QWidget *parent = nullptr);

    // The chosen type immediately followed by the link.
    QString target() const;
    QString linkText() const;

    QComboBox *cmbType = nullptr;
    QLineEdit *edtLink = nullptr, *edtText = nullptr;
};

} // namespace orv::ui
