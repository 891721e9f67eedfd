// The export dialogs' controls; the delimited writer is the core's, printing lays the chosen fields
// out as a table (ListPrintout) shown in a print preview.
#include "ui/views/tdlg_export.h"

#include "core/dates.h"
#include "core/operator.h"
#include "listdb/database.h"
#include "ui/core/file_dialogs.h"
#include "ui/core/help.h"
#include "ui/views/list_printout.h"
#include "views/print_table.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv::ui {

// The constructor builds three radio choices, each followed by an indented, word-wrapped
// explanation. CSV is preselected, so choice() gives TextFile unless the operator picks another.
// OK goes through btnOKClick's check, while Cancel rejects directly.
TdlgExportOption::TdlgExportOption(core::Operator &op, bool informationTab, QWidget *parent)
    : QDialog(parent), op_(op), informationTab_(informationTab) {
    setObjectName("dlgExportOption");
    setWindowTitle("Export Option");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Please select your export option:"));
    // The lambda captures layout by reference and adds the button and then its label, so each
    // explanation sits directly under its button in call order. It returns the button so the
    // caller can keep the pointer in a member.
    auto add = [&](const char *name, const char *caption, const char *explanation) {
        auto *button = new QRadioButton(caption, this);
        button->setObjectName(name);
        layout->addWidget(button);
        auto *label = new QLabel(explanation, this);
        label->setWordWrap(true);
        label->setIndent(20);
        layout->addWidget(label);
        return button;
    };
    rdbCSV = add("rdbCSV", "Export to a CSV format text file",
                 "You will have complete control over the fields that are exported and you will be able to "
                 "import the file back into Orvantis");
    rdbXLS =
        add("rdbXLS", "Export to a Excel spreadsheet",
            "Your database will be exported to a spreadsheet with the current displayed layout.  The file "
            "cannot be imported into Orvantis");
    rdbHTML =
        add("rdbHTML", "Export to an HTML Web page",
            "Your database will be exported to an HTML page with the current displayed layout.  The file "
            "cannot be imported into Orvantis");
    // All three buttons share this dialog as parent, so Qt's auto-exclusive radio buttons keep
    // exactly one checked from here on.
    rdbCSV->setChecked(true);
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    auto *btnCancel = new QPushButton("Cancel", this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TdlgExportOption::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgExportOption::Choice TdlgExportOption::choice() const {
    // XLS is tested first and HTML second, and TextFile is the fallback when neither is checked.
    // For example, with rdbHTML checked the result is WebPage (2).
    return rdbXLS->isChecked() ? Worksheet : rdbHTML->isChecked() ? WebPage : TextFile;
}

void TdlgExportOption::btnOKClick() {
    // While informationTab_ is set, only the text-file export may go ahead. A worksheet or
    // web-page choice brings a message and returns before accept(), so the dialog stays open for
    // another choice.
    if (choice() != TextFile && informationTab_) {
        op_.inform(
            "This export option is not available while you are in DB Information mode.  Please return to "
            "the main screen and change the tab to 'All Mailing List'.");
        return;
    }
    accept();
}

// In print mode edtfile holds the printout heading, prefilled with the clock's date-time string,
// and Save and the delimiter are hidden. In export mode it holds the target path, prefilled with
// ORVExport.csv in the file-dialog folder.
TdlgExport::TdlgExport(listdb::Services &services, listdb::ListStore *store, bool print, QWidget *parent)
    : QDialog(parent), services_(services), store_(store), print_(print) {
    setObjectName("dlgExport");
    setWindowTitle(print ? "Print E-mail List" : "Export E-mail List");
    auto *layout = new QGridLayout(this);
    lblFile =
        new QLabel(print ? "Print the e-mail list with the heading:" : "Please choose a filename:", this);
    layout->addWidget(lblFile, 0, 0, 1, 2);
    edtfile = new QLineEdit(this);
    edtfile->setObjectName("edtfile");
    // The field is read-only in both modes, so in export mode the path changes only through
    // btnSaveClick.
    edtfile->setReadOnly(true);
    edtfile->setToolTip("The filename that the list will be saved to");
    btnSave = new QPushButton("Save..", this);
    btnSave->setObjectName("btnSave");
    btnSave->setToolTip("Choose your filename");
    if (print) {
        edtfile->setText("Mailing List Print at " +
                         QString::fromStdString(core::getdatetimestring(*services.clock)));
        layout->addWidget(edtfile, 1, 0, 1, 2);
        btnSave->hide();
    } else {
        edtfile->setText(inFileDialogFolder("ORVExport.csv"));
        layout->addWidget(edtfile, 1, 0);
        layout->addWidget(btnSave, 1, 1);
    }
    lblFields =
        new QLabel(print ? "What fields do you want to print:" : "What fields do you want to export:", this);
    layout->addWidget(lblFields, 2, 0, 1, 2);
    cbxFields = new QListWidget(this);
    cbxFields->setObjectName("cbxFields");
    cbxFields->setToolTip("Please check each field which you wanted added to your export file");
    // Each field gets one checkable item, all ticked, in exportFieldInfo's order. fields() relies
    // on this order to map item i to field i.
    for (const auto &info : views::exportFieldInfo()) {
        auto *item = new QListWidgetItem(info.checkName, cbxFields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(cbxFields, 3, 0, 1, 2);
    lblDelimit = new QLabel("Separate fields with the character:", this);
    edtdelimit = new QLineEdit(",", this);
    edtdelimit->setObjectName("edtdelimit");
    // Because of the one-character limit, the delimiter passed to exportlist is at most one
    // character; it is empty if the operator clears it.
    edtdelimit->setMaxLength(1);
    edtdelimit->setToolTip("This is the character that will separate each of the fields above on each line");
    layout->addWidget(lblDelimit, 4, 0);
    layout->addWidget(edtdelimit, 4, 1);
    // The delimiter row is hidden when printing because print() never reads edtdelimit.
    lblDelimit->setVisible(!print);
    edtdelimit->setVisible(!print);
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    auto *btnCancel = new QPushButton("Cancel", this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(helpButton(this, 208));
    layout->addLayout(buttons, 5, 0, 1, 2);

    connect(btnSave, &QPushButton::clicked, this, &TdlgExport::btnSaveClick);
    connect(btnOK, &QPushButton::clicked, this, &TdlgExport::btnokClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The loop stops at the shorter of the list and the array, so extra list items are ignored.
// Entries the list does not reach stay false from the value-initialisation. For example, 3 items
// against an array of 5 leave entries 3 and 4 false.
views::ExportFields TdlgExport::fields() const {
    views::ExportFields ticked{};
    for (int i = 0; i < cbxFields->count() && i < static_cast<int>(ticked.size()); ++i)
        ticked[i] = cbxFields->item(i)->checkState() == Qt::Checked;
    return ticked;
}

// The save dialog opens at the current path. Only an accepted dialog with a selection replaces
// edtfile and remembers its folder, so cancelling leaves the path as it was.
void TdlgExport::btnSaveClick() {
    QFileDialog dialog(this, "Export E-mail List", edtfile->text(),
                       "Comma-delimited Files (*.csv);;Text File (*.txt)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // an existing file is replaced
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        edtfile->setText(dialog.selectedFiles().first());
        rememberFileFolder(edtfile->text());
    }
}

void TdlgExport::print() {
    // The rows are read (with progress) before any print window opens, so the progress window
    // never covers it; the pages are laid out from them for the preview and the printer alike.
    auto table = views::readPrintTable(services_, *store_, fields());
    // When the read is cancelled, exported keeps its previous value, and btnokClick still closes
    // the dialog with accept().
    if (!table)
        return; // cancelled
    // The dialog is hidden before the preview or printer windows appear; accept() in btnokClick
    // closes it afterwards.
    hide();
    const QString heading = edtfile->text();
    // The table is moved into the printout. The database name shown is empty when services_.db is
    // null.
    ListPrintout printout(std::move(*table),
                          QString::fromStdString(services_.db ? services_.db->DatabaseName : std::string()),
                          heading);
    // With no choosePrinter hook, the preview decides, and its result becomes exported.
    if (!choosePrinter) {
        exported = previewAndPrint(printout, heading, services_.op, services_.progress, parentWidget());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(heading);
    // A cancelled printer choice returns with exported unchanged.
    if (!choosePrinter(printer))
        return;
    const PrintResult result = printout.print(printer, &services_.progress);
    // exported is true only for Printed. Only Failed brings the warning; any other result sets
    // exported false without a message.
    exported = result == PrintResult::Printed;
    if (result == PrintResult::Failed)
        services_.op.messageBox(core::BoxKind::Warning, core::Buttons::Ok, kPrintFailed);
}

// In both branches exported receives the outcome, and the dialog is accepted regardless of that
// outcome.
void TdlgExport::btnokClick() {
    if (print_) {
        print();
    } else {
        exported = views::exportlist(services_, *store_, edtfile->text().toStdString(), "",
                                     edtdelimit->text().toStdString(), false, fields());
    }
    accept(); // closes whatever the outcome
}

} // namespace orv::ui
