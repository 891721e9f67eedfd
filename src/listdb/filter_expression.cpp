// Tokenizer and recursive-descent parser of the filter language. Only whitelisted column names and
// fixed operator texts are ever written into the SQL; every literal becomes a bound parameter.
#include "listdb/filter_expression.h"

#include "core/text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace orv::listdb {

namespace {

// Compare covers =, <>, <, >, <= and >=. End is returned at the end of the input and again on
// every later call.
enum class Tok { End, Ident, Text, Number, LParen, RParen, Compare };

struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier, unquoted text, number as written, or the operator
    // Offset of the token's first character in the expression, reported in errors.
    std::size_t pos = 0;
};

// Produces one token per next() call. It only views the text, so the text must outlive the lexer.
class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    Token next() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size())
            return t;
        const char c = s_[i_];
        // Identifiers are letters, digits and '_', and cannot start with a digit. Keywords are
        // plain identifiers that the parser tells apart.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t b = i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
                ++i_;
            t.kind = Tok::Ident;
            t.text = s_.substr(b, i_ - b);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            std::size_t b = i_;
            if (c == '-')
                ++i_;
            // A number is an optional '-' followed by digits with at most one '.'. So '-.5' and
            // '3.' are accepted, while '-' or '.' alone has no digit and is refused.
            bool digits = false, dot = false;
            while (i_ < s_.size()) {
                char d = s_[i_];
                if (std::isdigit(static_cast<unsigned char>(d)))
                    digits = true;
                else if (d == '.' && !dot)
                    dot = true;
                else
                    break;
                ++i_;
            }
            if (!digits)
                throw FilterError("Malformed number", b);
            // A letter right after the digits is refused rather than split off, so '12abc' and
            // '1e5' are errors.
            if (i_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
                throw FilterError("Malformed number", b);
            t.kind = Tok::Number;
            t.text = s_.substr(b, i_ - b);
        } else if (c == '\'' || c == '"') {
            // The text may use single or double quotes. It ends at the same quote it began with,
            // and the token's text keeps neither quote.
            ++i_;
            for (;;) {
                if (i_ >= s_.size())
                    throw FilterError("Unterminated text", t.pos);
                if (s_[i_] == c) {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == c) { // doubled quote stands for itself
                        t.text += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                t.text += s_[i_++];
            }
            t.kind = Tok::Text;
        } else if (c == '(' || c == ')') {
            t.kind = c == '(' ? Tok::LParen : Tok::RParen;
            t.text = c;
            ++i_;
        } else if (c == '=' || c == '<' || c == '>') {
            t.kind = Tok::Compare;
            t.text = c;
            ++i_;
            // The two-character operators are '<>', '<=' and '>='. '=<' lexes as '=' then '<', and
            // the parser then rejects '<' as the value.
            if (i_ < s_.size() &&
                ((c == '<' && (s_[i_] == '>' || s_[i_] == '=')) || (c == '>' && s_[i_] == '=')))
                t.text += s_[i_++];
        } else {
            throw FilterError(std::string("Unexpected character '") + c + "'", i_);
        }
        return t;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// Case-insensitive comparison of the empty text with a literal, as SQLite's NOCASE does (ASCII only).
int compareEmptyText(const std::string &literal) {
    // The empty text orders before any non-empty text, so only an empty literal compares equal.
    // The result is the comparison of an empty column value with the literal.
    return literal.empty() ? 0 : -1;
}

int compareNumbers(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Whether a comparison result cmp (negative, zero or positive) satisfies op. Any op not matched
// above is taken as '>='.
bool holds(const std::string &op, int cmp) {
    if (op == "=")
        return cmp == 0;
    if (op == "<>")
        return cmp != 0;
    if (op == "<")
        return cmp < 0;
    if (op == ">")
        return cmp > 0;
    if (op == "<=")
        return cmp <= 0;
    return cmp >= 0; // ">="
}

bool digitsAt(std::string_view s, std::size_t at, std::size_t n) {
    if (at + n > s.size())
        return false;
    for (std::size_t i = at; i < at + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Callers have already checked that these characters are digits, so atoi never sees a sign or
// stray text.
int num(std::string_view s, std::size_t at, std::size_t n) {
    return std::atoi(std::string(s.substr(at, n)).c_str());
}

// "YYYY-MM-DD" with an optional time "HH:MM" or "HH:MM:SS" after a blank or "T"; the normalised
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", or nothing when it is not a real date and time.
std::optional<std::string> normaliseDateTime(std::string_view s, bool &hasTime) {
    if (!digitsAt(s, 0, 4) || s.size() < 10 || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' ||
        !digitsAt(s, 8, 2))
        return std::nullopt;
    int y = num(s, 0, 4), m = num(s, 5, 2), d = num(s, 8, 2);
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked first, so kDays is indexed only with months 1 to 12. February allows 29
    // here, and the next test drops it outside leap years: 2024 and 2000 pass, 1900 fails.
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
        return std::nullopt;
    if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return std::nullopt;
    std::string out(s.substr(0, 10));
    hasTime = false;
    if (s.size() == 10)
        return out;
    // After the date, only a blank or 'T' followed by 'HH:MM' may come. Total lengths other than
    // 16 and 19 are refused.
    if ((s[10] != ' ' && s[10] != 'T') || !digitsAt(s, 11, 2) || s.size() < 16 || s[13] != ':' ||
        !digitsAt(s, 14, 2))
        return std::nullopt;
    int hh = num(s, 11, 2), mm = num(s, 14, 2), ss = 0;
    if (s.size() == 19 && s[16] == ':' && digitsAt(s, 17, 2))
        ss = num(s, 17, 2);
    else if (s.size() != 16)
        return std::nullopt;
    if (hh > 23 || mm > 59 || ss > 59)
        return std::nullopt;
    char buf[40];
    // Seconds default to 0, so '2024-05-31T14:30' becomes '2024-05-31 14:30:00'.
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", hh, mm, ss);
    hasTime = true;
    return out + buf;
}

// Limits inside SQLite's own (its parser stack, about 100 levels in all, and an expression tree at
// most 1000 deep): an expression the parser accepts is one SQLite takes. A NOT counts two levels,
// as it is compiled into two parentheses.
constexpr int kMaxDepth = 50;
constexpr int kMaxTerms = 500; // comparisons and TRUE/FALSE terms

// Recursive descent where OR binds loosest, then AND, then NOT, then a parenthesised group or a
// single comparison. Each level returns its SQL text and appends literals to params_ in the order
// they appear, which is the order of the placeholders.
class Parser {
public:
    Parser(std::string_view s, SqlDialect dialect) : lex_(s), pg_(dialect == SqlDialect::PostgreSQL) {
        advance();
    }

    SqlFragment run() {
        SqlFragment f;
        // An empty or blank expression gives an empty fragment with no parameters.
        if (cur_.kind == Tok::End)
            return f;
        f.sql = orExpr(0);
        // Text left over after a complete expression, as in City = 'a' 'b', is an error at its
        // position.
        if (cur_.kind != Tok::End)
            throw FilterError("Unexpected '" + cur_.text + "'", cur_.pos);
        f.params = std::move(params_);
        return f;
    }

private:
    void advance() { cur_ = lex_.next(); }

    bool keyword(const char *word) const {
        return cur_.kind == Tok::Ident && core::sameText(cur_.text, word);
    }

    std::string orExpr(int depth) {
        std::string sql = andExpr(depth);
        while (keyword("OR")) {
            advance();
            sql += " OR " + andExpr(depth);
        }
        return sql;
    }

    std::string andExpr(int depth) {
        std::string sql = notExpr(depth);
        while (keyword("AND")) {
            advance();
            sql += " AND " + notExpr(depth);
        }
        return sql;
    }

    std::string notExpr(int depth) {
        // Depth grows by one per parenthesis and by two per NOT, and it is checked before a NOT or
        // primary is read. For example, NOT (NOT Bounces = 1) reaches depth 5.
        if (depth > kMaxDepth)
            throw FilterError("Expression nested too deeply (at most " + std::to_string(kMaxDepth) +
                                  " levels of parentheses, a NOT counting two)",
                              cur_.pos);
        // For SQLite, NOT Bounces = 1 compiles to ((\"Bounces\" = ?) IS NOT 1).
        if (keyword("NOT")) {
            advance();
            // An unknown (NULL) operand counts as false, so its negation is true.
            return "((" + notExpr(depth + 2) + (pg_ ? ") IS NOT TRUE)" : ") IS NOT 1)");
        }
        return primary(depth);
    }

    std::string primary(int depth) {
        // Every primary that is not a parenthesis counts toward kMaxTerms, and the count is raised
        // before the term is parsed.
        if (cur_.kind != Tok::LParen && ++terms_ > kMaxTerms)
            throw FilterError("Expression too long (at most " + std::to_string(kMaxTerms) + " comparisons)",
                              cur_.pos);
        if (cur_.kind == Tok::LParen) {
            advance();
            // A parenthesised group starts again at OR, one level deeper.
            std::string inner = orExpr(depth + 1);
            if (cur_.kind != Tok::RParen)
                throw FilterError(cur_.kind == Tok::End ? "Missing ')'"
                                                        : "Expected ')' before '" + cur_.text + "'",
                                  cur_.pos);
            advance();
            return "(" + inner + ")";
        }
        return comparison();
    }

    std::string comparison() {
        // A comparison must start with a field name. Keywords are refused here, so none of them
        // can be used as a field name.
        if (cur_.kind != Tok::Ident || keyword("AND") || keyword("OR") || keyword("NOT") || keyword("TRUE") ||
            keyword("FALSE")) {
            if (cur_.kind == Tok::End)
                throw FilterError("Incomplete expression", cur_.pos);
            throw FilterError("Expected a field name instead of '" + cur_.text + "'", cur_.pos);
        }
        // Only names in entryFields() are accepted, and compile writes the matched entry's own
        // spelling into the SQL, not the user's.
        auto field = findEntryField(cur_.text);
        if (!field)
            throw FilterError("Unknown field '" + cur_.text + "'", cur_.pos);
        advance();
        if (cur_.kind != Tok::Compare)
            throw FilterError(cur_.kind == Tok::End ? "Missing comparison after " + std::string(field->name)
                                                    : "Expected a comparison instead of '" + cur_.text + "'",
                              cur_.pos);
        const std::string op = cur_.text;
        const std::size_t opPos = cur_.pos;
        advance();
        // The literal is taken whatever its kind; compile decides whether that kind suits the
        // field.
        Token lit = cur_;
        if (lit.kind == Tok::End)
            throw FilterError("Missing value after " + op, lit.pos);
        advance();
        return compile(*field, op, opPos, lit);
    }

    // Builds "column op ?" and its parameter. Where the empty value of the column's kind satisfies
    // the comparison, a NULL column matches too.
    std::string compile(const EntryField &f, const std::string &op, std::size_t opPos, const Token &lit) {
        const std::string column = std::string("\"") + f.name + "\"";
        // emptyMatches compares the kind's empty value (empty text, 0 or FALSE) with the literal.
        // Bounces < 3 holds for 0, so it becomes (\"Bounces\" IS NULL OR \"Bounces\" < ?), while
        // Bounces > 0 does not.
        bool emptyMatches = false;
        std::string collate;
        std::string cast; // PostgreSQL: the parameter's type
        switch (f.kind) {
        case FieldKind::Text:
            // A number token is accepted here and bound as text, as written. City <> 'Paris' lets
            // NULL cities match; City > 'a' does not.
            if (lit.kind != Tok::Text && lit.kind != Tok::Number)
                throw FilterError(std::string(f.name) + " must be compared with text", lit.pos);
            params_.emplace_back(lit.text);
            emptyMatches = holds(op, compareEmptyText(lit.text));
            collate = " COLLATE NOCASE";
            // PostgreSQL text comparisons return here, with their own NULL test and no cast.
            if (pg_) {
                // Both sides folded (ASCII letters only) and ordered byte by byte, as NOCASE does; the
                // indexes on folded columns are under the same collation.
                std::string sql =
                    "orv_fold(" + column + ") COLLATE \"C\" " + op + " orv_fold(" + placeholder() + ")";
                return emptyMatches ? "(" + column + " IS NULL OR " + sql + ")" : sql;
            }
            break;
        case FieldKind::Integer: {
            if (lit.kind != Tok::Number)
                throw FilterError(std::string(f.name) + " must be compared with a number", lit.pos);
            double value = 0;
            // Without a '.', the literal is bound as a 64-bit integer and an overflow is refused.
            // With a '.', it is bound as a double.
            if (lit.text.find('.') == std::string::npos) {
                errno = 0;
                std::int64_t v = std::strtoll(lit.text.c_str(), nullptr, 10);
                if (errno == ERANGE)
                    throw FilterError("Number out of range", lit.pos);
                params_.emplace_back(v);
                value = static_cast<double>(v);
                cast = "::bigint";
            } else {
                value = std::strtod(lit.text.c_str(), nullptr);
                params_.emplace_back(value);
                cast = "::double precision";
            }
            emptyMatches = holds(op, compareNumbers(0, value));
            break;
        }
        case FieldKind::Boolean: {
            if (!(lit.kind == Tok::Ident &&
                  (core::sameText(lit.text, "TRUE") || core::sameText(lit.text, "FALSE"))))
                throw FilterError(std::string(f.name) + " must be compared with TRUE or FALSE", lit.pos);
            // Only equality tests are allowed. SendRights = FALSE also matches a NULL SendRights;
            // SendRights = TRUE does not.
            if (op != "=" && op != "<>")
                throw FilterError(std::string(f.name) + " can only be compared with = or <>", opPos);
            const std::int64_t v = core::sameText(lit.text, "TRUE") ? 1 : 0;
            params_.emplace_back(v);
            emptyMatches = holds(op, compareNumbers(0, static_cast<double>(v)));
            cast = "::integer::boolean";
            break;
        }
        case FieldKind::Date:
        case FieldKind::DateTime: {
            bool hasTime = false;
            std::optional<std::string> v;
            if (lit.kind == Tok::Text)
                v = normaliseDateTime(lit.text, hasTime);
            if (!v)
                throw FilterError(std::string(f.name) +
                                      " must be compared with a date such as '2024-05-31' or "
                                      "'2024-05-31 14:30:00'",
                                  lit.pos);
            // A bare date compared with a date-time field means midnight, and a midnight time
            // compared with a date field is cut back to the date. So InsertDate = '2024-05-31'
            // compares with '2024-05-31 00:00:00'.
            if (f.kind == FieldKind::DateTime && !hasTime)
                *v += " 00:00:00"; // a bare date means its midnight
            else if (f.kind == FieldKind::Date && hasTime && v->compare(10, 9, " 00:00:00") == 0)
                v->resize(10);
            params_.emplace_back(*v);
            cast = f.kind == FieldKind::Date ? "::date" : "::timestamp";
            break; // a missing date matches no comparison
        }
        }
        // SQLite gets '?' and, for text, the NOCASE collation. PostgreSQL gets the numbered
        // placeholder and the cast that types the parameter.
        std::string sql =
            pg_ ? column + " " + op + " " + placeholder() + cast : column + " " + op + " ?" + collate;
        if (emptyMatches)
            sql = "(" + column + " IS NULL OR " + sql + ")";
        return sql;
    }

    // The parameter just added: "?" for SQLite, its number for PostgreSQL.
    std::string placeholder() const { return pg_ ? "$" + std::to_string(params_.size()) : "?"; }

    Lexer lex_;
    bool pg_;
    Token cur_;
    // Parameter values in placeholder order; run() moves them out.
    std::vector<SqlParam> params_;
    // Terms counted so far across the whole expression, checked against kMaxTerms.
    int terms_ = 0;
};

} // namespace

const std::vector<EntryField> &entryFields() {
    // Built on the first call. These are the only names the parser accepts, each with the kind
    // that decides how it is compared.
    static const std::vector<EntryField> fields = {
        {"Index", FieldKind::Integer},     {"Item", FieldKind::Text},
        {"Category", FieldKind::Text},     {"Bounces", FieldKind::Integer},
        {"Comments", FieldKind::Text},     {"Name", FieldKind::Text},
        {"Salutation", FieldKind::Text},   {"SendRights", FieldKind::Boolean},
        {"Surname", FieldKind::Text},      {"Company", FieldKind::Text},
        {"Address", FieldKind::Text},      {"City", FieldKind::Text},
        {"State", FieldKind::Text},        {"ZIP", FieldKind::Text},
        {"Country", FieldKind::Text},      {"LastBounce", FieldKind::Date},
        {"Status", FieldKind::Integer},    {"NewUser", FieldKind::Boolean},
        {"SearchHit", FieldKind::Boolean}, {"Tagged", FieldKind::Boolean},
        {"PlainText", FieldKind::Boolean}, {"InsertDate", FieldKind::DateTime},
        {"ExtraInt", FieldKind::Integer},  {"ExtraBool", FieldKind::Boolean},
    };
    return fields;
}

// Returns a copy of the first entry whose name matches under core::sameText, or nothing when no
// entry matches.
std::optional<EntryField> findEntryField(std::string_view name) {
    for (const auto &f : entryFields())
        if (core::sameText(f.name, name))
            return f;
    return std::nullopt;
}

SqlFragment compileFilter(std::string_view expression, SqlDialect dialect) {
    return Parser(expression, dialect).run();
}

std::string filterTextLiteral(std::string_view text) {
    // Doubles each single quote, which is the lexer's own escape. So O'Brien becomes 'O''Brien'
    // and reads back as the same text.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

std::string likeContaining(std::string_view text) {
    // Puts a backslash before %, _ and backslash itself, then wraps the text in %, so 50% becomes
    // %50\%%. The pattern relies on backslash being the LIKE escape character.
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

} // namespace orv::listdb
