// The filter language over the entries table (group filters, "SearchHit = TRUE", the special searches,
// the stored view mode), parsed and compiled to an SQL WHERE fragment whose values are bound parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orv::listdb {

// What a column of the entries table holds; decides which literals it may be compared with.
enum class FieldKind { Integer, Text, Boolean, Date, DateTime };

struct EntryField {
    const char *name; // spelling of the column
    FieldKind kind;
};

// Every column of the entries table in table order; the only names a filter may use.
const std::vector<EntryField> &entryFields();
// The column of that name, letter case ignored.
std::optional<EntryField> findEntryField(std::string_view name);

// A value bound to a "?" of a compiled fragment.
using SqlParam = std::variant<std::int64_t, double, std::string>;

struct SqlFragment {
    std::string sql; // empty: no filter, every entry passes
    std::vector<SqlParam> params;
    bool empty() const { return sql.empty(); }
};

// A refused expression: what is wrong and where (0-based byte offset into the expression).
class FilterError : public std::runtime_error {
public:
    FilterError(const std::string &what, std::size_t position)
        : std::runtime_error(what + " (at position " + std::to_string(position + 1) + ")"),
          position_(position) {}
    std::size_t position() const { return position_; }

private:
    std::size_t position_;
};

// The SQL a filter is compiled to: SQLite's ("?" parameters, NOCASE) or PostgreSQL's ("$1", "$2"
// parameters, texts folded by orv_fold, typed values).
enum class SqlDialect { SQLite, PostgreSQL };

// Compiles an expression such as (Category = 'gold') OR (Category = 'silver'). A blank expression
// gives an empty fragment. Text compares ignoring letter case (ASCII letters only); an empty column
// compares as the empty value of its kind ('' for text, 0, FALSE), a missing date matches no
// comparison. Throws FilterError.
SqlFragment compileFilter(std::string_view expression, SqlDialect dialect = SqlDialect::SQLite);

// A text value written as a literal of the language: in single quotes, a quote inside doubled, so
// that a group name like o'brien stays one literal.
std::string filterTextLiteral(std::string_view text);

// A LIKE pattern matching values that contain the text, its pattern characters taken as they are
// (escaped with a backslash: LIKE ... ESCAPE '\\').
std::string likeContaining(std::string_view text);

} // namespace orv::listdb
