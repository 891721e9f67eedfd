// The search panel over the core's search.
#include "ui/views/search_panel.h"

#include "views/list_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orv::ui {

TpnlSearch::TpnlSearch(views::ListView &view, views::Search &search, QWidget *parent)
    : QWidget(parent), view_(view), search_(search) {
    setObjectName("pnlSearch");
    auto *grid = new QGridLayout(this);
    cmbSearchField = new QComboBox(this);
    cmbSearchField->setObjectName("cmbSearchField");
    cmbSearchField->setToolTip("The database field which you want to search on");
    // The combo holds the captions of searchFields in order; its current text is what a search
    // stores as the field.
    for (const auto &f : views::searchFields())
        cmbSearchField->addItem(f.caption);
    edtSearchtext = new QLineEdit(this);
    edtSearchtext->setObjectName("edtSearchtext");
    edtSearchtext->setToolTip("Specify the text to search for (or leave blank to search for empty fields)");
    chkMatchCase = new QCheckBox("Match Case", this);
    chkMatchCase->setObjectName("chkMatchCase");
    btnSearch = new QPushButton("Search", this);
    btnSearch->setObjectName("btnSearch");
    btnSearch->setToolTip("Perform the current search");
    QFont bold = btnSearch->font();
    bold.setBold(true);
    btnSearch->setFont(bold);
    btnSearchResults = new QPushButton("Search within Results", this);
    btnSearchResults->setObjectName("btnSearchResults");
    btnSearchResults->setToolTip("Performs the specified search using the results from the last search");
    // Hidden until a search leaves results to narrow; btnSearchClick shows it.
    btnSearchResults->hide();
    grid->addWidget(new QLabel("Search the Field:", this), 0, 0);
    grid->addWidget(cmbSearchField, 0, 1);
    grid->addWidget(new QLabel("For the Text:", this), 1, 0);
    grid->addWidget(edtSearchtext, 1, 1);
    grid->addWidget(chkMatchCase, 1, 2);
    grid->addWidget(btnSearch, 0, 3);
    grid->addWidget(btnSearchResults, 1, 3);
    grid->setColumnStretch(1, 1);
    // The Search button and Return in the text box start a new search; only the results button
    // searches within the last results.
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(views::SearchKind::New); });
    connect(btnSearchResults, &QPushButton::clicked, this,
            [this] { btnSearchClick(views::SearchKind::Within); });
    connect(edtSearchtext, &QLineEdit::returnPressed, this,
            [this] { btnSearchClick(views::SearchKind::New); });
}

void TpnlSearch::btnSearchClick(views::SearchKind kind) {
    // With no field chosen the search uses the first one.
    if (cmbSearchField->currentIndex() < 0)
        cmbSearchField->setCurrentIndex(0);
    // The field, text and case choice are written to the view state before the search runs, which
    // reads them from there.
    view_.state.search.field = cmbSearchField->currentText().toStdString();
    view_.state.search.text = edtSearchtext->text().toStdString();
    view_.state.search.matchCase = chkMatchCase->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor when the function leaves, also if the search throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The core search runs with the wait cursor shown, then reports in searchResultsAvailable
    // whether there are results to narrow.
    search_.btnSearchClick(kind);
    // The layout always leaves room for the button, so it shows once there are results to narrow.
    btnSearchResults->setVisible(search_.searchResultsAvailable);
}

} // namespace orv::ui
