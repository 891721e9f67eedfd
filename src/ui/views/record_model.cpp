// The grid's model over the record source: a page of rows is read when a row of it is first painted.
#include "ui/views/record_model.h"

#include "listdb/filter_expression.h"

#include <QFont>
#include <algorithm>

namespace orv::ui {

namespace {
bool isBoolean(const std::string &field) {
    auto f = listdb::findEntryField(field);
    return f && f->kind == listdb::FieldKind::Boolean;
}
bool isInteger(const std::string &field) {
    auto f = listdb::findEntryField(field);
    return f && f->kind == listdb::FieldKind::Integer;
}
} // namespace

RecordModel::RecordModel(QObject *parent) : QAbstractTableModel(parent), columns_(views::defaultColumns()) {}

RecordModel::~RecordModel() {
    // forgetDatabase runs after the source is gone, so the disconnect hook is dropped only once no
    // worker can still be reading.
    source_.reset(); // its worker stops before the model goes
    forgetDatabase();
}

void RecordModel::forgetDatabase() {
    // The hook is removed only while the database is not ending; either way db_ is cleared, so the
    // next bind registers a new hook.
    if (db_ && !db_->ending())
        db_->removeHook(disconnectHook_);
    db_ = nullptr;
}

void RecordModel::bind(listdb::Database &db, const listdb::SqlFragment &filter,
                       const views::RecordOrder &order, bool sameRows) {
    // A hook is added only when the database changes, so repeated binds to one database keep a
    // single hook.
    if (db_ != &db) {
        forgetDatabase();
        db_ = &db;
        // Before the tables close or the handle is freed (another database opened, a repair), so no
        // paint during the open's questions reads through it.
        disconnectHook_ = db.onDisconnect([this] {
            // Unbinding drops the source, the grouped rows and the cached pages; db_ survives a
            // plain reconnect, so the hook stays registered, and is cleared only when the database
            // is ending.
            unbind();
            if (db_ && db_->ending())
                db_ = nullptr;
        });
    }
    std::vector<std::string> fields;
    for (const auto &c : columns_)
        fields.push_back(c.field);
    std::optional<std::int64_t> known;
    // The old count is reused only for a reorder of a flat list that already had a source; grouped
    // lists always count again.
    if (sameRows && source_ && grouping_.empty())
        known = rows_;
    beginResetModel();
    clearPages();
    pauseHold_.reset();
    source_.reset(); // its worker stops before the next one starts
    grouped_.reset();
    // Raising the generation here makes queued notices from the source being replaced fail the
    // check in the callback below.
    ++generation_;
    readyAnnounced_ = false;
    // Grouped rows are read whole by GroupedRows and have no background worker, so the model
    // returns before any build starts.
    if (!grouping_.empty()) {
        grouped_ = std::make_unique<views::GroupedRows>(db.store(), filter, order, grouping_, fields);
        // Qt rows are int, so a larger count is clamped: 3000000000 entries show as 2147483647
        // rows.
        rows_ = static_cast<int>(std::min<std::int64_t>(grouped_->size(), INT_MAX));
        endResetModel();
        return;
    }
    source_ = views::openRecordSource(db, filter, order, fields, known);
    rows_ = static_cast<int>(std::min<std::int64_t>(source_->size(), INT_MAX));
    source_->readHead(); // the first rows paint at once
    // The hold is taken before the reset ends, so a paused grid never lets the new worker start.
    if (paused_)
        pauseHold_.emplace(source_->holdWorker());
    endResetModel();
    // The worker starts once the views know the new rows (a view may hold it back, see holdBuild).
    const int generation = generation_;
    // The worker's notice is posted to the model's thread; the generation captured now drops it if
    // another bind or unbind came first.
    source_->buildInBackground([this, generation] {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_)
                    positionsArrived();
            },
            Qt::QueuedConnection);
    });
    // A short list is known whole from its first rows: nothing to announce, nothing will arrive.
    readyAnnounced_ = source_->positionsReady();
    // Checks once straight away for pages and readiness already known, without waiting for the
    // worker's first notice.
    positionsArrived();
}

void RecordModel::positionsArrived() {
    if (!source_)
        return;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const std::int64_t page = *it;
        // A page counts as arrived once its first row's position is known; its rows are read when
        // the view paints it again.
        if (!source_->knownWindow(page * kPageRows, 1)) {
            ++it;
            continue;
        }
        it = waiting_.erase(it);
        const int first = static_cast<int>(page * kPageRows);
        // The last page may be short: with 300 rows, page 2 spans 256 to min(300, 384) - 1 = 299.
        const int last = std::min(rows_, first + kPageRows) - 1;
        if (first <= last)
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
    if (!readyAnnounced_ && source_->positionsReady()) {
        readyAnnounced_ = true;
        emit positionsReady();
    }
}

