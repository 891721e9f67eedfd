// The Search tab's panel: the field, the text, "Match Case", and the two search buttons; Enter in the
// text box always starts a new search.
#pragma once

#include "views/search.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orv::views {
class ListView;
}

namespace orv::ui {

class TpnlSearch : public QWidget {
    Q_OBJECT
public:
    TpnlSearch(views::ListView &view, views::Search &search, QWidget *parent = nullptr);

    // Both buttons and Enter: the panel's choices become the view's search, then the search runs.
    void btnSearchClick(views::SearchKind kind);

    QComboBox *cmbSearchField = nullptr;
    QLineEdit *edtSearchtext = nullptr;
    QCheckBox *chkMatchCase = nullptr;
    QPushButton *btnSearch = nullptr, *btnSearchResults = nullptr;

private:
    views::ListView &view_;
    views::Search &search_;
};

} // namespace orv::ui
