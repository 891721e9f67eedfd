// The list view's grid: whole-row or cell selection as in-line editing asks, the header and record
// menus' requests, the check-box cells that toggle on a click, the Delete key, the column layout
// to and from the view state, and the column customising window.
#pragma once

#include "views/selection_commands.h"
#include "views/view_state.h"

#include <QDialog>
#include <QTableView>

class QListWidget;

namespace orv::ui {

class RecordModel;

// "Customize": one tick per column; ticking shows the column at once.
class TdlgColumnSelector : public QDialog {
    Q_OBJECT
public:
    TdlgColumnSelector(QTableView &grid, QWidget *parent = nullptr);
    QListWidget *lbxColumns = nullptr;

private:
    QTableView &grid_;
};

class TdxDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TdxDBGrid(QWidget *parent = nullptr);

    RecordModel *records() const;
    // Ticked: cells are edited in place and selected one by one; unticked: whole rows.
    void setAllowEditing(bool on);
    // The entries of the selected rows, top to bottom.
    views::Selection selectedEntries() const;
    int selectedRowCount() const;
    // The entry of the current row; nullopt without one.
    std::optional<std::int64_t> currentEntry() const;
    // Makes the row of an entry current (and selected) when it is shown.
    void selectEntry(std::int64_t index);
    // The same after the rows were put in a new order: at once when the row is known, else as soon
    // as every position is, unless the operator has chosen a row or scrolled meanwhile.
    void keepEntry(std::int64_t index);

    // The columns' visibility, position and width from the state, and back.
    void applyColumns(const std::vector<views::GridColumn> &columns);
    void readColumns(std::vector<views::GridColumn> &columns) const;
    // Widths that fit the shown columns' contents and share the grid's width between them.
    void fitColumnsToWidth();
    // Shows the sort mark of the order (none for the table's primary order).
    void showSortMark(const std::string &field, bool descending);

    // Header sections dragged up out of the header travel to the grouping panel (while it shows).
    void setGroupDragEnabled(bool on) { groupDrag_ = on; }

    // Opens the column customising window, or closes it when it is open.
    void toggleColumnSelector();
    bool columnSelectorOpen() const { return selector_ != nullptr; }
    TdlgColumnSelector *columnSelector() const { return selector_; }

signals:
    void headerMenuRequested(int column, const QPoint &globalPos);
    void recordMenuRequested(const QPoint &globalPos);
    void deleteRequested();
    void checkCellClicked(std::int64_t index, const QString &field);
    void headerClicked(int column);
    // A grouped column's button dropped back onto the grid.
    void ungroupRequested(const QString &column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectRow(int row);

    bool allowEditing_ = false;
    std::optional<std::int64_t> pendingEntry_;
    bool groupDrag_ = false;
    int pressedSection_ = -1;
    TdlgColumnSelector *selector_ = nullptr;
};

} // namespace orv::ui
