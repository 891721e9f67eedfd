// The column mapping model behind the importation settings dialog.
#include "views/import_mapping.h"

#include "core/operator.h"
#include "core/text.h"

#include <algorithm>

namespace orv::views {

using core::BoxKind;
using core::Buttons;

// The eleven list-field captions, which buildRows copies as the first rows of every mapping,
// whatever the file's field count.
const std::array<std::string, 11> ImportColumnMapping::kFieldCaptions = {
    "E-mail",  "Group", "Full Name", "First Name", "Surname", "Company",
    "Address", "City",  "State",     "ZIP",        "Country"};

// An empty delimiter falls back to a comma, so a cleared delimiter box still splits lines.
std::vector<std::string> splitImportLine(const std::string &line, const std::string &delimiter) {
    return core::SplitDelimitedLine(line, delimiter.empty() ? "," : delimiter, true, true);
}

std::vector<std::string> ImportColumnMapping::split(const std::string &line) const {
    return splitImportLine(line, delimiter);
}

// The comma prefix lets a first-column heading match too, but a comma must still follow it:
// "Email,Name" becomes ",EMAIL,NAME" and matches, while "Name,Email" does not.
bool ImportColumnMapping::looksLikeHeading(const std::vector<std::string> &fileLines) {
    if (fileLines.size() <= 1)
        return false;
    std::string first = core::upperAscii("," + fileLines[0]);
    return first.find(",EMAIL,") != std::string::npos || first.find(",E-MAIL,") != std::string::npos;
}

void ImportColumnMapping::build(const std::vector<std::string> &fileLines) {
    if (looksLikeHeading(fileLines))
        headerRow = true;
    fileFields_.clear();
    examples_.clear();
    // headerRow may also have been ticked by the operator, so a one-line file can still be read as
    // a heading with no data line.
    if (headerRow) {
        if (!fileLines.empty())
            fileFields_ = split(fileLines[0]);
        if (fileLines.size() > 1)
            examples_ = split(fileLines[1]);
        if (examples_.size() > static_cast<size_t>(kMaxFields))
            examples_.resize(kMaxFields);
        // Without a data line the heading gives the number of fields.
        buildRows(static_cast<int>(
            std::min<size_t>(examples_.empty() ? fileFields_.size() : examples_.size(), kMaxFields)));
        return;
    }
    // Without a heading, the first line is the example and its fields get the generated names
    // "Field 1", "Field 2" and so on.
    if (!fileLines.empty())
        examples_ = split(fileLines[0]);
    if (examples_.size() > static_cast<size_t>(kMaxFields))
        examples_.resize(kMaxFields);
    for (size_t i = 0; i < examples_.size(); ++i)
        fileFields_.push_back("Field " + std::to_string(i + 1));
    buildRows(static_cast<int>(examples_.size()));
}

void ImportColumnMapping::buildWithoutFile(core::Operator &op) {
    op.messageBox(BoxKind::Information, Buttons::Ok,
                  "Please select your input file before performing your field mapping");
    fileFields_.clear();
    examples_.clear();
    buildRows(11);
}

void ImportColumnMapping::buildForUnreadableFile() {
    fileFields_.clear();
    examples_.clear();
    buildRows(6);
}

// The 11 captions are always kept, so with fields 14 there are 3 ignored rows added, and with
// fields 6 rows 6 to 10 stay as greyed rows.
void ImportColumnMapping::buildRows(int fields) {
    fieldCount_ = fields;
    rows_.assign(kFieldCaptions.begin(), kFieldCaptions.end());
    for (int i = static_cast<int>(kFieldCaptions.size()); i < fields; ++i)
        rows_.push_back(kIgnoreField);
}

// fieldCount_ equals the new row count, so no row is greyed after a command-line mapping.
void ImportColumnMapping::setRows(std::vector<std::string> rows) {
    rows_ = std::move(rows);
    fieldCount_ = static_cast<int>(rows_.size());
}

std::string ImportColumnMapping::rowText(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return "";
    const std::string &text = rows_[static_cast<size_t>(row)];
    return rowGreyed(row) && text != kIgnoreField ? text + " (no field)" : text;
}

int ImportColumnMapping::moveUp(int row, core::Operator &op) {
    // Any out-of-range row, including -1 for no selection, warns and leaves the selection as it
    // was.
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        op.messageBox(BoxKind::Warning, Buttons::Ok, "You have not selected a field to move!");
        return row;
    }
    // The top row cannot move up, so it beeps and stays selected.
    if (row == 0) {
        op.beep();
        return row;
    }
    std::swap(rows_[static_cast<size_t>(row)], rows_[static_cast<size_t>(row - 1)]);
    return row - 1;
}

int ImportColumnMapping::moveDown(int row, core::Operator &op) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        op.messageBox(BoxKind::Warning, Buttons::Ok, "You have not selected a field to move!");
        return row;
    }
    // The last row cannot move down, so it beeps instead.
    if (row + 1 >= static_cast<int>(rows_.size())) {
        op.beep();
        return row;
    }
    std::swap(rows_[static_cast<size_t>(row)], rows_[static_cast<size_t>(row + 1)]);
    return row + 1;
}

int ImportColumnMapping::rowOf(const std::string &caption) const {
    auto it = std::find(rows_.begin(), rows_.end(), caption);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

bool ImportColumnMapping::emailMapped() const {
    int row = rowOf("E-mail");
    // E-mail must also sit in a row below fieldCount_: with 6 fields and E-mail moved to row 8, it
    // counts as unmapped.
    return row >= 0 && row < fieldCount_;
}

bool ImportColumnMapping::canClose(core::Operator &op) const {
    if (emailMapped())
        return true;
    op.messageBox(BoxKind::Information, Buttons::Ok,
                  "You have not mapped your e-mail field.  This field is required!");
    return false;
}

std::string ImportColumnMapping::exampleLabel() const {
    return "(john@example.com" + delimiter + "My_Category)";
}

} // namespace orv::views
