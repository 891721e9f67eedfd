// The column mapping of a multi-column import: the file's field names and example values, and the
// list fields in the order the operator arranges them (file field i goes to the list field of row i).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace orv::core {
class Operator;
}

namespace orv::views {

class ImportColumnMapping {
public:
    // The list fields, in the order the mapping starts with.
    static const std::array<std::string, 11> kFieldCaptions;
    static inline const std::string kIgnoreField = "(ignore field)";
    static constexpr int kMaxFields = 21;

    // Before any file is mapped the rows are the list fields in their first order, so an import
    // without a visit to the settings takes field 1 as the address, field 2 as the group and so on.
    ImportColumnMapping() { buildRows(0); }

    std::string delimiter = ",";
    bool headerRow = false; // "File has a row of column headings"

    // Builds the lists from the file's lines: ticks headerRow when the first line names an e-mail
    // column (never unticks it), then field names, examples (at most 21) and the rows.
    void build(const std::vector<std::string> &fileLines);
    // No file chosen yet: the message, and the lists for 11 fields.
    void buildWithoutFile(core::Operator &op);
    // The file could not be read: the lists for 6 fields.
    void buildForUnreadableFile();
    // Whether the first line of the file is a heading row (a file of one line has none).
    static bool looksLikeHeading(const std::vector<std::string> &fileLines);

    const std::vector<std::string> &fileFields() const { return fileFields_; } // "Field in your file:"
    const std::vector<std::string> &examples() const { return examples_; }     // "Example:"
    const std::vector<std::string> &rows() const { return rows_; }             // "Enter into database field:"
    int fieldCount() const { return fieldCount_; }

    // A row as drawn: greyed rows (no file field) get " (no field)" unless they are ignored anyway.
    std::string rowText(int row) const;
    bool rowGreyed(int row) const { return row >= fieldCount_; }

    // "Move Up" / "Move Down" of the selected row (-1: none selected); returns the row selected after.
    int moveUp(int row, core::Operator &op);
    int moveDown(int row, core::Operator &op);

    // Replaces the rows (a mapping given on the command line); fieldCount follows the rows.
    void setRows(std::vector<std::string> rows);

    // The row that holds the caption, -1 when none does.
    int rowOf(const std::string &caption) const;
    // "E-mail" sits within the rows that have a file field.
    bool emailMapped() const;
    // Close: refuses with the message while "E-mail" is not mapped.
    bool canClose(core::Operator &op) const;

    // The example shown beside the delimiter: "(john@example.com,My_Category)".
    std::string exampleLabel() const;

private:
    void buildRows(int fields);
    std::vector<std::string> split(const std::string &line) const;

    std::vector<std::string> fileFields_, examples_, rows_;
    int fieldCount_ = 0;
};

// The delimited-line splitter of the import (quotes stripped, empty fields kept; a quoted field may
// hold the delimiter).
std::vector<std::string> splitImportLine(const std::string &line, const std::string &delimiter);

} // namespace orv::views
