// The list view's grid over the record model.
#include "ui/views/tdx_grid.h"

#include "ui/views/record_model.h"
#include "ui/views/tdx_group_panel.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace orv::ui {

namespace {
// These three fields are shown as check boxes. A plain left click on one of them, with in-line
// editing off, emits checkCellClicked instead of editing (see mouseReleaseEvent).
bool isCheckColumn(const std::string &field) {
    return field == "NewUser" || field == "SendRights" || field == "Tagged";
}
} // namespace

TdlgColumnSelector::TdlgColumnSelector(QTableView &grid, QWidget *parent) : QDialog(parent), grid_(grid) {
    setObjectName("dlgColumnSelector");
    setWindowTitle("Customize");
    auto *layout = new QVBoxLayout(this);
    lbxColumns = new QListWidget(this);
    lbxColumns->setObjectName("lbxColumns");
    layout->addWidget(lbxColumns);
    const auto *model = grid.model();
    for (int c = 0; c < model->columnCount(); ++c) {
        // Each item keeps its logical column in UserRole, so ticking reaches the right column even
        // after the header's sections were reordered.
        auto *item = new QListWidgetItem(model->headerData(c, Qt::Horizontal).toString(), lbxColumns);
        item->setData(Qt::UserRole, c);
        item->setCheckState(grid.isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
    // This is connected only after the items exist, so the initial ticks do not call
    // setColumnHidden. Each later tick applies at once, with no OK or cancel step.
    connect(lbxColumns, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        grid_.setColumnHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
    });
}

TdxDBGrid::TdxDBGrid(QWidget *parent) : QTableView(parent) {
    setObjectName("dxDBGrid1");
    // The grid makes and owns its RecordModel, and records() relies on the model being of that
    // type.
    setModel(new RecordModel(this));
    verticalHeader()->hide();
    // Every row the same height: the view then never measures a million rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicatorClearable(true);
    // Section -1 shows no sort mark at the start. Being clearable lets the mark be removed again.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalHeader()->setSectionsClickable(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setWordWrap(false);
    setAllowEditing(false);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Presses and moves on the header are watched here so a section can be dragged out to the
    // grouping panel (see eventFilter).
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TdxDBGrid::headerClicked);
    connect(records(), &RecordModel::positionsReady, this, [this] {
        // std::exchange empties pendingEntry_, so an entry remembered by keepEntry is applied at
        // most once, when the model has worked out its rows' positions.
        const auto pending = std::exchange(pendingEntry_, std::nullopt);
        // Not when the operator has chosen a row or scrolled meanwhile.
        if (pending && !currentIndex().isValid() && verticalScrollBar()->value() == 0)
            selectRow(records()->knownRowOf(*pending));
    });
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        emit headerMenuRequested(horizontalHeader()->logicalIndexAt(pos),
                                 horizontalHeader()->mapToGlobal(pos));
    });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { emit recordMenuRequested(viewport()->mapToGlobal(pos)); });
}

RecordModel *TdxDBGrid::records() const {
    // This is valid only while the model set in the constructor stays installed. Another setModel
    // call would make this cast wrong.
    return static_cast<RecordModel *>(model());
}

void TdxDBGrid::setAllowEditing(bool on) {
    // Editing mode gives per-cell selection and every edit trigger. Read mode selects whole rows
    // and never edits. Both modes allow extended selection.
    allowEditing_ = on;
    records()->editable = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                       : QAbstractItemView::NoEditTriggers);
}

views::Selection TdxDBGrid::selectedEntries() const {
    // Rows from the selection's ranges: a whole-list selection is one range, never a million indexes.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange &r : selectionModel()->selection())
        ranges.emplace_back(r.top(), r.bottom());
    // Sorting lets lastRow skip rows already taken, so each row is listed once and in order. For
    // example, ranges (2,5) and (4,8) give rows 2 to 5, then start the second range at max(4,6) =
    // 6 for rows 6 to 8. Rows the model maps to no entry are left out.
    std::sort(ranges.begin(), ranges.end());
    views::Selection rows;
    int lastRow = -1;
    for (auto [top, bottom] : ranges) {
        for (int row = std::max(top, lastRow + 1); row <= bottom; ++row)
            if (auto index = records()->indexAt(row))
                rows.push_back(*index);
        lastRow = std::max(lastRow, bottom);
    }
    return rows;
}

