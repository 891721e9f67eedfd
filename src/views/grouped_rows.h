// The grid's rows grouped by one or more fields: a group row per value (its entry count from SQL),
// and under an expanded group its subgroups or, at the last level, its entries in the grid's order
// through a record source of their own. Only what is expanded is read.
#pragma once

#include "listdb/filter_expression.h"
#include "views/record_source.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::views {

struct GroupedRow {
    bool isGroup = false;
    int level = 0;                    // 0 for the first grouping field
    std::string field;                // a group row's field
    std::optional<std::string> value; // a group row's value; nullopt for entries without one
    std::int64_t count = 0;           // a group row's entries
    bool expanded = false;            // a group row's state
    RecordRow record;                 // an entry row
};

class GroupedRows {
public:
    // groupFields in grouping order, at least one; throws std::invalid_argument for an unknown field.
    GroupedRows(listdb::ListStore &store, listdb::SqlFragment filter, RecordOrder order,
                std::vector<std::string> groupFields, std::vector<std::string> columns);
    ~GroupedRows();

    // Rows shown: every group row of the first level, and what the expanded groups hold.
    std::int64_t size() const;
    std::vector<GroupedRow> window(std::int64_t first, int count);
    // Expands a collapsed group row or collapses an expanded one; false for an entry row.
    bool toggle(std::int64_t position);

private:
    struct Node;
    Node *locate(std::int64_t position, std::int64_t &offset, std::vector<Node *> *path);
    void readChildren(Node &node);
    listdb::SqlFragment conditions(const Node &node) const;
    static void recount(Node &node);

    listdb::ListStore &store_;
    listdb::SqlFragment filter_;
    RecordOrder order_;
    std::vector<std::string> fields_;
    std::vector<std::string> columns_;
    std::unique_ptr<Node> root_;
};

} // namespace orv::views
