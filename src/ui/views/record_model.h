// The grid's model: the eighteen entry columns over the windowed record source, rows read a page at
// a time and kept in a bounded cache, so a list of a million entries never sits in memory. Painting
// never waits for the positions of a new order: a page whose positions are not known yet shows
// empty and is filled in (dataChanged) when the background build hands them over.
#pragma once

#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "views/grouped_rows.h"
#include "views/record_source.h"
#include "views/view_state.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

namespace orv::ui {

class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordModel(QObject *parent = nullptr);
    ~RecordModel() override;

    // Shows the entries under the filter in the order; the row count is read at once, unless only
    // the order changed (sameRows): then the count is kept. The first rows are read at once, the
    // positions of the rest on a side connection (positionsReady when they are known). The model
    // lets the database go (unbinds) when its tables close or its connection is replaced.
    void bind(listdb::Database &db, const listdb::SqlFragment &filter, const views::RecordOrder &order,
              bool sameRows = false);
    // Shows nothing (the information page, a closed database).
    void unbind();
    bool bound() const { return source_ != nullptr || grouped_ != nullptr; }
    // The fields to group by from the next bind on (none: plain rows).
    void setGrouping(std::vector<std::string> fields) { grouping_ = std::move(fields); }
    bool grouped() const { return grouped_ != nullptr; }
    // A group row: its level, caption, value and count, whether open; nullptr for an entry row.
    const views::GroupedRow *groupRow(int row) const;
    // Opens or closes the group of a group row; false for an entry row.
    bool toggleGroup(int row);
    // The column that shows a group row's text (the first one shown).
    void setGroupTextColumn(int column) { groupTextColumn_ = column; }
    // Forgets the cached rows so the next paint reads the table again (after an edit in place).
    void refreshRows();
    // Rows kept in memory at most (the record cache); at least one page.
    void setCacheRows(int rows);
    // Keeps the background build off the list while the caller writes to it (the model's own
    // edits take it themselves), so the write meets no lock of the grid.
    [[nodiscard]] views::RecordSource::Hold holdBuild();
    // Waits until every row can be read (an export of the whole grid).
    void completeRows();
    // While paused (a modal command changes the list) the grid paints what it holds and reads
    // nothing from the list, and the background build waits; the next bind shows the list again.
    void pause(bool on);
    bool paused() const { return paused_; }

    // The entry shown in a row; nullopt past the end.
    std::optional<std::int64_t> indexAt(int row) const;
    // The row showing an entry; -1 when it is not shown. Waits for the positions when needed.
    int rowOf(std::int64_t index) const;
    // The same without waiting: -1 also while the row is not known yet (see positionsKnown).
    int knownRowOf(std::int64_t index) const;
    bool positionsKnown() const;
    // The column showing a field (Item, ...); -1 for none.
    int columnOf(const std::string &field) const;
    const std::vector<views::GridColumn> &columns() const { return columns_; }
    // The text of a cell as the table holds it (empty for NULL).
    std::string cellText(int row, const std::string &field) const;

    // In-line editing: cells are editable while set; a stored value goes through edit (the entry
    // rules), and a refused one leaves the cell as it was.
    bool editable = false;
    std::function<bool(std::int64_t index, const std::string &field, const std::string &value)> edit;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    static constexpr int kPageRows = 128;

signals:
    // Every row's position is known now (rowOf answers without waiting).
    void positionsReady();

private:
    const views::GroupedRow *row(int r) const;
    void clearPages();
    // More positions are known: the pages that showed empty for want of them are filled in.
    void positionsArrived();
    void forgetDatabase();
    QVariant groupData(const views::GroupedRow &g, int column, int role) const;

    std::vector<views::GridColumn> columns_;
    std::unique_ptr<views::RecordSource> source_;
    std::vector<std::string> grouping_;
    std::unique_ptr<views::GroupedRows> grouped_;
    int groupTextColumn_ = 0;
    int rows_ = 0;
    int generation_ = 0; // counts binds: a late notice of an earlier source is dropped
    int maxPages_ = 16;
    listdb::Database *db_ = nullptr; // the database bound to, followed for its disconnect
    listdb::Database::HookId disconnectHook_ = 0;
    bool readyAnnounced_ = false;
    bool paused_ = false;
    std::optional<views::RecordSource::Hold> pauseHold_;
    // Pages painted empty because their positions were not known yet.
    mutable std::set<std::int64_t> waiting_;
    // Pages of rows by page number, with the least recently used at the back of lru_.
    mutable std::unordered_map<std::int64_t, std::vector<views::GroupedRow>> pages_;
    mutable std::list<std::int64_t> lru_;
};

} // namespace orv::ui
