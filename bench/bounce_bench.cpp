// Bounce reading on a mix that is half bounces (the fixture of every mail-system format and report
// kind) and half ordinary list mail: messages per second through readBounce alone, and through the
// parse and the reading together.
#include "bounce_input.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

std::string ordinaryMessage(int i) {
    std::string body;
    for (int line = 0; line < 30; ++line)
        body += "This is line " + std::to_string(line) +
                " of an ordinary reply to the list, nothing failed here.\n";
    return "From: Member " + std::to_string(i) + " <member" + std::to_string(i) +
           "@example.com>\nTo: news@lists.example.org\nSubject: Re: Example News " + std::to_string(i) +
           "\nMessage-ID: <m" + std::to_string(i) +
           "@example.com>\nIn-Reply-To: <x@lists.example.org>\n"
           "Content-Type: text/plain; charset=utf-8\n\n" +
           body;
}

// Every bounce fixture once, and as many ordinary messages.
std::vector<std::string> mix() {
    std::vector<std::string> messages;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(ORV_FIXTURES) + "/bounces"))
        messages.push_back(orv::test::readFixture(entry.path().filename().string()));
    const size_t bounces = messages.size();
    for (size_t i = 0; i < bounces; ++i)
        messages.push_back(ordinaryMessage(static_cast<int>(i)));
    return messages;
}

void BM_ReadBounceOnly(benchmark::State &state) {
    std::vector<orv::test::ParsedBounce> parsed;
    for (const auto &message : mix())
        parsed.push_back(orv::test::parseBounce(message));
    const auto context = orv::test::fixtureContext();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orv::incoming::readBounce(parsed[i].input, context));
        i = (i + 1) % parsed.size();
    }
    state.counters["msgs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadBounceOnly);

void BM_ParseAndReadBounce(benchmark::State &state) {
    const auto messages = mix();
    const auto context = orv::test::fixtureContext();
    size_t i = 0;
    for (auto _ : state) {
        orv::test::ParsedBounce parsed = orv::test::parseBounce(messages[i]);
        benchmark::DoNotOptimize(orv::incoming::readBounce(parsed.input, context));
        i = (i + 1) % messages.size();
    }
    state.counters["msgs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndReadBounce);

} // namespace

BENCHMARK_MAIN();
