// Rebuilding a damaged table file: every row that can still be read goes into a fresh file with the
// table's own definition; stretches behind a damaged page are skipped by seeking past them.
#include "listdb/repair.h"
#include "core/logs.h"

#include "listdb/database.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace orv::listdb {

namespace {
bool isDamage(int code) {
    int p = code & 0xff;
    return p == SQLITE_CORRUPT || p == SQLITE_NOTADB;
}

std::string freeName(const std::string &base) {
    std::error_code ec;
    if (!fs::exists(base, ec))
        return base;
    for (int n = 2;; ++n) {
        std::string name = base + std::to_string(n);
        if (!fs::exists(name, ec))
            return name;
    }
}

// A second name for a file (a hard link; a copy where the file system has none).
void keepAside(const std::string &from, const std::string &to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to);
}

// A copy of the file whose first 16 bytes are the engine's magic again: a damaged header is the
// most common reason for a file that is "not a database".
std::string copyWithHeader(const std::string &file) {
    std::string copy = freeName(file + ".header");
    fs::copy_file(file, copy);
    std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
    f.write("SQLite format 3", 16); // the terminating NUL is the 16th byte
    unsigned char size[2] = {0, 0};
    f.seekg(16);
    f.read(reinterpret_cast<char *>(size), 2);
    unsigned pageSize = size[0] << 8 | size[1];
    if (pageSize != 1 && (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)) {
        f.seekp(16);
        f.write("\x10\x00", 2); // the page size this program creates its files with
    }
    if (!f)
        throw std::runtime_error("cannot write " + copy);
    return copy;
}

struct Source {
    Connection db;
    std::string createSql;
    std::vector<std::string> indexSql;
    std::vector<std::string> columns;
};

// Reads what the damaged file still tells about the table; throws SqlError when even that fails.
void readDefinition(Source &src, const std::string &table) {
    Statement t(src.db, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?");
    t.bind(1, table);
    if (t.step())
        src.createSql = t.getText(0);
    Statement ix(src.db,
                 "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL");
    ix.bind(1, table);
    while (ix.step())
        src.indexSql.push_back(ix.getText(0));
    Statement info(src.db, "PRAGMA table_info(" + quoteIdent(table) + ")");
    while (info.step())
        src.columns.push_back(info.getText(1));
}

class RowCopier {
public:
    RowCopier(sqlite3 *src, sqlite3 *dst, const std::string &table, const std::vector<std::string> &cols)
        : src_(src), table_(quoteIdent(table)) {
        std::string list, marks;
        for (size_t i = 0; i < cols.size(); ++i) {
            list += (i ? ", " : "") + quoteIdent(cols[i]);
            marks += i ? ", ?" : "?";
        }
        cols_ = list;
        n_ = static_cast<int>(cols.size());
        insert_.emplace(dst, "INSERT INTO " + table_ + " (" + list + ") VALUES (" + marks + ")");
    }

    // Copies rows with rowid >= from in order; returns normally at the end, throws SqlError at damage.
    // (">=" seeks straight to the row; ">" would first visit the damaged page of the row before it.)
    void copyFrom(std::int64_t from, std::int64_t &last, std::int64_t &kept,
                  const std::function<void()> &tick) {
        Statement sel(src_,
                      "SELECT rowid, " + cols_ + " FROM " + table_ + " WHERE rowid >= ? ORDER BY rowid");
        sel.bind(1, from);
        while (sel.step()) {
            insert_->reset();
            for (int i = 0; i < n_; ++i) {
                sqlite3_value *v = sqlite3_column_value(sel.raw(), i + 1);
                sqlite3_bind_value(insert_->raw(), i + 1, v);
            }
            insert_->run();
            last = sel.getInt64(0);
            if (++kept % 2000 == 0 && tick)
                tick();
        }
    }

    // Whether a whole row at or after x can be read; its rowid, or nullopt at the end.
    std::optional<std::optional<std::int64_t>> probe(std::int64_t x) {
        try {
            Statement p(src_, "SELECT rowid, " + cols_ + " FROM " + table_ +
                                  " WHERE rowid >= ? ORDER BY rowid LIMIT 1");
            p.bind(1, x);
            if (!p.step())
                return std::optional<std::int64_t>();
            for (int i = 0; i <= n_; ++i)
                (void)sqlite3_column_bytes(p.raw(), i);
            return std::optional<std::int64_t>(p.getInt64(0));
        } catch (const SqlError &e) {
            if (!isDamage(e.code()))
                throw;
            return std::nullopt;
        }
    }

private:
    sqlite3 *src_;
    std::string table_, cols_;
    int n_ = 0;
    std::optional<Statement> insert_;
};

std::int64_t addClamped(std::int64_t a, std::int64_t b) {
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                            : a + b;
}
} // namespace

