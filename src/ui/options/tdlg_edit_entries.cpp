// The list editor's window.
#include "ui/options/tdlg_edit_entries.h"

#include "ui/options/dialog_parts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::ui {

// Each item becomes one line of the text box. The OK button from okCancelRow is wired to accept,
// so callers read lines() only after exec() returns Accepted.
Tdlgeditentries::Tdlgeditentries(const std::vector<std::string> &items, QWidget *parent) : QDialog(parent) {
    setObjectName("Tdlgeditentries");
    setWindowTitle("Edit Entries");
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel("Please enter your entries here.  Each entry must be on a new line.  You can use "
                            "Ctrl+X, Ctrl+C or Ctrl+V to cut, copy or paste respectively.",
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    memEntries = new QPlainTextEdit(this);
    memEntries->setObjectName("memEntries");
    memEntries->setAccessibleName("Entries");
    note->setBuddy(memEntries);
    QStringList text;
    for (const std::string &item : items)
        text << QString::fromStdString(item);
    // Joining with '\n' is the inverse of the split in lines(). Three items {"a", "", "b"} show as
    // three lines, with the middle one blank.
    memEntries->setPlainText(text.join('\n'));
    layout->addWidget(memEntries);
    btnOK = okCancelRow(this, layout);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Splits only on '\n' and keeps empty parts, with no trimming. An empty box gives one empty
// string, not an empty vector, and "a\nb\n" gives {"a", "b", ""}. Callers such as editedListItems
// receive these blanks as typed.
std::vector<std::string> Tdlgeditentries::lines() const {
    std::vector<std::string> out;
    for (const QString &line : memEntries->toPlainText().split('\n'))
        out.push_back(line.toStdString());
    return out;
}

} // namespace orv::ui
