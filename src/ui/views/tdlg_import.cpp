// The import dialog's controls; the import and its messages are the core's.
#include "ui/views/tdlg_import.h"

#include "ui/core/file_dialogs.h"
#include "ui/core/help.h"
#include "ui/views/tdlgimport2.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv::ui {

// The constructor starts with single-column mode checked and OK disabled until a file is chosen.
// The group box is editable and is filled from groups; its edit text is set to defaultGroup even
// when that name is not in the list.
TdlgImport::TdlgImport(views::Importer &importer, core::Operator &op, const std::vector<std::string> &groups,
                       const std::string &defaultGroup, QWidget *parent)
    : QDialog(parent), importer_(importer) {
    setObjectName("dlgImport");
    setWindowTitle("Import E-mail Addresses");
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Please select a text file to import into your database:"), 0, 0, 1, 3);
    edtfile = new QLineEdit(this);
    edtfile->setObjectName("edtfile");
    edtfile->setReadOnly(true);
    edtfile->setToolTip("The filename the entries will be loaded from");
    btnbrowse = new QPushButton("Browse..", this);
    btnbrowse->setObjectName("btnbrowse");
    btnbrowse->setToolTip("Click here to browse for a file to import from");
    layout->addWidget(edtfile, 1, 0, 1, 2);
    layout->addWidget(btnbrowse, 1, 2);
    layout->addWidget(
        new QLabel("(The file must be in plain text format with each e-mail address on a new line)"), 2, 0, 1,
        3);

    rdbSingleColumn = new QRadioButton("File only contains a single column of e-mail addresses", this);
    rdbSingleColumn->setObjectName("rdbSingleColumn");
    rdbSingleColumn->setToolTip(
        "Check this option if the file only contains a single list of e-mail addresses "
        "with no other fields");
    rdbSingleColumn->setChecked(true);
    layout->addWidget(rdbSingleColumn, 3, 0, 1, 3);
    layout->addWidget(new QLabel("Add to Group:"), 4, 0);
    edtcategory = new QComboBox(this);
    edtcategory->setObjectName("edtcategory");
    edtcategory->setEditable(true);
    edtcategory->setToolTip("This will be the group given to entries that are entered into your ailing list");
    for (const auto &g : groups)
        edtcategory->addItem(QString::fromStdString(g));
    edtcategory->setEditText(QString::fromStdString(defaultGroup));
    layout->addWidget(edtcategory, 4, 1, 1, 2);

    rdbmultiplecategories = new QRadioButton("File contains multiple columns", this);
    rdbmultiplecategories->setObjectName("rdbmultiplecategories");
    rdbmultiplecategories->setToolTip(
        "Select this option if the file you are importing has multiple fields, e.g. "
        "with e-mail, name and group details");
    layout->addWidget(rdbmultiplecategories, 5, 0, 1, 3);
    layout->addWidget(new QLabel("Import Settings:"), 6, 0);
    btnEditSettings = new QPushButton("Edit Settings..", this);
    btnEditSettings->setObjectName("btnEditSettings");
    btnEditSettings->setToolTip("Click here to change the settings for the importation of the text file");
    layout->addWidget(btnEditSettings, 6, 1);

    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setEnabled(false);
    auto *btnCancel = new QPushButton("Cancel", this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(helpButton(this, 206));
    layout->addLayout(buttons, 7, 0, 1, 3);
    // Fixing the size to the layout's preferred size means the dialog cannot be resized.
    setFixedSize(sizeHint());

    // The delimiter starts as "," at every opening.
    mapping_.delimiter.assign(1, ',');
    // The settings dialog is created once with this dialog as parent, so Qt deletes it with the
    // dialog. chooseFile hands it each newly chosen file.
    dlgimport2 = new Tdlgimport2(mapping_, op, this);
    connect(btnbrowse, &QPushButton::clicked, this, &TdlgImport::btnbrowseClick);
    connect(btnEditSettings, &QPushButton::clicked, this, &TdlgImport::btnEditSettingsClick);
    connect(btnOK, &QPushButton::clicked, this, &TdlgImport::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rdbSingleColumn, &QRadioButton::toggled, this, &TdlgImport::modeChanged);
    // The initial call makes the enabled states match single-column mode. Afterwards only
    // rdbSingleColumn's toggled signal is connected, which is enough because checking the other
    // exclusive button also toggles this one.
    modeChanged();
}

TdlgImport::~TdlgImport() = default;

// Single-column mode enables the group box and disables the settings button; multi-column mode
// does the reverse.
void TdlgImport::modeChanged() {
    const bool single = rdbSingleColumn->isChecked();
    edtcategory->setEnabled(single);
    btnEditSettings->setEnabled(!single);
}

// A cancelled dialog returns an empty name, and then nothing changes.
void TdlgImport::btnbrowseClick() {
    const QString file = QFileDialog::getOpenFileName(this, "Import E-mail Addresses", fileDialogFolder(),
                                                      "Comma-delimited Files (*.csv *.txt)");
    if (!file.isEmpty()) {
        rememberFileFolder(file);
        chooseFile(file);
    }
}

// This is the only place that enables OK, so OK cannot be pressed without a file name in edtfile.
void TdlgImport::chooseFile(const QString &file) {
    edtfile->setText(file);
    dlgimport2->setFile(file);
    btnOK->setEnabled(true);
}

// The settings dialog runs modally, and its result is not checked.
void TdlgImport::btnEditSettingsClick() {
    dlgimport2->exec();
}

// The group is always taken from the box. The column mapping is copied only for multi-column mode;
// otherwise the request keeps its default mapping.
void TdlgImport::btnOKClick() {
    views::ImportRequest request;
    request.file = edtfile->text().toStdString();
    request.singleColumn = rdbSingleColumn->isChecked();
    request.group = edtcategory->currentText().toStdString();
    if (!request.singleColumn) {
        request.mapping = mapping_;
    }
    // result is cleared first so a refused earlier attempt leaves nothing behind. The dialog
    // closes only when the importer returns true; otherwise it stays open with the same choices.
    result = {};
    if (importer_.btnOKClick(request, &result))
        accept();
}

} // namespace orv::ui
