// What every benchmark shares: an operator that shows nothing and answers every question with Yes/OK,
// and a temporary folder for the large fixtures.
#pragma once

#include "core/operator.h"

#include <filesystem>
#include <optional>
#include <string>
#include <time.h>
#include <unistd.h>

namespace orv::bench {

class YesOperator : public core::Operator {
public:
    core::Answer messageBox(core::BoxKind, core::Buttons buttons, const std::string &) override {
        return buttons == core::Buttons::YesNo || buttons == core::Buttons::YesNoCancel ? core::Answer::Yes
                                                                                        : core::Answer::Ok;
    }
    std::optional<std::string> inputBox(const std::string &, const std::string &,
                                        const std::string &i) override {
        return i;
    }
    void progressOpened(bool) override {}
    void progressUpdated(const std::string &, std::optional<int>) override {}
    void progressClosed() override {}
    bool pumpEvents() override { return false; }
    void statusGauge(bool, int) override {}
};

// The CPU time the calling thread has used so far, in seconds.
inline double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A folder under the system's temporary folder, removed with the object.
struct TempFolder {
    std::string path; // ends with "/"
    explicit TempFolder(const std::string &tag) {
        path = std::filesystem::temp_directory_path().string() + "/orv_" + tag + "_" +
               std::to_string(getpid()) + "/";
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
};

} // namespace orv::bench
