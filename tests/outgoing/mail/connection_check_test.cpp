// The connection test before SMTP sendings: the machine's host name resolved, its last address not
// the loopback one; one evaluation per call. The resolver is the test's own, apart from the system
// lookup of "localhost", which /etc/hosts answers without a network.
#include "outgoing/mail/mail_send.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orv::outgoing;

namespace {

// A lookup answering from a table, counting the resolutions it was asked for.
struct FakeLookup {
    std::optional<std::string> host = "desk";
    std::vector<std::string> addresses;
    int resolutions = 0;
    std::string askedFor;

    HostLookup lookup() {
        return {[this] { return host; },
                [this](const std::string &name) {
                    ++resolutions;
                    askedFor = name;
                    return addresses;
                }};
    }
};

} // namespace

TEST(ConnectionCheck, TheLastAddressOfTheHostNameDecides) {
    struct Case {
        const char *what;
        std::optional<std::string> host;
        std::vector<std::string> addresses;
        bool connected;
    } cases[] = {
        {"a network address", "desk", {"192.168.1.20"}, true},
        {"the loopback address alone", "desk", {"127.0.0.1"}, false},
        {"the name does not resolve", "desk", {}, false},
        {"the loopback address last", "desk", {"10.0.0.5", "127.0.0.1"}, false},
        {"a network address last", "desk", {"127.0.0.1", "10.0.0.5"}, true},
        {"another loopback form is not the one the test knows", "desk", {"127.0.1.1"}, true},
        {"an empty address last", "desk", {"10.0.0.5", ""}, false},
        {"no host name", std::nullopt, {"10.0.0.5"}, false},
        {"an empty host name", "", {"10.0.0.5"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeLookup fake;
        fake.host = c.host;
        fake.addresses = c.addresses;
        EXPECT_EQ(HasLocalAddress(fake.lookup()), c.connected);
        EXPECT_EQ(IsConnectedToInternet(fake.lookup()), c.connected);
        if (c.host && !c.host->empty())
            EXPECT_EQ(fake.askedFor, *c.host) << "the machine's own name is resolved";
        else
            EXPECT_EQ(fake.resolutions, 0) << "nothing to resolve without a host name";
    }
}

TEST(ConnectionCheck, TheFirstEvaluationOfEachCallDecides) {
    FakeLookup fake;
    fake.addresses = {"127.0.0.1"};
    HostLookup l = fake.lookup();
    EXPECT_FALSE(IsConnectedToInternet(l));
    EXPECT_EQ(fake.resolutions, 1) << "one resolution decides; no second one replaces it";
    // The network comes up while the program runs: the next sending sees it.
    fake.addresses = {"127.0.0.1", "192.168.1.20"};
    EXPECT_TRUE(IsConnectedToInternet(l));
    EXPECT_EQ(fake.resolutions, 2);
    fake.addresses = {};
    EXPECT_FALSE(IsConnectedToInternet(l)) << "and a network that went away as well";
    EXPECT_EQ(fake.resolutions, 3);
}

TEST(ConnectionCheck, TheSystemLookupResolvesThroughTheHostsFile) {
    HostLookup system = systemHostLookup();
    std::optional<std::string> host = system.hostName();
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->empty());
    std::vector<std::string> local = system.addressesOf("localhost");
    ASSERT_FALSE(local.empty());
    EXPECT_TRUE(std::all_of(local.begin(), local.end(), [](const std::string &a) {
        return a.rfind("127.", 0) == 0;
    })) << local.front();
    // A machine whose name is only the loopback one is not connected.
    HostLookup onlyLocalhost = system;
    onlyLocalhost.hostName = [] { return std::optional<std::string>("localhost"); };
    EXPECT_FALSE(IsConnectedToInternet(onlyLocalhost));
}