int TdxDBGrid::selectedRowCount() const {
    // Builds the whole selection just to count it, so the cost grows with the number of selected
    // rows.
    return static_cast<int>(selectedEntries().size());
}

std::optional<std::int64_t> TdxDBGrid::currentEntry() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return records()->indexAt(current.row());
}

void TdxDBGrid::selectEntry(std::int64_t index) {
    // A negative row from rowOf is ignored by selectRow, so an entry that is not shown leaves the
    // selection as it was.
    selectRow(records()->rowOf(index));
}

void TdxDBGrid::keepEntry(std::int64_t index) {
    // A newer call replaces any entry still waiting. If the row is not known and positions are
    // already all known, the entry is not shown and nothing happens.
    pendingEntry_.reset();
    const int row = records()->knownRowOf(index);
    if (row >= 0)
        selectRow(row);
    else if (!records()->positionsKnown())
        pendingEntry_ = index;
}

void TdxDBGrid::selectRow(int row) {
    if (row < 0)
        return;
    // Keeps the current column, or column 0 without one, so the view does not jump sideways.
    // ClearAndSelect with Rows replaces the selection with the whole row.
    const QModelIndex at = model()->index(row, std::max(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

void TdxDBGrid::applyColumns(const std::vector<views::GridColumn> &columns) {
    QHeaderView *header = horizontalHeader();
    const auto &modelColumns = records()->columns();
    std::vector<const views::GridColumn *> byPosition;
    // First pass: visibility and width, matched by name. Names the model lacks are skipped, and a
    // width of 0 or less keeps the current width.
    for (const auto &c : columns) {
        const auto it = std::find_if(modelColumns.begin(), modelColumns.end(),
                                     [&](const views::GridColumn &m) { return m.name == c.name; });
        if (it == modelColumns.end())
            continue;
        const int logical = static_cast<int>(it - modelColumns.begin());
        setColumnHidden(logical, !c.visible);
        if (c.width > 0)
            setColumnWidth(logical, c.width);
        byPosition.push_back(&c);
    }
    // Second pass: the saved columns are moved to visual positions 0, 1, 2 and so on in order of
    // their stored index. The sort is stable, so ties keep the state's order. For example, indexes
    // A=2, B=0, C=1 put B first, then C, then A. Columns absent from the state end up to the
    // right.
    std::stable_sort(
        byPosition.begin(), byPosition.end(),
        [](const views::GridColumn *a, const views::GridColumn *b) { return a->index < b->index; });
    for (int visual = 0; visual < static_cast<int>(byPosition.size()); ++visual) {
        const int logical = records()->columnOf(byPosition[visual]->name);
        header->moveSection(header->visualIndex(logical), visual);
    }
}

void TdxDBGrid::readColumns(std::vector<views::GridColumn> &columns) const {
    const QHeaderView *header = horizontalHeader();
    for (auto &c : columns) {
        const int logical = records()->columnOf(c.name);
        if (logical < 0)
            continue;
        c.visible = !isColumnHidden(logical);
        c.index = header->visualIndex(logical);
        // A hidden column keeps its last saved width, so showing it again restores that width.
        if (!isColumnHidden(logical))
            c.width = columnWidth(logical);
    }
}

void TdxDBGrid::fitColumnsToWidth() {
    QHeaderView *header = horizontalHeader();
    std::vector<int> shown;
    int natural = 0;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c)) {
            // The header's text and the rows read so far (Qt measures a bounded number of them).
            const int width = std::max(header->sectionSizeHint(c), sizeHintForColumn(c));
            setColumnWidth(c, width);
            shown.push_back(c);
            natural += width;
        }
    const int available = viewport()->width();
    // With no shown columns, or contents as wide as the grid or wider, the natural widths stay as
    // they are.
    if (shown.empty() || natural <= 0 || natural >= available)
        return; // wider than the grid: every value stays readable, the grid scrolls
    // Every column gets its share of the width left over.
    for (int c : shown)
        setColumnWidth(c, static_cast<int>(static_cast<long long>(columnWidth(c)) * available / natural));
}

void TdxDBGrid::showSortMark(const std::string &field, bool descending) {
    // An empty field gives section -1, which clears the mark.
    const int column = field.empty() ? -1 : records()->columnOf(field);
    horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TdxDBGrid::toggleColumnSelector() {
    if (selector_) {
        selector_->close();
        return;
    }
    selector_ = new TdlgColumnSelector(*this, this);
    // On close the window deletes itself, and the destroyed handler below resets selector_, so the
    // pointer never outlives the window.
    selector_->setAttribute(Qt::WA_DeleteOnClose);
    // Closed by any means, the window is gone and the next command opens it again.
    connect(selector_, &QObject::destroyed, this, [this] { selector_ = nullptr; });
    selector_->show();
}

void TdxDBGrid::dragEnterEvent(QDragEnterEvent *event) {
    // Only drags that carry a column from the grouping panel are accepted, so other drags show no
    // drop here.
    if (!TdxGroupPanel::columnOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TdxDBGrid::dragMoveEvent(QDragMoveEvent *event) {
    if (!TdxGroupPanel::columnOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TdxDBGrid::dropEvent(QDropEvent *event) {
    const QString column = TdxGroupPanel::columnOf(event->mimeData());
    if (column.isEmpty())
        return;
    event->acceptProposedAction();
    // The grid only reports the column. It does not change the grouping itself.
    emit ungroupRequested(column);
}

bool TdxDBGrid::eventFilter(QObject *watched, QEvent *event) {
    if (watched != horizontalHeader()->viewport())
        return QTableView::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // The section under the press is remembered, or -1 when the press is off every section.
        pressedSection_ =
            horizontalHeader()->logicalIndexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (event->type() == QEvent::MouseMove && groupDrag_ && pressedSection_ >= 0) {
        auto *move = static_cast<QMouseEvent *>(event);
        // Up out of the header, towards the grouping panel: the section travels as its column.
        if ((move->buttons() & Qt::LeftButton) && move->position().y() < 0) {
            // The press is used up, so one press starts at most one drag.
            const int section = std::exchange(pressedSection_, -1);
            auto *drag = new QDrag(this);
            drag->setMimeData(
                TdxGroupPanel::columnMime(QString::fromStdString(records()->columns()[section].name)));
            // exec runs until the drag ends. The synthetic release below is then needed because
            // the header never sees the real one.
            drag->exec(Qt::MoveAction);
            // The header's own move of the section ends where it began.
            QMouseEvent release(QEvent::MouseButtonRelease, move->position(), move->globalPosition(),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(horizontalHeader()->viewport(), &release);
            // Returning true hides this move from the header.
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TdxDBGrid::keyPressEvent(QKeyEvent *event) {
    // On a group row: Enter, + and - open or close the group.
    const QModelIndex current = currentIndex();
    if (current.isValid() && records()->groupRow(current.row()) &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Plus ||
         event->key() == Qt::Key_Minus)) {
        // Enter and Return always toggle. Plus toggles only a closed group and Minus only an open
        // one. For example, Plus on an open group gives (true) != true, which is false, so nothing
        // happens. Minus on an open group gives false != true, so the group closes. The key is
        // used up either way.
        const bool open = records()->groupRow(current.row())->expanded;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            (event->key() == Qt::Key_Plus) != open)
            records()->toggleGroup(current.row());
        return;
    }
    // Delete only without modifiers and not while a cell is being edited, so Delete inside an
    // editor still edits the text. The grid only emits the request.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier &&
        state() != QAbstractItemView::EditingState) {
        emit deleteRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TdxDBGrid::mousePressEvent(QMouseEvent *event) {
    // A right click on a selected row keeps the selection, so the record menu acts on every
    // selected row as the Edit menu does; with in-line editing the cells of a row may be selected
    // in other columns than the one clicked. Elsewhere the clicked row becomes the selection.
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && selectionModel()->rowIntersectsSelection(at.row(), at.parent())) {
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void TdxDBGrid::mouseReleaseEvent(QMouseEvent *event) {
    // The base class runs first, so the selection and the current row are already updated when the
    // signals below are sent.
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid())
        return;
    // A plain left click anywhere on a group row opens or closes the group.
    if (records()->groupRow(at.row())) {
        records()->toggleGroup(at.row());
        return;
    }
    // With in-line editing on, check cells are edited in place and emit nothing.
    if (allowEditing_)
        return;
    const std::string &field = records()->columns()[at.column()].field;
    if (!isCheckColumn(field))
        return;
    // A row the model maps to no entry emits nothing.
    if (auto index = records()->indexAt(at.row()))
        emit checkCellClicked(*index, QString::fromStdString(field));
}

} // namespace orv::ui
