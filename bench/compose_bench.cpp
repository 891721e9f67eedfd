// Composing one e-mail with a 1 MB HTML body and a 10 MB attachment (goal: under 50 ms, a few copies
// of the attachment in memory at most): the time of each of 20 runs and the growth of the peak
// resident size over the whole, in attachment sizes.
#include "bench_support.h"
#include "outgoing/mail/composer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <vector>

using namespace orv;

namespace {
long peakKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
} // namespace

int main() {
    bench::TempFolder dir("compose");
    const size_t attachmentSize = 10 * 1024 * 1024;
    {
        // Written a megabyte at a time so the file never sits whole in this process.
        std::mt19937 rng(7);
        std::vector<char> block(1024 * 1024);
        std::ofstream out(dir.path + "report.bin", std::ios::binary);
        for (size_t done = 0; done < attachmentSize; done += block.size()) {
            for (auto &b : block)
                b = static_cast<char>(rng());
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    outgoing::OutgoingMessage m;
    m.fromName = "List Owner";
    m.fromAddress = "owner@example.org";
    m.to = {"reader@example.com"};
    m.subject = "Monthly newsletter";
    m.isHtml = true;
    while (m.body.size() < 1024 * 1024)
        m.body += "<p>Paragraph with <b>bold</b> and <i>italic</i> words, accents é à ü and a "
                  "<a href=\"https://example.org/\">link</a>.</p>\n";
    m.plainText = "The plain version.";
    m.attachments = {dir.path + "report.bin"};

    outgoing::ensureMimeInitialised();
    long before = peakKb();
    std::vector<double> ms;
    size_t size = 0;
    for (int i = 0; i < 20; ++i) {
        auto start = std::chrono::steady_clock::now();
        size = outgoing::composeMessage(m).bytes.size();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    long grown = peakKb() - before;
    std::printf("message: %.1f MB (HTML %.1f MB, attachment %.1f MB)\n", size / 1048576.0,
                m.body.size() / 1048576.0, attachmentSize / 1048576.0);
    std::printf("compose: min %.1f ms, median %.1f ms, max %.1f ms over 20 runs\n", ms.front(),
                ms[ms.size() / 2], ms.back());
    std::printf(
        "peak resident size: %.1f MB before the timed runs, grew by %.1f MB (%.1f attachment sizes)\n",
        before / 1024.0, grown / 1024.0, grown * 1024.0 / attachmentSize);
    return 0;
}