views::RecordSource::Hold RecordModel::holdBuild() {
    // With no flat source (grouped or unbound) an empty Hold is returned, which holds nothing.
    return source_ ? source_->holdWorker() : views::RecordSource::Hold();
}

void RecordModel::completeRows() {
    if (!source_)
        return;
    // Once every position is known, positionsArrived fills the waiting pages and sends
    // positionsReady if it was not sent yet.
    source_->completePositions();
    positionsArrived();
}

void RecordModel::pause(bool on) {
    // Resuming releases the hold; pausing takes one only with a source and none held, so repeated
    // pause(true) calls take one hold.
    paused_ = on;
    if (!on)
        pauseHold_.reset();
    else if (source_ && !pauseHold_)
        pauseHold_.emplace(source_->holdWorker());
}

void RecordModel::unbind() {
    beginResetModel();
    clearPages();
    pauseHold_.reset();
    source_.reset();
    grouped_.reset();
    rows_ = 0;
    ++generation_;
    endResetModel();
}

void RecordModel::clearPages() {
    // Waiting pages belong to the source they were asked of, so they are cleared with the cache.
    pages_.clear();
    lru_.clear();
    waiting_.clear();
}

const views::GroupedRow *RecordModel::groupRow(int r) const {
    const views::GroupedRow *g = grouped_ ? row(r) : nullptr;
    return g && g->isGroup ? g : nullptr;
}

bool RecordModel::toggleGroup(int r) {
    if (!groupRow(r))
        return false;
    const int before = rows_;
    // Opening or closing shifts every row below, so the cached pages no longer line up and are
    // dropped.
    grouped_->toggle(r);
    clearPages();
    const int after = static_cast<int>(std::min<std::int64_t>(grouped_->size(), INT_MAX));
    // The group's rows come or go right below it; the rows above keep their places.
    if (after > before) {
        // For a group at row 5 opened from 10 to 13 rows, rows 6 to 8 are inserted; rows_ changes
        // between begin and end as Qt requires.
        beginInsertRows(QModelIndex(), r + 1, r + after - before);
        rows_ = after;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), r + 1, r + before - after);
        rows_ = after;
        endRemoveRows();
    }
    // The group row itself repaints for its open or closed mark.
    emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    return true;
}

void RecordModel::refreshRows() {
    clearPages();
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

void RecordModel::setCacheRows(int rows) {
    // Ceiling division: 1000 rows give (1000 + 127) / 128 = 8 pages; zero or a negative count
    // still keeps one page.
    maxPages_ = std::max(1, (rows + kPageRows - 1) / kPageRows);
    // Shrinking evicts the least recently used pages at once.
    while (static_cast<int>(lru_.size()) > maxPages_) {
        pages_.erase(lru_.back());
        lru_.pop_back();
    }
}

const views::GroupedRow *RecordModel::row(int r) const {
    if (!bound() || r < 0 || r >= rows_)
        return nullptr;
    // Row 300 falls on page 300 / 128 = 2, at offset 300 - 256 = 44.
    const std::int64_t page = r / kPageRows;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        std::vector<views::GroupedRow> rows;
        if (grouped_) {
            rows = grouped_->window(page * kPageRows, kPageRows);
        } else {
            // Never waits for the worker: a page whose positions are not known yet shows empty.
            auto records = source_->knownWindow(page * kPageRows, kPageRows);
            if (!records) {
                // Nothing is cached for the page, so the next paint tries again; positionsArrived
                // repaints it when its positions come.
                waiting_.insert(page);
                return nullptr;
            }
            for (auto &record : *records) {
                rows.emplace_back();
                rows.back().record = std::move(record);
            }
        }
        // Evicting before inserting keeps the cache at maxPages_ pages at most.
        if (static_cast<int>(lru_.size()) >= maxPages_) {
            pages_.erase(lru_.back());
            lru_.pop_back();
        }
        it = pages_.emplace(page, std::move(rows)).first;
        lru_.push_front(page);
    } else if (lru_.front() != page) {
        lru_.remove(page);
        lru_.push_front(page);
    }
    const auto &rows = it->second;
    const size_t at = static_cast<size_t>(r - page * kPageRows);
    // A row deleted since the position map was built leaves the page short.
    return at < rows.size() ? &rows[at] : nullptr;
}

std::optional<std::int64_t> RecordModel::indexAt(int r) const {
    if (grouped_) {
        const views::GroupedRow *g = row(r);
        // A group row has no entry, so it gives nullopt.
        return g && !g->isGroup ? std::optional<std::int64_t>(g->record.index) : std::nullopt;
    }
    if (!source_ || r < 0 || r >= rows_)
        return std::nullopt;
    // Flat rows ask the source directly, so no page is read or cached.
    return source_->indexAt(r);
}

