// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>
#include <vector>

namespace orv::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The folder, ending with "/".
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + name; }
    bool exists(const std::string &name) const;
    void write(const std::string &name, const std::string &content) const;
    std::string read(const std::string &name) const;
    // The file's lines without their line ends.
    std::vector<std::string> lines(const std::string &name) const;

private:
    std::string path_;
};

} // namespace orv::test
