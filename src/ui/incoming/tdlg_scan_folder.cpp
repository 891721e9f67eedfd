// The file-folder dialog's controls.
#include "ui/incoming/tdlg_scan_folder.h"

#include "ui/core/help.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace orv::ui {

// Builds a dialog that chooses a file-system folder and a file mask. The tree shows only folders
// and drives, from a QFileSystemModel rooted at "/". Next is enabled while the tree's current
// index is valid. folder and masks return the choice once the dialog is accepted.
TdlgScanFolder::TdlgScanFolder(const QString &initial, QWidget *parent) : QDialog(parent) {
    setObjectName("dlgScanFolder");
    setWindowTitle("Scan Folders for E-mail Addresses (Step 1 of 2)");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel("This function allows you to retrieve e-mail addresses stored in text files", this));
    auto *prompt = new QLabel("Please select a folder to scan for e-mail addresses:", this);
    layout->addWidget(prompt);
    model_ = new QFileSystemModel(this);
    // Folders and drives only, without "." and ".." entries, since only a folder can be chosen.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath("/");
    ScanDirectory = new QTreeView(this);
    ScanDirectory->setObjectName("ScanDirectory");
    ScanDirectory->setModel(model_);
    // Keeps only column 0, the name; the model's other columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        ScanDirectory->hideColumn(column);
    ScanDirectory->header()->hide();
    prompt->setBuddy(ScanDirectory);
    layout->addWidget(ScanDirectory, 1);
    auto *type = new QHBoxLayout;
    auto *typeLabel = new QLabel("Scan Files of Type:", this);
    cmbFileType = new QComboBox(this);
    cmbFileType->setObjectName("cmbFileType");
    // The item data is the mask that masks() returns; the text is only the caption.
    cmbFileType->addItem("Text Files (*.txt)", "*.txt");
    cmbFileType->addItem("All files (*.*)", "*.*");
    typeLabel->setBuddy(cmbFileType);
    type->addWidget(typeLabel);
    type->addWidget(cmbFileType, 1);
    layout->addLayout(type);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    btnNext1 = buttons->button(QDialogButtonBox::Ok);
    btnNext1->setObjectName("btnNext1");
    btnNext1->setEnabled(false);
    layout->addWidget(buttons);
    resize(420, 480);
    // Connected before setFolder runs below, so a valid initial folder also enables Next.
    connect(ScanDirectory->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { btnNext1->setEnabled(!folder().empty()); });
    // Accepts only with a folder chosen, even if OK is pressed some other way while Next is
    // disabled.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!folder().empty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { showHelp(204); });
    // An empty initial value leaves no folder chosen and Next disabled.
    if (!initial.isEmpty())
        setFolder(initial);
}

void TdlgScanFolder::setFolder(const QString &folder) {
    const QModelIndex index = model_->index(folder);
    // A folder the model cannot find gives an invalid index and is ignored, leaving the choice as
    // it was.
    if (!index.isValid())
        return;
    ScanDirectory->setCurrentIndex(index);
    ScanDirectory->scrollTo(index);
}

std::string TdlgScanFolder::folder() const {
    const QModelIndex index = ScanDirectory->currentIndex();
    // Returns the model's full path for the current index, or an empty string when there is none.
    return index.isValid() ? model_->filePath(index).toStdString() : std::string();
}

std::string TdlgScanFolder::masks() const {
    return cmbFileType->currentData().toString().toStdString();
}

} // namespace orv::ui
