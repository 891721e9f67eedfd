// Setting up the home of the command-line sending tests.
#include "support/cli_sending_home.h"

#include <fstream>
#include <utility>

namespace orv::test {

// Every step uses ASSERT, so the first failing command returns from this method and the test stops
// there; a failing setting reports its key.
void CliSendingHome::setUpList(int count, const SmtpSink &sink, int firstNumber) {
    for (const auto &[key, value] :
         std::vector<std::pair<std::string, std::string>>{{"SMTPEmail", "owner@example.org"},
                                                          {"SMTPHost", "127.0.0.1"},
                                                          {"SMTPPort", std::to_string(sink.port())},
                                                          {"Check4InternetConnection", "false"}})
        ASSERT_EQ(run({"config", "set", key, value}).exitCode, 0) << key;
    std::ofstream out(home.file("list.txt"));
    for (int i = 0; i < count; ++i)
        out << "r" << firstNumber + i << "@example.com\n";
    // Closed before the import so that every line is flushed to disk when the separate orvantis
    // process reads the file.
    out.close();
    auto r = run({"--yes", "import", home.file("list.txt"), "--group", "news"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    home.write("body.txt", "Hello all,\nthe news.\n");
}

} // namespace orv::test