RepairResult RepairTableFile(const std::string &path, TableId table, const std::function<void(int)> &progress,
                             const std::function<void(const std::string &)> &log) {
    auto say = [&](const std::string &m) {
        if (log)
            log(m);
    };
    auto show = [&](int p) {
        if (progress)
            progress(p);
    };
    const TableDef &def = tableDef(table);
    const std::string tableName = def.schema;
    RepairResult result;

    // 1. The integrity check.
    std::vector<std::string> problems;
    {
        try {
            Connection c(path, false);
            Statement st(c, "PRAGMA integrity_check(20)");
            while (st.step())
                if (st.getText(0) != "ok")
                    problems.push_back(st.getText(0));
        } catch (const SqlError &e) {
            if (!isDamage(e.code()))
                throw;
            problems.push_back(e.what());
        }
    }
    show(10);
    if (problems.empty()) {
        say("no damage found");
        show(100);
        return result;
    }
    for (const auto &p : problems)
        say("damage found: " + p);

    // 2. The damaged file is kept beside under a second name (a hard link, so the table's own name
    //    still holds it); the fresh file is built under a name of its own and takes the table's name
    //    in one rename when complete. Killed at any moment, the table's name holds either the
    //    damaged file or the whole rebuilt one, never a part of it.
    result.damaged = true;
    result.damagedCopy = freeName(path + ".damaged");
    const std::string fresh = path + ".rebuild";
    std::error_code ec;
    for (const char *suffix : {"", "-journal"})
        fs::remove(fresh + suffix, ec); // left by a rebuild that was killed
    keepAside(path, result.damagedCopy);
    if (fs::exists(path + "-wal", ec))
        keepAside(path + "-wal", result.damagedCopy + "-wal");

    Source src;
    Connection dst;
    std::string headerCopy;
    try {
        auto openSource = [&](const std::string &file) {
            src = Source{};
            src.db = Connection(file, false);
            readDefinition(src, tableName);
        };
        try {
            openSource(result.damagedCopy);
        } catch (const SqlError &e) {
            if ((e.code() & 0xff) == SQLITE_NOTADB) {
                headerCopy = copyWithHeader(result.damagedCopy);
                try {
                    openSource(headerCopy);
                    say("file header restored");
                } catch (const SqlError &) {
                    src.columns.clear();
                }
            } else if (!isDamage(e.code())) {
                throw;
            }
        }
        if (src.columns.empty())
            say("the table's definition could not be read; the table is created afresh");

        dst = Connection(fresh, true);
        exec(dst, std::string("PRAGMA journal_mode=") + kJournalMode);
        if (!src.createSql.empty() && !src.columns.empty())
            exec(dst, src.createSql);
        else
            createTableIn(dst, "main", table);

        if (!src.columns.empty()) {
            std::int64_t maxRow = 0;
            try {
                maxRow = queryInt(src.db, "SELECT max(rowid) FROM " + quoteIdent(tableName)).value_or(0);
            } catch (const SqlError &) {
                core::debugCaught("RepairTable");
            }
            RowCopier copier(src.db, dst, tableName, src.columns);
            Transaction tx(dst);
            std::int64_t from = std::numeric_limits<std::int64_t>::min();
            std::int64_t last = from, stuckAt = from;
            auto tick = [&] {
                if (maxRow > 0 && last > 0)
                    show(10 + static_cast<int>(80 * std::min<std::int64_t>(last, maxRow) / maxRow));
            };
            for (;;) {
                try {
                    copier.copyFrom(from, last, result.rowsKept, tick);
                    break;
                } catch (const SqlError &e) {
                    if (!isDamage(e.code()))
                        throw;
                }
                ++result.unreadableStretches;
                // Seek past the damaged stretch: doubling jumps, then halving back to the first
                // readable row found. When not even the resumed row could be read, search beyond it.
                const bool stuck = last == stuckAt && from != std::numeric_limits<std::int64_t>::min();
                stuckAt = last;
                std::int64_t base =
                    stuck ? from : (last == std::numeric_limits<std::int64_t>::min() ? 0 : last);
                std::int64_t bad = base, k = 1;
                std::optional<std::optional<std::int64_t>> found;
                while (!(found = copier.probe(addClamped(base, k)))) {
                    bad = addClamped(base, k);
                    if (k > (std::int64_t(1) << 61))
                        break;
                    k *= 2;
                }
                if (!found || !*found)
                    break; // nothing readable after the damage
                std::int64_t good = addClamped(base, k);
                while (good - bad > 1) {
                    std::int64_t mid = bad + (good - bad) / 2;
                    if (copier.probe(mid))
                        good = mid;
                    else
                        bad = mid;
                }
                auto resume = copier.probe(good);
                if (!resume || !*resume)
                    break;
                from = **resume;
            }
            tx.commit();
        }
        for (const auto &ix : src.indexSql)
            exec(dst, ix);
        if (src.indexSql.empty() || src.columns.empty())
            for (const auto &s : createIndexSql(def, "main"))
                exec(dst, s);
        dst.reset();
        src.db.reset();
        // The damaged file's log and shared memory stay with its copy; the rebuilt file has none.
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            fs::remove(path + suffix, ec);
        fs::rename(fresh, path);
    } catch (...) {
        // Both files are let go before the damaged copy is put back in place.
        dst.reset();
        src.db.reset();
        if (!headerCopy.empty())
            fs::remove(headerCopy, ec);
        for (const char *suffix : {"", "-journal"})
            fs::remove(fresh + suffix, ec);
        // The table's name still holds the damaged file: its second name goes.
        for (const char *suffix : {"", "-wal", "-shm"})
            fs::remove(result.damagedCopy + suffix, ec);
        throw;
    }
    src.db.reset();
    if (!headerCopy.empty())
        fs::remove(headerCopy, ec);
    say(std::to_string(result.rowsKept) + " rows rebuilt" +
        (result.unreadableStretches
             ? ", " + std::to_string(result.unreadableStretches) + " damaged stretches skipped"
             : std::string()) +
        "; the damaged file is kept as " + fs::path(result.damagedCopy).filename().string());
    show(100);
    return result;
}

} // namespace orv::listdb
