// The recipients viewer "Messages Recipients": the send list's rows with what became of each, rows
// deleted (after a question) and inserted, and "Save Unsent List to File...". The changes and the
// file are the core's; the window shows and asks.
#pragma once

#include "core/operator.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace orv::ui {

class TdlgSentRecipients : public QDialog {
    Q_OBJECT
public:
    TdlgSentRecipients(core::Operator &op, const std::vector<core::RecipientRow> &rows,
                       const core::RecipientListActions &actions, QWidget *parent = nullptr);

    // The file chosen with "Save Unsent List to File..." when the core writes it after the window
    // closes (no saveUnsent action); nullopt otherwise.
    const std::optional<std::string> &fileToSave() const { return fileToSave_; }

    void btnDeleteClick();
    void btnInsertClick();
    void btnSaveUnsentClick();

    // The save dialog; tests answer it.
    std::function<QString()> chooseFile;

    QTableWidget *grdRecipients = nullptr;
    QLineEdit *edtNewEmail = nullptr, *edtNewName = nullptr;
    QPushButton *btnInsert = nullptr, *btnDelete = nullptr, *btnSaveUnsent = nullptr, *btnClose = nullptr;

private:
    void addRow(const core::RecipientRow &row);

    core::Operator &op_;
    core::RecipientListActions actions_;
    std::optional<std::string> fileToSave_;
};

} // namespace orv::ui
