// Temporary test folders.
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orv::test {

// mkdtemp replaces the trailing "XXXXXX" in place with a unique suffix, so the template must end
// in those six characters and be a writable buffer, which templ.data() gives.
TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "orvtest-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    // The trailing "/" lets file(), exists(), write() and read() join a name by plain
    // concatenation.
    path_ = templ + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

bool TempDir::exists(const std::string &name) const {
    return fs::exists(path_ + name);
}

void TempDir::write(const std::string &name, const std::string &content) const {
    // Creates any missing parent folders, so a name like "empty/only.csv" can be written in one
    // call.
    fs::create_directories(fs::path(path_ + name).parent_path());
    std::ofstream(path_ + name, std::ios::binary) << content;
}

std::string TempDir::read(const std::string &name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> TempDir::lines(const std::string &name) const {
    std::vector<std::string> out;
    std::istringstream in(read(name));
    for (std::string line; std::getline(in, line);) {
        // getline splits only at '\n', so a CRLF line keeps its '\r', which is dropped here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

} // namespace orv::test
