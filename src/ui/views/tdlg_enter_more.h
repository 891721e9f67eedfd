// "Enter Addresses": the lines to process (typed, pasted or loaded from a text file), the prompt with
// their number, the add / remove / undeliverable choice with its groups, and OK running the core's
// rules over the import line loop.
#pragma once

#include "views/enter_addresses.h"

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace orv::core {
class Operator;
}

namespace orv::ui {

class TdlgEnterMore : public QDialog {
    Q_OBJECT
public:
    // groups fill both group boxes; the add box starts with defaultGroup.
    TdlgEnterMore(views::Importer &importer, core::Operator &op, const std::vector<std::string> &groups,
                  const std::string &defaultGroup, QWidget *parent = nullptr);

    // "Paste": the clipboard's text into the box at the cursor; "Clipboard does not contain text!"
    // without text.
    void btnPasteClick();
    // "Load..": a text file's lines into the box; "Load Error" when it cannot be read.
    void loadFile(const QString &file);
    void btnOKClick();
    // The dialog over a harvest's collected lines, under the harvest's heading; "Paste" and "Load.." go
    // and the box takes their room.
    void asHarvestStep(const std::string &heading, const std::vector<std::string> &collected);

    QLabel *lblHeading = nullptr, *lblPrompt = nullptr;
    QPlainTextEdit *memin = nullptr;
    QPushButton *btnPaste = nullptr, *btnLoad = nullptr, *btnOK = nullptr;
    QRadioButton *rdbadd = nullptr, *rdbremove = nullptr, *rdbremoveall = nullptr, *rdbremovecat = nullptr,
                 *rdbbounce = nullptr;
    QComboBox *edtcategory = nullptr, *edtremovecat = nullptr;
    views::ImportResult result;

private:
    std::vector<std::string> lines() const;
    void updateState();

    views::TdlgEnterMore core_;
    core::Operator &op_;
};

} // namespace orv::ui
