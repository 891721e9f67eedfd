// The list editor ("Edit Entries"): one entry a line in a plain-text box, OK and Cancel (Esc).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace orv::ui {

class Tdlgeditentries : public QDialog {
    Q_OBJECT
public:
    Tdlgeditentries(const std::vector<std::string> &items, QWidget *parent = nullptr);
    // The lines as typed.
    std::vector<std::string> lines() const;

    QPlainTextEdit *memEntries = nullptr;
    QPushButton *btnOK = nullptr;
};

} // namespace orv::ui
