// `orvantis export FILE [--fields LIST] [--delimiter C]`: the delimited export of every entry to a file,
// as the export dialog writes it.
#include "cli/commands.h"

#include "core/text.h"
#include "views/export_list.h"

namespace orv::cli {

namespace {
// Returned by exportListUsage as the command's help.
const char *kUsage =
    "Usage: orvantis export FILE [--fields LIST] [--delimiter C]\n\n"
    "Writes every entry of the current database to FILE (replacing it), in address order: a heading\n"
    "line of the chosen fields' captions, then one line per entry. LIST names the fields, separated by\n"
    "commas, by their export-dialog names (Email, Group, Full Name, First Name, Surname, Company,\n"
    "Address, City, State, ZIP, Country), their heading captions (E-mail, ...) or the entries table's\n"
    "field names (Item, Category, Name, Salutation, ...), letter case ignored. The columns always come\n"
    "in the order above, whatever the order of LIST; the default is every field. C is one character,\n"
    "default \",\" (not a double quote or a line break). A value holding the delimiter, a double quote\n"
    "or a line break is written in double quotes, inner quotes doubled, so the file reads back with\n"
    "its columns in place. A list without entries gives an empty file (the heading comes with the\n"
    "first entry).\n";

// The flags start all false and each name sets one by its index, so a repeated name changes
// nothing and LIST's order does not matter.
views::ExportFields fieldsFrom(const std::string &list) {
    views::ExportFields fields{};
    const auto names = core::SplitToList(list, ",", false, true);
    // An empty LIST, as in "--fields ,", names no field and is refused rather than exporting no
    // columns.
    if (names.empty())
        throw UsageError("--fields names no field");
    for (const auto &name : names) {
        auto f = views::exportFieldByName(name);
        if (!f)
            throw UsageError("unknown field in --fields: \"" + name + "\"");
        fields[static_cast<std::size_t>(*f)] = true;
    }
    return fields;
}

// A single byte is required, so a character that takes several bytes in UTF-8 is refused.
std::string delimiterFrom(const std::string &d) {
    if (d.size() != 1)
        throw UsageError("--delimiter takes one character");
    // Double quotes and line breaks are what quoted values use, so they cannot also separate
    // columns.
    if (d == "\"" || d == "\n" || d == "\r")
        throw UsageError("--delimiter cannot be a double quote or a line break");
    return d;
}

} // namespace

// Field list and delimiter are checked before the Work is made, so an error in either exits as a
// usage error and the file is not touched.
Work exportListRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--fields", "--delimiter"});
    args.requirePositional(1, 1);
    const std::string file = args.positional()[0];
    if (file.empty())
        throw UsageError("missing file name");
    const views::ExportFields fields =
        args.value("--fields") ? fieldsFrom(*args.value("--fields")) : views::allExportFields();
    // The "," default passes through the same check as a given delimiter.
    const std::string delimiter = delimiterFrom(args.valueOr("--delimiter", ","));

    return [=](CommandContext &ctx) mutable -> int {
        // exportlist's bool becomes the exit code; the file is written from the open database's
        // store.
        return views::exportlist(ctx.app.services, ctx.app.db.store(), file, "", delimiter, false, fields)
                   ? ExitOk
                   : ExitFailed;
    };
}

std::string exportListUsage() {
    return kUsage;
}

} // namespace orv::cli
