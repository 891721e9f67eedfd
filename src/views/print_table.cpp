// Reading the print command's table.
#include "views/print_table.h"

#include <algorithm>
#include <climits>

namespace orv::views {

std::optional<PrintTable> readPrintTable(listdb::Services &ctx, listdb::ListStore &store,
                                         const ExportFields &fields) {
    PrintTable table;
    // Index is column 0, so the ticked fields start at column 1. The row loop below starts at 1,
    // giving each row exactly one value per heading.
    std::vector<std::string> columns = {"Index"}; // one column even with nothing ticked
    for (std::size_t i = 0; i < kExportFieldCount; ++i)
        if (fields[i]) {
            table.headings.push_back(exportFieldInfo()[i].caption);
            columns.push_back(exportFieldInfo()[i].column);
        }
    const std::int64_t total = store.countWhere({});
    // The reserve uses the count with no filter, the same empty filter the reading below uses.
    table.rows.reserve(static_cast<std::size_t>(total));
    core::ProgressGuard guard(ctx.progress);
    // The window is served about a thousand times over the walk, as the export does.
    const std::int64_t step = total > 1000 ? total / 1000 : 1;
    // The progress window takes int, so counts above INT_MAX are clamped both here and at each
    // call.
    const int maximum = static_cast<int>(std::min<std::int64_t>(total, INT_MAX));
    std::int64_t count = 0;
    bool cancelled = false;
    store.readEntries({}, columns, {"Item", false, true}, [&](const listdb::EntryCursor &entry) {
        ++count;
        if (count == 1 || count % step == 0 || count == total) {
            ctx.progress.showprogress(true, static_cast<int>(std::min<std::int64_t>(count, INT_MAX)), maximum,
                                      "Preparing the Print", true, true);
            if (ctx.progress.CancelledInWindow())
                return !(cancelled = true);
        }
        std::vector<std::string> row;
        row.reserve(table.headings.size());
        for (std::size_t c = 1; c < columns.size(); ++c)
            row.emplace_back(entry.text(static_cast<int>(c)));
        table.rows.push_back(std::move(row));
        return true;
    });
    if (cancelled)
        return std::nullopt;
    return table;
}

} // namespace orv::views
