// The importation settings dialog's controls over the core's column mapping.
#include "ui/views/tdlgimport2.h"

#include "ui/core/help.h"
#include "views/import_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::ui {

// The mapping and the operator are held by reference, so both must outlive the dialog. The
// delimiter and heading-row box are loaded from the mapping before their change signals are
// connected further down, so these first values never reach settingsChanged.
Tdlgimport2::Tdlgimport2(views::ImportColumnMapping &mapping, core::Operator &op, QWidget *parent)
    : QDialog(parent), mapping_(mapping), op_(op) {
    setObjectName("dlgimport2");
    setWindowTitle("Importation Settings");
    auto *layout = new QVBoxLayout(this);
    auto *mappingBox = new QGroupBox("Field Mapping", this);
    auto *grid = new QGridLayout(mappingBox);
    grid->addWidget(new QLabel("Please match the fields in your text file with those in the ORV database:"),
                    0, 0, 1, 3);
    grid->addWidget(new QLabel("Field in your file:"), 1, 0);
    grid->addWidget(new QLabel("Example:"), 1, 1);
    grid->addWidget(new QLabel("Enter into database field:"), 1, 2);
    ListBox1 = new QListWidget(mappingBox);
    ListBox2 = new QListWidget(mappingBox);
    ListBox3 = new QListWidget(mappingBox);
    ListBox1->setObjectName("ListBox1");
    ListBox2->setObjectName("ListBox2");
    ListBox3->setObjectName("ListBox3");
    grid->addWidget(ListBox1, 2, 0);
    grid->addWidget(ListBox2, 2, 1);
    grid->addWidget(ListBox3, 2, 2);
    auto *moves = new QVBoxLayout;
    auto *btnMoveUp = new QPushButton("Move Up", mappingBox);
    btnMoveUp->setObjectName("btnMoveUp");
    auto *btnMoveDown = new QPushButton("Move Down", mappingBox);
    btnMoveDown->setObjectName("btnMoveDown");
    moves->addWidget(btnMoveUp);
    moves->addWidget(btnMoveDown);
    moves->addStretch();
    grid->addLayout(moves, 2, 3);
    layout->addWidget(mappingBox);

    auto *other = new QGroupBox("Other", this);
    auto *otherLayout = new QGridLayout(other);
    chkheaderrow = new QCheckBox("File has a row of column headings", other);
    chkheaderrow->setObjectName("chkheaderrow");
    chkheaderrow->setToolTip("Set this option if your file has a row of headings, e.g. email,category,name");
    edtdelimit = new QLineEdit(other);
    edtdelimit->setObjectName("edtdelimit");
    // A single character at most. Clearing the box leaves an empty delimiter, which
    // settingsChanged stores in the mapping but does not build from.
    edtdelimit->setMaxLength(1);
    edtdelimit->setMaximumWidth(30);
    QFont bold = edtdelimit->font();
    bold.setBold(true);
    edtdelimit->setFont(bold);
    lbleg = new QLabel(other);
    lbleg->setObjectName("lbleg");
    otherLayout->addWidget(chkheaderrow, 0, 0, 1, 3);
    otherLayout->addWidget(new QLabel("Character used to separate Fields:"), 1, 0);
    otherLayout->addWidget(edtdelimit, 1, 1);
    otherLayout->addWidget(lbleg, 1, 2);
    layout->addWidget(other);

    auto *buttons = new QHBoxLayout;
    auto *btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addWidget(helpButton(this, 206));
    layout->addLayout(buttons);

    edtdelimit->setText(QString::fromStdString(mapping_.delimiter));
    chkheaderrow->setChecked(mapping_.headerRow);
    lbleg->setText(QString::fromStdString(mapping_.exampleLabel()));
    // A row picked in any list picks the same row of the mapping.
    for (QListWidget *list : {ListBox1, ListBox2})
        connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
            // Clearing and refilling the lists in showLists emits currentRowChanged, so updating_
            // keeps a refill from moving the mapping's selection. A row of -1 (an emptied list) or
            // one beyond the mapping's rows is ignored.
            if (!updating_ && row >= 0 && row < ListBox3->count())
                ListBox3->setCurrentRow(row);
        });
    connect(btnMoveUp, &QPushButton::clicked, this, &Tdlgimport2::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &Tdlgimport2::btnMoveDownClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(edtdelimit, &QLineEdit::textChanged, this, &Tdlgimport2::settingsChanged);
    connect(chkheaderrow, &QCheckBox::toggled, this, &Tdlgimport2::settingsChanged);
}

