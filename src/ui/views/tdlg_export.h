// The export option dialog (text file, worksheet or web page) and the export dialog, which writes
// the chosen fields to a delimited file or, in print mode, prints them as a table under a heading.
#pragma once

#include "listdb/services.h"
#include "views/export_list.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace orv::ui {

class TdlgExportOption : public QDialog {
    Q_OBJECT
public:
    enum Choice { TextFile = 1, WebPage = 2, Worksheet = 3 };
    // informationTab: the main window shows its Information tab, where the grid exports are refused.
    TdlgExportOption(core::Operator &op, bool informationTab, QWidget *parent = nullptr);
    // The choice once accepted.
    Choice choice() const;

    QRadioButton *rdbCSV = nullptr, *rdbXLS = nullptr, *rdbHTML = nullptr;
    QPushButton *btnOK = nullptr;

private:
    void btnOKClick();
    core::Operator &op_;
    bool informationTab_;
};

// Chooses the printer for a print job without the preview: false when cancelled (tests print to a
// PDF file). Unset, the print preview opens, from which the operator prints.
using PrinterChoice = std::function<bool(QPrinter &)>;

class TdlgExport : public QDialog {
    Q_OBJECT
public:
    TdlgExport(listdb::Services &services, listdb::ListStore *store, bool print, QWidget *parent = nullptr);

    // The fields ticked in the check list, in the fixed order.
    views::ExportFields fields() const;
    void btnSaveClick();
    void btnokClick();
    // The print mode's OK: the rows read, then the preview (or the chosen printer).
    void print();

    QLineEdit *edtfile = nullptr, *edtdelimit = nullptr;
    QLabel *lblFile = nullptr, *lblFields = nullptr, *lblDelimit = nullptr;
    QListWidget *cbxFields = nullptr;
    QPushButton *btnSave = nullptr, *btnOK = nullptr;
    PrinterChoice choosePrinter;
    bool exported = false; // exportlist's result

private:
    listdb::Services &services_;
    listdb::ListStore *store_;
    bool print_;
};

} // namespace orv::ui
