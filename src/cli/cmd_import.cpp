// `orvantis import FILE [--group G]` or `orvantis import FILE --columns LIST [--header]
// [--delimiter C]`: the import of a single column of addresses or of a delimited file.
#include "cli/commands.h"
#include "cli/request_checks.h"

#include "core/text.h"
#include "views/import.h"
#include "views/import_text.h"

#include <algorithm>
#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis import FILE [--group G]\n"
    "       orvantis import FILE --columns \"E-mail,Group,Full Name,...\" [--header] [--delimiter C]\n\n"
    "Adds the addresses of a text file. Without --columns each line is one address, all going into\n"
    "the group G (default: the default group; several groups separated by commas). With --columns the\n"
    "file is delimited (default \",\"; a quoted field may hold the delimiter) and the list names the\n"
    "list field of each file field in order: E-mail, Group, Full Name, First Name, Surname, Company,\n"
    "Address, City, State, ZIP, Country, or \"(ignore field)\". --header skips a row of headings (a\n"
    "first row naming Email or E-mail is recognised without it).\n"
    "The file may be UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark or\n"
    "Latin-1, with CR LF, LF or CR line ends. Exit 1 when a line's request failed in the database\n"
    "(it is in Errors.txt).\n";

// Splits the --columns list on commas and checks every name against the field captions or the
// ignore marker. Only the ignore marker may appear more than once. It then builds the mapping and
// requires that E-mail is mapped. For example, "E-mail,(ignore field),(ignore field),Group"
// passes, "E-mail,Group,Group" is refused, and "Group,Full Name" is refused by the E-mail check.
views::ImportColumnMapping mappingFrom(const std::string &columns) {
    std::vector<std::string> rows = core::SplitToList(columns, ",", false, false);
    const auto &captions = views::ImportColumnMapping::kFieldCaptions;
    for (const auto &r : rows) {
        bool known = r == views::ImportColumnMapping::kIgnoreField ||
                     std::find(captions.begin(), captions.end(), r) != captions.end();
        if (!known)
            throw UsageError("unknown field in --columns: " + r);
        // The count runs over the whole list, so a repeated name is refused at its first
        // occurrence.
        if (r != views::ImportColumnMapping::kIgnoreField && std::count(rows.begin(), rows.end(), r) > 1)
            throw UsageError("field named twice in --columns: " + r);
    }
    views::ImportColumnMapping m;
    m.setRows(rows);
    if (!m.emailMapped())
        throw UsageError("--columns must name the E-mail field");
    return m;
}

} // namespace

// Every option combination is checked here, before any database opens, and a bad one throws
// UsageError. The returned lambda runs later with the opened context and works on its own copy of
// the request.
Work importRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--group", "--columns", "--delimiter"}, {"--header"});
    args.requirePositional(1, 1);
    views::ImportRequest req;
    req.file = args.positional()[0];
    // The file counts as single-column exactly when --columns is absent, and that choice decides
    // which of the other options are allowed.
    req.singleColumn = !args.value("--columns");
    if (req.singleColumn) {
        if (args.flag("--header") || args.value("--delimiter"))
            throw UsageError("--header and --delimiter need --columns");
    } else {
        if (args.value("--group"))
            throw UsageError("--group is for single-column files; map a Group column instead");
        req.mapping = mappingFrom(*args.value("--columns"));
        // The size test counts bytes, so a delimiter that takes more than one byte in UTF-8 is
        // refused along with longer strings.
        std::string d = args.valueOr("--delimiter", ",");
        if (d.size() != 1)
            throw UsageError("--delimiter takes one character");
        req.mapping.delimiter = d;
        req.mapping.headerRow = args.flag("--header");
    }

    // The group text is checked now, at parse time, but it is only read inside the lambda. An
    // absent --group checks the empty string.
    refuseControlChars(args.valueOr("--group", ""));
    return [=](CommandContext &ctx) mutable -> int {
        // The default group is resolved at run time because it comes from the settings of the
        // opened database.
        req.group = args.valueOr("--group", ctx.app.settings.defaultcategory);
        if (!req.singleColumn) {
            // The heading row and the first data line tell all this; the import itself reads as it goes.
            if (const auto first2 = views::importFirstLines(req.file, 2)) {
                const auto &lines = *first2;
                if (views::ImportColumnMapping::looksLikeHeading(lines))
                    req.mapping.headerRow = true;
                // The mapping holds as many rows as the file has fields: an E-mail row beyond the
                // file's fields maps nothing, which the mapping check refuses.
                const size_t first = req.mapping.headerRow ? 1 : 0;
                if (lines.size() > first) {
                    const size_t fields = views::splitImportLine(lines[first], req.mapping.delimiter).size();
                    views::ImportColumnMapping fit = req.mapping;
                    auto rows = fit.rows();
                    // Rows beyond the file's field count are dropped from a copy before the check.
                    // For example, "Group,Full Name,E-mail" against a two-field line keeps Group
                    // and Full Name, so E-mail maps nothing and canClose refuses with ExitUsage.
                    // The real request keeps its full mapping.
                    if (rows.size() > fields)
                        rows.resize(fields);
                    fit.setRows(rows);
                    if (!fit.canClose(ctx.op))
                        return ExitUsage;
                }
            }
        }
        views::Importer importer(*ctx.app.entries, ctx.progress());
        bool saveFailed = false;
        // The importer decides when to save. The callback only records whether closing the
        // database failed, so that the exit code can report it.
        importer.SaveDatabase = [&] { saveFailed = !ctx.close(); };
        views::ImportResult result;
        if (!importer.btnOKClick(req, &result))
            return ExitFailed;
        if (result.failed > 0)
            std::cerr << "ERROR: " << result.failed << " requests failed (see Errors.txt)\n";
        // The exit is ExitFailed when the save failed, the import was stopped, or any request
        // failed. skipSave receives that code.
        return ctx.skipSave(saveFailed || result.stopped || result.failed > 0 ? ExitFailed : ExitOk);
    };
}

std::string importUsage() {
    return kUsage;
}

} // namespace orv::cli
