// Small pieces the option dialogs share: labelled controls with their accessible names, the OK and
// Cancel row, and a link that opens a help topic.
#pragma once

#include <QString>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace orv::ui {

// A check box named and captioned (its caption is its accessible name).
QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption);
// A line edit in a form row with its caption as label (buddy) and accessible name.
QLineEdit *formEdit(QFormLayout *form, QWidget *parent, const char *name, const QString &caption);
// A spin box with its range in a form row.
QSpinBox *formSpin(QFormLayout *form, QWidget *parent, const char *name, const QString &caption, int low,
                   int high, int step = 1);
// OK (default) and Cancel at the end of the layout; OK runs onOk, Cancel rejects the dialog.
QPushButton *okCancelRow(QDialog *dialog, QBoxLayout *layout, const char *okName = "btnOK",
                         const char *cancelName = "btnCancel");
// The hourglass while a piece of work runs (a test of a server, a walk over the list), restored on
// every way out.
struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A link captioned text that opens the help topic.
QLabel *helpLink(QWidget *parent, const char *name, const QString &text, int topic);

} // namespace orv::ui