int RecordModel::rowOf(std::int64_t index) const {
    if (!source_)
        return -1;
    auto at = source_->positionOf(index);
    // A position at or past the clamped row count counts as not shown.
    return at && *at < rows_ ? static_cast<int>(*at) : -1;
}

int RecordModel::knownRowOf(std::int64_t index) const {
    if (!source_)
        return -1;
    auto at = source_->knownPositionOf(index);
    return at && *at < rows_ ? static_cast<int>(*at) : -1;
}

bool RecordModel::positionsKnown() const {
    return grouped_ || (source_ && source_->positionsReady());
}

int RecordModel::columnOf(const std::string &field) const {
    // A column matches by its field or by its name, the first match winning.
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].field == field || columns_[c].name == field)
            return static_cast<int>(c);
    return -1;
}

std::string RecordModel::cellText(int r, const std::string &field) const {
    const int c = columnOf(field);
    const views::GroupedRow *g = row(r);
    // NULL cells, group rows, unknown fields and rows not read yet all give an empty string.
    if (c < 0 || !g || g->isGroup || static_cast<size_t>(c) >= g->record.values.size())
        return {};
    return g->record.values[c].value_or("");
}

int RecordModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_;
}

int RecordModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordModel::data(const QModelIndex &idx, int role) const {
    if (!idx.isValid())
        return {};
    // Painting while paused reads nothing: a page not held shows empty until the grid is bound again.
    if (paused_ && !pages_.count(idx.row() / kPageRows))
        return {};
    const views::GroupedRow *g = row(idx.row());
    if (g && g->isGroup)
        return groupData(*g, idx.column(), role);
    // Integer columns are right-aligned even before their row is read.
    if (role == Qt::TextAlignmentRole && isInteger(columns_[idx.column()].field))
        return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole)
        return {};
    const views::RecordRow *rec = g ? &g->record : nullptr;
    if (!rec || static_cast<size_t>(idx.column()) >= rec->values.size())
        return {};
    const std::string &field = columns_[idx.column()].field;
    const auto &value = rec->values[idx.column()];
    if (isBoolean(field)) {
        // NULL, "0" and the empty string are false, any other value such as "1" true; shown as a
        // check mark and as True or False text.
        const bool on = value && *value != "0" && !value->empty();
        if (role == Qt::CheckStateRole)
            return on ? Qt::Checked : Qt::Unchecked;
        return on ? QStringLiteral("True") : QStringLiteral("False");
    }
    // Non-boolean cells give no check state, so no checkbox is drawn, and NULL shows empty.
    if (role == Qt::CheckStateRole || !value)
        return {};
    if (isInteger(field))
        return QVariant::fromValue<qlonglong>(std::atoll(value->c_str()));
    return QString::fromStdString(*value);
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(columns_[section].caption);
}

QVariant RecordModel::groupData(const views::GroupedRow &g, int column, int role) const {
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole || column != groupTextColumn_)
        return {};
    std::string caption = g.field;
    // The last column with the group's field gives the caption; with none the field name itself is
    // used.
    for (const auto &c : columns_)
        if (c.field == g.field)
            caption = c.caption;
    // "Group : gold (12)", indented by its level, with the open or closed mark.
    return QString(g.level * 4, ' ') + (g.expanded ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ")) +
           QString::fromStdString(caption + " : " + g.value.value_or("") + " (" + std::to_string(g.count) +
                                  ")");
}

Qt::ItemFlags RecordModel::flags(const QModelIndex &idx) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(idx);
    // Group rows are never editable.
    if (idx.isValid() && groupRow(idx.row()))
        return f;
    // Boolean columns take no text editor even while editing is on.
    if (idx.isValid() && editable && !isBoolean(columns_[idx.column()].field))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordModel::setData(const QModelIndex &idx, const QVariant &value, int role) {
    // Edits need both the editable flag and an edit callback.
    if (!idx.isValid() || role != Qt::EditRole || !editable || !edit)
        return false;
    const auto entry = indexAt(idx.row());
    if (!entry)
        return false;
    {
        // The hold is scoped to the write, so the worker is released again before the rows are
        // refreshed.
        const auto hold = holdBuild();
        // A refused edit returns before the refresh, leaving the cached page and so the old value
        // shown.
        if (!edit(*entry, columns_[idx.column()].field, value.toString().toStdString()))
            return false;
    }
    // Dropping the cache makes the next paint read the stored value back from the table.
    refreshRows();
    return true;
}

} // namespace orv::ui
