// The delimited writer of the entries table (`exportlist`): a heading of the chosen captions, then one
// line per entry in the table's order, to a file or to a sink the print command supplies.
#pragma once

#include "core/operator.h"
#include "core/progress.h"
#include "listdb/services.h"

#include "listdb/list_store.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::views {

// The exportable fields in their fixed order.
enum class ExportField {
    Email,
    Group,
    FullName,
    FirstName,
    Surname,
    Company,
    Address,
    City,
    State,
    ZIP,
    Country
};
inline constexpr std::size_t kExportFieldCount = 11;
using ExportFields = std::array<bool, kExportFieldCount>; // one tick per field, in the order above

struct ExportFieldInfo {
    const char *checkName; // the export dialog's check list ("Email")
    const char *caption;   // the heading line ("E-mail")
    const char *column;    // the entries table's column ("Item")
};
const std::array<ExportFieldInfo, kExportFieldCount> &exportFieldInfo();
// Every field ticked (the dialog's start, and the back-up file).
ExportFields allExportFields();
// A field by its check-list name, its heading caption or its column name, letter case ignored ("email",
// "E-mail", "Item", "full name").
std::optional<ExportField> exportFieldByName(std::string_view name);

// One value as written: as stored, but in double quotes (inner quotes doubled) when it holds the
// delimiter, a double quote or a line break, so a reader does not shift the following columns.
std::string exportValue(const std::string &value, const std::string &delimiter);
// Values joined by the delimiter (each value followed by it, the trailing one removed).
std::string exportHeading(const ExportFields &fields, const std::string &delimiter);

// A line that could not be written; the export asks whether to go on.
struct ExportWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the lines go. A failing write or flush throws ExportWriteError; finish() ends the output after the
// last entry and reports whether it is complete. The print command's sink buffers the lines and prints them
// in finish (print dialog, copies).
class ExportSink {
public:
    virtual ~ExportSink() = default;
    virtual void writeLine(const std::string &line) = 0;
    virtual void flush() {} // after every 20th entry
    virtual bool finish() = 0;
};

// Walks every entry of the connection's entries table "mailist" (no filter) and writes the chosen fields.
// fileName empty means printing into printSink with the heading as its title. An empty delimiter is ",".
// backup only changes the progress text. True when it finished; false when cancelled, stopped after an error,
// or the file could not be created or completed (told as "Unable to write to the file, " + name).
bool exportlist(listdb::Services &ctx, listdb::ListStore &store, const std::string &fileName,
                const std::string &heading, std::string delimiter, bool backup, const ExportFields &fields,
                ExportSink *printSink = nullptr);

} // namespace orv::views
