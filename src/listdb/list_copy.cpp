// Copying a list between stores: the tables moved in slices through the shared row form, the
// target checked against the source's checksum before its one transaction commits.
#include "listdb/list_copy.h"

#include "listdb/table_cells.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace orv::listdb {

namespace {
// Rows written to the target at once.
constexpr std::size_t kSliceRows = 5000;

class Sha256 {
public:
    // The digest is set up once here; hex() finishes it, so an object sums a single sequence of
    // lines.
    Sha256() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    void add(const std::string &text) { EVP_DigestUpdate(ctx_.get(), text.data(), text.size()); }
    std::string hex() {
        unsigned char sum[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx_.get(), sum, &n);
        static const char *kHex = "0123456789abcdef";
        // The hash name comes first, then two hex digits per byte: 64 digits for the 32 bytes of
        // SHA-256.
        std::string out = "sha256:";
        for (unsigned int i = 0; i < n; ++i) {
            out += kHex[sum[i] >> 4];
            out += kHex[sum[i] & 15];
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> ctx_;
};
} // namespace

std::int64_t listRowCount(ListStore &store) {
    std::int64_t n = 0;
    for (TableId t : kOpenOrder)
        n += store.tableRowCount(t);
    return n;
}

// Reads the tables in kOpenOrder and each row as its canonical line. The comparison in copyList
// therefore needs the target to return rows in the same order the source gave them.
std::string listChecksum(ListStore &store) {
    Sha256 sum;
    for (TableId t : kOpenOrder)
        store.readTableRows(t, [&](const TableRow &row) { sum.add(canonicalLine(t, row)); });
    return sum.hex();
}

ListCopyResult copyList(ListStore &from, ListStore &to, bool replace, core::Progress &progress) {
    core::ProgressGuard guard(progress);
    // The source's write lock for the whole copy: no request lands in one table and not in another.
    std::unique_ptr<ListTransaction> reading = from.beginRequest();
    // Counted inside the source's request, so the total matches the rows that are read afterwards.
    std::int64_t total = 0;
    for (TableId t : kOpenOrder)
        total += from.tableRowCount(t);

    std::unique_ptr<ListTransaction> writing = to.beginBatch();
    // The check comes before any write to the target.
    if (const std::int64_t held = listRowCount(to); held > 0) {
        if (!replace)
            throw ListCopyError("the target holds a list already (" + std::to_string(held) +
                                " rows); give --replace to overwrite it");
        for (TableId t : kOpenOrder)
            to.clearTable(t);
    }

    ListCopyResult result;
    Sha256 sum;
    std::int64_t done = 0;
    // Both the maximum and the shown position are limited to 1e9 so they fit the int of
    // showprogress. For example, 3e9 rows show as 1e9 steps, and the bar stays full once done
    // passes that.
    const int maximum = static_cast<int>(std::min<std::int64_t>(total, 1'000'000'000));
    auto show = [&](const char *table) {
        progress.showprogress(true, static_cast<int>(std::min<std::int64_t>(done, maximum)), maximum,
                              std::string("Copying the list: ") + table + "...", true, true);
        // Checked after every slice, so a cancel throws before the commit.
        if (progress.CancelledInWindow())
            throw ListCopyError("the copy was cancelled; the target is unchanged");
    };
    for (TableId t : kOpenOrder) {
        const char *name = tableDef(t).schema;
        std::vector<TableRow> slice;
        slice.reserve(kSliceRows);
        std::int64_t rows = 0;
        show(name);
        // A full slice is written and cleared; clear() keeps its capacity for the next one.
        auto flush = [&] {
            to.writeTableRows(t, slice);
            done += static_cast<std::int64_t>(slice.size());
            slice.clear();
            show(name);
        };
        from.readTableRows(t, [&](const TableRow &row) {
            sum.add(canonicalLine(t, row));
            slice.push_back(row);
            ++rows;
            if (slice.size() == kSliceRows)
                flush();
        });
        // Writes the last, partial slice, which may be empty, and shows progress once more.
        flush();
        result.rows.emplace_back(name, rows);
    }
    result.checksum = sum.hex();

    progress.showprogress(true, maximum, maximum, "Checking the copy...", false, true);
    // Reads the target back inside the same uncommitted batch, so any difference throws before the
    // commit.
    if (std::string copied = listChecksum(to); copied != result.checksum)
        throw ListCopyError("the copy differs from the source (checksum " + copied + " against " +
                            result.checksum + "); the target is unchanged");

    // Last before the commit: a folder's side files are written at once, outside the transaction.
    ListSideData side = from.readSideData();
    to.writeSideData(side);
    result.groups = side.groups.size();
    result.name = side.name;
    writing->commit();
    // The source's request is committed only when beginRequest returned one.
    if (reading)
        reading->commit();
    return result;
}

} // namespace orv::listdb
