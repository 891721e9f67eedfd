// The export loop: progress with Cancel, the per-entry error question, the file sink flushed every
// 20 entries, and the quoting that keeps columns in place.
#include "views/export_list.h"

#include "core/text.h"
#include "listdb/filtered_entries.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orv::views {

namespace {

const std::array<ExportFieldInfo, kExportFieldCount> kFields = {{
    {"Email", "E-mail", "Item"},
    {"Group", "Group", "Category"},
    {"Full Name", "Full Name", "Name"},
    {"First Name", "First Name", "Salutation"},
    {"Surname", "Surname", "Surname"},
    {"Company", "Company", "Company"},
    {"Address", "Address", "Address"},
    {"City", "City", "City"},
    {"State", "State", "State"},
    {"ZIP", "ZIP", "ZIP"},
    {"Country", "Country", "Country"},
}};

class FileSink : public ExportSink {
public:
    explicit FileSink(const std::string &name) : f_(std::fopen(name.c_str(), "wb")) {}
    ~FileSink() override {
        if (f_)
            std::fclose(f_);
    }
    bool opened() const { return f_ != nullptr; }

    void writeLine(const std::string &line) override {
        if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() || std::fputc('\n', f_) == EOF) {
            std::clearerr(f_);
            throw ExportWriteError("write failed");
        }
    }
    void flush() override {
        if (std::fflush(f_) != 0) {
            std::clearerr(f_);
            throw ExportWriteError("flush failed");
        }
    }
    bool finish() override {
        bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
        ok = std::fclose(f_) == 0 && ok;
        f_ = nullptr;
        return ok;
    }

private:
    std::FILE *f_;
};

std::string joinLine(const std::vector<std::string> &values, const std::string &delimiter) {
    std::string line;
    for (const auto &v : values)
        line += v + delimiter;
    line.resize(line.size() - delimiter.size() * !values.empty()); // one trailing delimiter removed
    return line;
}

// Appends one value, quoted when it holds the delimiter, a double quote or a line break.
void appendValue(std::string &out, std::string_view value, const std::string &delimiter) {
    const char d = delimiter.empty() ? '"' : delimiter[0];
    bool quote = false;
    for (char c : value)
        if (c == '"' || c == '\n' || c == '\r' || c == d) {
            quote = c != d || delimiter.size() == 1 || value.find(delimiter) != std::string_view::npos;
            if (quote)
                break;
        }
    if (!quote) {
        out.append(value);
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

const std::array<ExportFieldInfo, kExportFieldCount> &exportFieldInfo() {
    return kFields;
}

ExportFields allExportFields() {
    ExportFields f;
    f.fill(true);
    return f;
}

std::optional<ExportField> exportFieldByName(std::string_view name) {
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (core::sameText(name, kFields[i].checkName) || core::sameText(name, kFields[i].caption) ||
            core::sameText(name, kFields[i].column))
            return static_cast<ExportField>(i);
    return std::nullopt;
}

std::string exportValue(const std::string &value, const std::string &delimiter) {
    std::string out;
    appendValue(out, value, delimiter);
    return out;
}

std::string exportHeading(const ExportFields &fields, const std::string &delimiter) {
    std::vector<std::string> captions;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (fields[i])
            captions.push_back(kFields[i].caption);
    return joinLine(captions, delimiter);
}

bool exportlist(listdb::Services &ctx, listdb::ListStore &store, const std::string &fileName,
                const std::string &heading, std::string delimiter, bool backup, const ExportFields &fields,
                ExportSink *printSink) {
    (void)heading; // the print sink was made with it as its job title
    if (delimiter.empty())
        delimiter = ",";

    std::unique_ptr<FileSink> file;
    ExportSink *sink = printSink;
    if (!fileName.empty()) {
        file = std::make_unique<FileSink>(fileName);
        if (!file->opened()) {
            ctx.op.messageBox(core::BoxKind::Plain, core::Buttons::Ok,
                              "Unable to write to the file, " + fileName);
            return false;
        }
        sink = file.get();
    } else if (!sink) {
        throw std::invalid_argument("exportlist: neither a file nor a print sink");
    }

    std::vector<std::string> columns = {"Index"}; // always one column, even with nothing ticked
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (fields[i]) {
            columns.push_back(kFields[i].column);
            chosen.push_back(i);
        }

    core::ProgressGuard guard(ctx.progress);
    const std::int64_t total = store.countWhere({});
    // The window and its Cancel button are served about a thousand times over the walk (every entry
    // of a short list), so a large export is not slowed by redrawing.
    const std::int64_t step = total > 1000 ? total / 1000 : 1;
    const std::string message = backup ? "Backing Up Entries" : "Exporting Entries";
    std::int64_t count = 0;
    std::string line;
    bool finished = true;
    store.readEntries({}, columns, {"Item", false, true}, [&](const listdb::EntryCursor &row) {
        ++count;
        if (count == 1 || count % step == 0 || count == total) {
            ctx.progress.showprogress(true, static_cast<int>(std::min<std::int64_t>(count, INT32_MAX)),
                                      static_cast<int>(std::min<std::int64_t>(total, INT32_MAX)), message,
                                      true, true);
            if (ctx.progress.CancelledInWindow())
                return finished = false; // the file keeps the lines written so far
        }
        try {
            if (count == 1) {
                std::string head = exportHeading(fields, delimiter);
                if (!head.empty())
                    sink->writeLine(head);
            }
            line.clear();
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                const int col = static_cast<int>(i) + 1;
                appendValue(line, row.text(col), delimiter); // NULL reads as empty
                line += delimiter;
            }
            if (!chosen.empty())
                line.resize(line.size() - delimiter.size()); // one trailing delimiter removed
            if (!line.empty())
                sink->writeLine(line);
            if (count % 20 == 0)
                sink->flush();
        } catch (const ExportWriteError &) {
            // The failed entry is not tried again: the walk goes on with the next one.
            if (ctx.op.messageBox(core::BoxKind::Warning, core::Buttons::YesNo,
                                  "An error was encountered with line " + std::to_string(count) +
                                      ".  Do you want to continue?") != core::Answer::Yes)
                return finished = false; // lines written so far stay
        }
        return true;
    });
    if (!finished)
        return false;

    if (!sink->finish()) {
        if (file) // the last lines never reached the disk: not a finished export
            ctx.op.messageBox(core::BoxKind::Plain, core::Buttons::Ok,
                              "Unable to write to the file, " + fileName);
        return false;
    }
    return true;
}

} // namespace orv::views
