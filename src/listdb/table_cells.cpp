// Kinds of the list tables' columns and the canonical text of a row.
#include "listdb/table_cells.h"

#include <algorithm>
#include <array>

namespace orv::listdb {

namespace {
// Exact, case-sensitive comparison with each name.
bool among(const std::string &column, std::initializer_list<const char *> names) {
    return std::any_of(names.begin(), names.end(), [&](const char *n) { return column == n; });
}

// A byte column becomes two lowercase hex digits per byte, high nibble first, so byte 163 gives
// "a3". Other text escapes backslash, tab, newline and carriage return, so each row stays one
// tab-separated line. An escaped backslash doubles, so "\N" cannot arise from real text.
std::string escaped(const std::string &text, CellKind kind) {
    static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (kind == CellKind::Bytes) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
} // namespace

// The column name decides the kind whatever the table is, except SendTable, which is Bytes only in
// the schedule table. The first list that holds the name wins.
CellKind cellKind(TableId t, const std::string &column) {
    if (among(column,
              {"Index", "Bounces", "Status", "ExtraInt", "Subscribes", "Unsubscribes", "Total", "Count",
               "RecipientCount", "Frequency", "SendCount", "RecipientTotal", "RecipientSent", "SendType"}))
        return CellKind::Integer;
    if (among(column, {"SendRights", "NewUser", "SearchHit", "Tagged", "PlainText", "ExtraBool", "IsHTML",
                       "CustomHTML", "HTML", "Customized"}))
        return CellKind::Boolean;
    if (among(column, {"LastBounce", "Date"}))
        return CellKind::Date;
    if (among(column, {"InsertDate", "StartDate", "NextSend"}))
        return CellKind::DateTime;
    if (t == TableId::Schedule && column == "SendTable")
        return CellKind::Bytes;
    return CellKind::Text;
}

const char *tableOrderColumn(TableId t) {
    // The statistics table is ordered by Date, every other table by Index.
    return t == TableId::Stats ? "Date" : "Index";
}

// A NULL cell stays NULL. For a Boolean, "-5" becomes "1", while "0", "-0" or "--" become "0".
// Empty or non-numeric text stays as it is. An empty date becomes NULL, and a ten-character
// date-time gets a midnight time appended.
TableCell canonicalCell(CellKind kind, TableCell value) {
    if (!value)
        return value;
    switch (kind) {
    case CellKind::Boolean:
        // Any number but 0 is true, as the program reads it; text that is no number stays as it is.
        if (!value->empty() && value->find_first_not_of("-0123456789") == std::string::npos)
            return std::string(value->find_first_not_of("-0") == std::string::npos ? "0" : "1");
        return value;
    case CellKind::Date:
    case CellKind::DateTime:
        if (value->empty())
            return std::nullopt;
        if (kind == CellKind::DateTime && value->size() == 10)
            *value += " 00:00:00";
        return value;
    default:
        return value;
    }
}

// The line starts with the table's schema text, then a tab before each cell, with NULL written as
// \N. Cells beyond the table's columns are dropped.
std::string canonicalLine(TableId t, const TableRow &row) {
    const TableDef &def = tableDef(t);
    std::string line = def.schema;
    for (size_t i = 0; i < row.size() && i < def.columns.size(); ++i) {
        line += '\t';
        line += row[i] ? escaped(*row[i], cellKind(t, def.columns[i].name)) : std::string("\\N");
    }
    line += '\n';
    return line;
}

} // namespace orv::listdb
