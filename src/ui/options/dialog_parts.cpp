// The option dialogs' shared pieces.
#include "ui/options/dialog_parts.h"

#include "ui/core/help.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace orv::ui {

namespace {
// The caption becomes an accessible name by removing mnemonic ampersands and colons and trimming:
// "&Server:" gives "Server".
QString plain(const QString &caption) {
    // remove() changes the string it is called on, so the const caption is copied first.
    return QString(caption).remove('&').remove(':').trimmed();
}
} // namespace

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption) {
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setAccessibleName(plain(caption));
    return c;
}

// The label's buddy makes its mnemonic move the focus to the edit.
QLineEdit *formEdit(QFormLayout *form, QWidget *parent, const char *name, const QString &caption) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(plain(caption));
    auto *label = new QLabel(caption, parent);
    label->setBuddy(e);
    form->addRow(label, e);
    return e;
}

QSpinBox *formSpin(QFormLayout *form, QWidget *parent, const char *name, const QString &caption, int low,
                   int high, int step) {
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    // The range is set before the step. A value outside the range is clamped by the spin box, so
    // callers choose low and high to match the values they load.
    s->setRange(low, high);
    s->setSingleStep(step);
    s->setAccessibleName(plain(caption));
    auto *label = new QLabel(caption, parent);
    label->setBuddy(s);
    form->addRow(label, s);
    return s;
}

// Only Cancel is connected here. The returned OK button is left for the caller to connect.
QPushButton *okCancelRow(QDialog *dialog, QBoxLayout *layout, const char *okName, const char *cancelName) {
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *ok = box->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(okName);
    // As the default button, OK is pressed by Enter anywhere in the dialog.
    ok->setDefault(true);
    QPushButton *cancel = box->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(cancelName);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(box);
    return ok;
}

// Override cursors stack. Each WaitCursor restores exactly one, so nested WaitCursors unwind in
// order.
WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

QLabel *helpLink(QWidget *parent, const char *name, const QString &text, int topic) {
    // The caption is HTML-escaped so a "<" or "&" in it shows literally. The href itself is not
    // used, because any activation opens the topic.
    auto *link = new QLabel(QString("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    link->setObjectName(name);
    link->setAccessibleName(text);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The connection's context is parent, so it ends when the parent is destroyed.
    QObject::connect(link, &QLabel::linkActivated, parent, [topic] { showHelp(topic); });
    return link;
}

} // namespace orv::ui
