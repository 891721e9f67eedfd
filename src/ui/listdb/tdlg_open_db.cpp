// The Create/Open dialog's controls; whether a folder is accepted (and created) is decided by the core
// once the dialog has closed with OK.
#include "ui/listdb/tdlg_open_db.h"

#include "listdb/open_database.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace orv::ui {

// The constructor builds the controls top to bottom, then wires them. It ends by running
// pathChanged() once with the empty path, so OK and "New Folder..." start disabled and the
// contents line starts blank.
TdlgOpenDB::TdlgOpenDB(core::Operator &op, QWidget *parent) : QDialog(parent), op_(op) {
    setObjectName("dlgOpenDB");
    setWindowTitle("Create/Open Mailing List Database");
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel("Please select the folder where you would like to load or create a mailing list "
                             "database (If the folder contains a database, it will be loaded.  Otherwise you "
                             "will be prompted to create one):",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    model_ = new QFileSystemModel(this);
    // Only folders are listed, and "." and ".." are left out, so every row of the tree is a real
    // folder the operator can pick.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Setting the root path makes the model load from the file system root, so the whole tree of
    // folders can be browsed.
    model_->setRootPath(QDir::rootPath());
    tvFolders = new QTreeView(this);
    tvFolders->setObjectName("tvFolders");
    tvFolders->setModel(model_);
    // Every column after the first (the name) is hidden, leaving a plain tree of folder names.
    for (int c = 1; c < model_->columnCount(); ++c)
        tvFolders->hideColumn(c);
    tvFolders->header()->hide();
    layout->addWidget(tvFolders, 1);

    edtPath = new QLineEdit(this);
    edtPath->setObjectName("edtPath");
    layout->addWidget(edtPath);
    lblContents = new QLabel(this);
    lblContents->setObjectName("lblContents");
    layout->addWidget(lblContents);

    auto *buttons = new QHBoxLayout;
    btnNewFolder = new QPushButton("New Folder...", this);
    btnNewFolder->setObjectName("btnNewFolder");
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    auto *btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnNewFolder);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(480, 520);

    // A folder the operator selects (not the row the tree makes current while it loads) fills the path.
    connect(tvFolders->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                // selectionChanged passes only the newly selected indexes. When a selection is
                // merely cleared the list is empty, and the typed path is left as it is.
                if (!selected.indexes().isEmpty())
                    edtPath->setText(model_->filePath(selected.indexes().first()));
            });
    connect(edtPath, &QLineEdit::textChanged, this, &TdlgOpenDB::pathChanged);
    connect(btnNewFolder, &QPushButton::clicked, this, &TdlgOpenDB::btnNewFolderClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // This first call sees an empty path: OK and "New Folder..." are disabled and no contents are
    // described.
    pathChanged();
}

QString TdlgOpenDB::folder() const {
    // Trimming makes a path of only spaces count as empty, which keeps OK disabled for it.
    return edtPath->text().trimmed();
}

void TdlgOpenDB::selectFolder(const QString &path) {
    // The model gives an invalid index for a path it does not know. In that case only the path
    // line is set, and the tree keeps its selection.
    const QModelIndex index = model_->index(path);
    if (index.isValid()) {
        tvFolders->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        tvFolders->setCurrentIndex(index);
        tvFolders->scrollTo(index);
    }
    // Setting the text fires textChanged and so pathChanged(). The selection above has already set
    // the model's spelling of the path; this line puts in the caller's.
    edtPath->setText(path);
}

void TdlgOpenDB::pathChanged() {
    const QString path = folder();
    // OK needs only a non-empty path. The folder need not exist yet.
    btnOK->setEnabled(!path.isEmpty());
    const bool exists = !path.isEmpty() && QDir(path).exists();
    // A subfolder is made inside the folder in the path line, so "New Folder..." is offered only
    // when that folder exists.
    btnNewFolder->setEnabled(exists);
    // The folder is described only when it exists. This runs on every edit of the path line.
    lblContents->setText(exists ? QString::fromStdString(listdb::describeFolder(path.toStdString()))
                                : QString());
}

void TdlgOpenDB::btnNewFolderClick() {
    const QString selected = folder();
    auto name = op_.inputBox("Create Subfolder", "Specify the name for the new folder", "");
    // An empty result means the input box was cancelled, and nothing is created.
    if (!name)
        return;
    // The new folder is selected only when its creation succeeds. Its path joins the two parts
    // with QDir::filePath: "/home/a" and "lists" give "/home/a/lists".
    if (listdb::createSubfolder(op_, selected.toStdString(), *name))
        selectFolder(QDir(selected).filePath(QString::fromStdString(*name)));
}

} // namespace orv::ui
