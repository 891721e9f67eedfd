// Display names and addresses: splitting, cleaning, reordering and formatting.
#include "core/address.h"

#include <gtest/gtest.h>

using namespace orv::core;

TEST(AddressNames, SplitNameAndAddress) {
    struct Case {
        std::string address, name, wantAddress, wantName;
    };
    const std::vector<Case> cases = {
        {"John Smith <john@example.com>", "", "john@example.com", "John Smith"},
        {"\"Smith, John\" <john@example.com>", "", "john@example.com", "John Smith"},
        {"  <john@example.com>  ", "", "john@example.com", ""},
        // A display part holding an address is no name.
        {"john@example.com <john@example.com>", "", "john@example.com", ""},
        // A name given keeps precedence over the display part, and is cleaned and reordered.
        {"Other <john@example.com>", " \"Doe, Jane\" ", "john@example.com", "Jane Doe"},
        // Without "<" the address stays as it is; the name is only cleaned.
        {" john@example.com ", "\"Doe, Jane\"", " john@example.com ", "Doe, Jane"},
        {"John <john@example.com> trailing>", "", "john@example.com trailing", "John"},
    };
    for (const auto &c : cases) {
        std::string address = c.address, name = c.name;
        SplitNameAndAddress(address, name);
        EXPECT_EQ(address, c.wantAddress) << c.address;
        EXPECT_EQ(name, c.wantName) << c.address;
    }
    EXPECT_EQ(AddressOnly("\"Smith, John\" <john@example.com>"), "john@example.com");
    EXPECT_EQ(AddressOnly("john@example.com"), "john@example.com");
}

TEST(AddressNames, CleanDisplayName) {
    EXPECT_EQ(CleanDisplayName("  \"John Smith\"  "), "John Smith");
    EXPECT_EQ(CleanDisplayName("\"\"Quoted\"\""), "\"Quoted\"");
    EXPECT_EQ(CleanDisplayName("john@example.com"), "");
    EXPECT_EQ(CleanDisplayName("\""), "");
}

TEST(AddressNames, NameFirstLast) {
    EXPECT_EQ(NameFirstLast("Smith, John"), "John Smith");
    EXPECT_EQ(NameFirstLast("Smith ,John"), "John Smith");
    EXPECT_EQ(NameFirstLast("Smith, John, Jr"), "John, Jr Smith");
    EXPECT_EQ(NameFirstLast("Smith,"), "Smith");
    EXPECT_EQ(NameFirstLast(", John"), ", John");
    EXPECT_EQ(NameFirstLast("John Smith"), "John Smith");
    EXPECT_EQ(NameFirstLast(""), "");
}

TEST(AddressNames, FormatNameAndAddress) {
    EXPECT_EQ(FormatNameAndAddress("John Smith", "john@example.com"), "John Smith <john@example.com>");
    EXPECT_EQ(FormatNameAndAddress("", "john@example.com"), "john@example.com");
    EXPECT_EQ(FormatNameAndAddress("John Smith", ""), "");
}

TEST(AddressNames, TORVAddressClearEmptiesAllEight) {
    // Each field filled on its own, then cleared: every one of the eight must come back empty (the
    // defaulted comparison would pass for any field it forgot that also defaults to empty).
    std::string TORVAddress::*const fields[] = {
        &TORVAddress::firstName, &TORVAddress::surname, &TORVAddress::company, &TORVAddress::address,
        &TORVAddress::city,      &TORVAddress::state,   &TORVAddress::zip,     &TORVAddress::country};
    for (auto field : fields) {
        TORVAddress a;
        a.*field = "x";
        EXPECT_NE(a, TORVAddress{});
        a.clear();
        EXPECT_TRUE((a.*field).empty());
    }
}