// Only records the file and marks the lists stale. The file is read at the next showing or the
// next rebuildIfCleared, so a file set on a hidden dialog costs no read until then.
void Tdlgimport2::setFile(const QString &file) {
    file_ = file;
    cleared_ = true;
}

void Tdlgimport2::showEvent(QShowEvent *event) {
    // The lists are rebuilt before the base class shows the dialog, so it never appears with stale
    // or empty lists.
    rebuildIfCleared();
    QDialog::showEvent(event);
}

void Tdlgimport2::rebuildIfCleared() {
    if (cleared_)
        build();
}

void Tdlgimport2::build() {
    cleared_ = false;
    // There are three sources for the mapping. Without a file it is built for the operator alone.
    // A readable file gives its first lines. A file that cannot be read gets the mapping's own
    // fallback.
    if (file_.isEmpty()) {
        mapping_.buildWithoutFile(op_);
    } else {
        // Only the heading row and the first data line are needed.
        if (auto lines = views::importFirstLines(file_.toStdString(), 2))
            mapping_.build(*lines);
        else
            mapping_.buildForUnreadableFile();
    }
    showLists();
}

void Tdlgimport2::showLists() {
    // The three lists are refilled as parallel rows, and ListBox3's selected row is restored by
    // position. The heading box is set again from the mapping because a build may change
    // headerRow. While updating_ holds, the toggled signal this raises is ignored by
    // settingsChanged.
    updating_ = true;
    const int selected = ListBox3->currentRow();
    ListBox1->clear();
    ListBox2->clear();
    ListBox3->clear();
    for (const auto &f : mapping_.fileFields())
        ListBox1->addItem(QString::fromStdString(f));
    for (const auto &e : mapping_.examples())
        ListBox2->addItem(QString::fromStdString(e));
    for (int row = 0; row < static_cast<int>(mapping_.rows().size()); ++row) {
        auto *item = new QListWidgetItem(QString::fromStdString(mapping_.rowText(row)), ListBox3);
        if (mapping_.rowGreyed(row))
            item->setForeground(Qt::gray);
    }
    chkheaderrow->setChecked(mapping_.headerRow);
    ListBox3->setCurrentRow(selected);
    updating_ = false;
}

void Tdlgimport2::settingsChanged() {
    // This also fires for the programmatic setChecked in showLists, hence the guard. The lists are
    // marked stale in every case, but they are rebuilt at once only with a delimiter and a file.
    // Otherwise the rebuild waits for the next showing.
    if (updating_)
        return;
    mapping_.delimiter = edtdelimit->text().toStdString();
    mapping_.headerRow = chkheaderrow->isChecked();
    lbleg->setText(QString::fromStdString(mapping_.exampleLabel()));
    cleared_ = true;
    if (!mapping_.delimiter.empty() && !file_.isEmpty())
        build();
}

void Tdlgimport2::btnMoveUpClick() {
    // The mapping returns the row where the moved entry now sits. showLists restores the old
    // position, so that row is selected afterwards and the selection follows the entry.
    const int row = mapping_.moveUp(ListBox3->currentRow(), op_);
    showLists();
    ListBox3->setCurrentRow(row);
}

void Tdlgimport2::btnMoveDownClick() {
    const int row = mapping_.moveDown(ListBox3->currentRow(), op_);
    showLists();
    ListBox3->setCurrentRow(row);
}

void Tdlgimport2::done(int result) {
    // Close (and Escape) stay while the address column is not mapped.
    if (!mapping_.canClose(op_))
        return;
    QDialog::done(result);
}

} // namespace orv::ui
