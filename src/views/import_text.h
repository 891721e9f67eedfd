// The text of an import file as lines: UTF-8 (with or without a byte-order mark), UTF-16 with a
// byte-order mark, or single-byte text read as Latin-1; line ends CR LF, LF or CR.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace orv::views {

// The message for a file whose encoding cannot be read.
std::string unreadableEncodingText(const std::string &file);

} // namespace orv::views

namespace orv::views {

// The lines an import loop works through, one at a time, with the position of the last one for the
// progress window.
class ImportLineSource {
public:
    virtual ~ImportLineSource() = default;
    // The next line (without its line end); false at the end.
    virtual bool next(std::string &line) = 0;
    virtual int position() const = 0;
    virtual int maximum() const = 0;
};

// Lines held in memory: positions are line numbers from 0.
class VectorLines : public ImportLineSource {
public:
    explicit VectorLines(const std::vector<std::string> &lines) : lines_(lines) {}
    bool next(std::string &line) override;
    int position() const override { return static_cast<int>(i_) - 1; }
    int maximum() const override { return lines_.empty() ? 0 : static_cast<int>(lines_.size()) - 1; }

private:
    const std::vector<std::string> &lines_;
    size_t i_ = 0;
};

// A file read in blocks and decoded as it goes, so that memory stays the same whatever the file's size;
// a file whose encoding cannot be read (zero bytes without a UTF-16 byte-order mark, an odd-length or
// broken UTF-16 text) is unreadable. Positions are KiB read.
class FileLines : public ImportLineSource {
public:
    explicit FileLines(const std::string &path);
    ~FileLines() override;
    bool opened() const { return file_ != nullptr; }
    // The file's encoding cannot be read (known after the first block, before any line).
    bool unreadable() const { return unreadable_; }
    bool next(std::string &line) override;
    int position() const override { return static_cast<int>(read_ / 1024); }
    int maximum() const override { return static_cast<int>(size_ / 1024); }

private:
    bool fill(); // decodes the next block onto buf_; false at the end of the file
    std::FILE *file_ = nullptr;
    enum class Enc { Utf8, Utf16Le, Utf16Be } enc_ = Enc::Utf8;
    bool started_ = false, unreadable_ = false, eof_ = false;
    std::string buf_, carry_; // decoded text not yet handed out; undecoded bytes of a split unit
    size_t pos_ = 0;
    unsigned long long read_ = 0, size_ = 0;
};

// The first n lines of an import file, read as FileLines reads them (what heading detection and the
// mapping's examples need, without reading the rest); nullopt when the file cannot be opened or its
// encoding read.
std::optional<std::vector<std::string>> importFirstLines(const std::string &path, size_t n);

} // namespace orv::views
