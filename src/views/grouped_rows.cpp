// Grouped rows as a tree of the expanded groups. Each node keeps the first shown position of each of
// its children, so a position is found by a binary search per level and a toggle recounts only the
// nodes above it.
#include "views/grouped_rows.h"

#include "listdb/filtered_entries.h"
#include "listdb/schema.h"
#include "listdb/sql.h"

#include <algorithm>
#include <stdexcept>

namespace orv::views {

struct GroupedRows::Node {
    int level = -1; // -1: the root, which has no row of its own and is always expanded
    std::optional<std::string> value;
    std::int64_t count = 0;
    bool expanded = false;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children; // the next level, read when first expanded
    bool childrenRead = false;
    std::unique_ptr<RecordSource> records; // the last level's entries, while expanded
    std::vector<std::int64_t> starts;      // each child's first position below this node's row
    std::int64_t inner = 0;                // rows shown below this node's row when expanded

    std::int64_t shown() const { return (level >= 0 ? 1 : 0) + (expanded ? inner : 0); }
};

GroupedRows::GroupedRows(listdb::ListStore &store, listdb::SqlFragment filter, RecordOrder order,
                         std::vector<std::string> groupFields, std::vector<std::string> columns)
    : store_(store), filter_(std::move(filter)), order_(std::move(order)), columns_(std::move(columns)),
      root_(std::make_unique<Node>()) {
    if (groupFields.empty())
        throw std::invalid_argument("No grouping field");
    for (const auto &name : groupFields) {
        auto f = listdb::findEntryField(name);
        if (!f)
            throw std::invalid_argument("Unknown field " + name);
        fields_.push_back(f->name);
    }
    root_->expanded = true;
    readChildren(*root_);
}

GroupedRows::~GroupedRows() = default;

listdb::SqlFragment GroupedRows::conditions(const Node &node) const {
    std::vector<const Node *> path;
    for (const Node *n = &node; n && n->level >= 0; n = n->parent)
        path.push_back(n);
    listdb::SqlFragment out = filter_;
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        out = store_.both(out, store_.fieldIs(fields_[static_cast<size_t>((*it)->level)], (*it)->value));
    return out;
}

void GroupedRows::readChildren(Node &node) {
    node.children.clear();
    const std::string &field = fields_[static_cast<size_t>(node.level + 1)];
    for (auto &[value, count] : store_.valueCounts(conditions(node), field)) {
        auto child = std::make_unique<Node>();
        child->level = node.level + 1;
        child->value = std::move(value);
        child->count = count;
        child->parent = &node;
        node.children.push_back(std::move(child));
    }
    node.childrenRead = true;
    recount(node);
}

void GroupedRows::recount(Node &node) {
    node.starts.clear();
    if (node.records || node.children.empty()) {
        node.inner = node.records ? node.count : 0;
        return;
    }
    std::int64_t at = 0;
    for (const auto &child : node.children) {
        node.starts.push_back(at);
        at += child->shown();
    }
    node.inner = at;
}

std::int64_t GroupedRows::size() const {
    return root_->inner;
}

GroupedRows::Node *GroupedRows::locate(std::int64_t position, std::int64_t &offset,
                                       std::vector<Node *> *path) {
    if (position < 0 || position >= size())
        return nullptr;
    Node *node = root_.get();
    std::int64_t p = position; // below node's own row
    for (;;) {
        if (path)
            path->push_back(node);
        if (node->records) {
            offset = p;
            return node;
        }
        auto it = std::upper_bound(node->starts.begin(), node->starts.end(), p);
        const size_t i = static_cast<size_t>(it - node->starts.begin()) - 1;
        Node *child = node->children[i].get();
        p -= node->starts[i];
        if (p == 0) {
            if (path)
                path->push_back(child);
            offset = -1;
            return child;
        }
        p -= 1;
        node = child;
    }
}

std::vector<GroupedRow> GroupedRows::window(std::int64_t first, int count) {
    std::vector<GroupedRow> out;
    const std::int64_t last = std::min<std::int64_t>(size(), first + std::max(count, 0));
    for (std::int64_t p = std::max<std::int64_t>(first, 0); p < last;) {
        std::int64_t offset = -1;
        Node *node = locate(p, offset, nullptr);
        if (offset < 0) {
            GroupedRow row;
            row.isGroup = true;
            row.level = node->level;
            row.field = fields_[static_cast<size_t>(node->level)];
            row.value = node->value;
            row.count = node->count;
            row.expanded = node->expanded;
            out.push_back(std::move(row));
            ++p;
            continue;
        }
        // A run of entries of one group in one read; one deleted since leaves the run short.
        const int take = static_cast<int>(std::min<std::int64_t>(last - p, node->count - offset));
        for (auto &record : node->records->window(offset, take)) {
            GroupedRow row;
            row.level = node->level + 1;
            row.record = std::move(record);
            out.push_back(std::move(row));
        }
        p += take;
    }
    return out;
}

bool GroupedRows::toggle(std::int64_t position) {
    std::int64_t offset = -1;
    std::vector<Node *> path;
    Node *node = locate(position, offset, &path);
    if (!node || offset >= 0)
        return false;
    const bool lastLevel = node->level + 1 == static_cast<int>(fields_.size());
    if (node->expanded) {
        node->expanded = false;
        node->records.reset(); // read again when expanded again
    } else {
        node->expanded = true;
        if (lastLevel)
            node->records =
                std::make_unique<RecordSource>(store_, conditions(*node), order_, columns_, node->count);
        else if (!node->childrenRead)
            readChildren(*node);
    }
    recount(*node);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (*it != node)
            recount(**it);
    return true;
}

} // namespace orv::views
