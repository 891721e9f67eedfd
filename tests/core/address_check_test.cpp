// The address check: codes, limits, exception list and the texts of the codes.
#include "core/address.h"

#include <gtest/gtest.h>

using namespace orv::core;

namespace {
struct Case {
    std::string address;
    int code;
};
} // namespace

TEST(AddressCheck, FirstFailingTestDecidesTheCode) {
    const std::vector<Case> cases = {
        {"", 2},
        {"john.example.com", 1},
        {"john smith@example.com", 5},
        {"john@exa mple.com", 5},
        {"jo\"hn@example.com", 5},
        {"j\xc3\xa9@example.com", 5},
        {"@example.com", 6},
        {"john@", 7},
        {".john@example.com", 5},
        {"john.@example.com", 5},
        {"jo..hn@example.com", 5},
        {"john@.example.com", 5},
        {"john@example.com.", 5},
        {"john@example..com", 5},
        {"john@-example.com", 5},
        {"john@example-.com", 5},
        {"john@mail.-example.com", 5},
        {"john@example.-com", 0}, // the label after the last dot is not tested for hyphens
        {"john@exa-mple.com", 0},
        {"john@example.com@other.com", 10},
        {"john@@example.com", 10},
        {"john@localhost", 8},
        {"john@example.c", 9},
        {"john@example.co", 0},
        {"O'Brien+lists$1%_x-y@sub.example.org", 0},
        {"@", 6},
        // Order: an invalid character is reported before a missing user part or domain.
        {" @", 5},
        // A second at sign in the domain is found on the walk before the missing dot.
        {"a@b@c", 10},
    };
    for (const auto &c : cases) {
        AddressCheck r = CheckAddress(c.address);
        EXPECT_EQ(r.code, c.code) << c.address;
        EXPECT_EQ(r.valid, c.code == 0) << c.address;
    }
}

TEST(AddressCheck, LengthLimitsOfUserAndDomain) {
    const std::string user64(64, 'u'), user65(65, 'u');
    const std::string domain256 = std::string(252, 'd') + ".com";
    const std::string domain257 = std::string(253, 'd') + ".com";
    ASSERT_EQ(domain256.size(), 256u);
    EXPECT_EQ(CheckAddress(user64 + "@example.com").code, 0);
    EXPECT_EQ(CheckAddress(user65 + "@example.com").code, 3);
    EXPECT_EQ(CheckAddress("john@" + domain256).code, 0);
    EXPECT_EQ(CheckAddress("john@" + domain257).code, 4);
    // The domain's length is tested before the user part's.
    EXPECT_EQ(CheckAddress(user65 + "@" + domain257).code, 4);
    // Lengths come before the dot rules.
    EXPECT_EQ(CheckAddress("." + user64 + "@example.com").code, 3);
}

TEST(AddressCheck, ExceptionListOnlyInTheStrictForm) {
    const std::vector<std::string> defaults{"__", "hotmial"}; // the list a fresh installation has
    for (const std::string address : {"john@hotmial.com", "john__smith@example.com"}) {
        EXPECT_EQ(validemailaddress(address, false, defaults).code, 0) << address;
        AddressCheck strict = validemailaddress(address, true, defaults);
        EXPECT_FALSE(strict.valid) << address;
        EXPECT_EQ(strict.code, 101) << address;
    }
    // Letter case counts in the item test; empty items never match.
    EXPECT_TRUE(validemailaddress("john@HOTMIAL.com", true, defaults).valid);
    EXPECT_TRUE(validemailaddress("john@example.com", true, {"", "spam"}).valid);
    EXPECT_EQ(validemailaddress("spammer@example.com", true, {"", "spam"}).code, 101);
    // A structural fault keeps its own code in the strict form.
    EXPECT_EQ(validemailaddress("hotmial", true, defaults).code, 1);
}

TEST(AddressCheck, CodeTexts) {
    EXPECT_EQ(GetEmailErrorCode(0), "Unknown error occured!");
    EXPECT_EQ(GetEmailErrorCode(1), "Address does not contain an @ symbol");
    EXPECT_EQ(GetEmailErrorCode(2), "Data too small");
    EXPECT_EQ(GetEmailErrorCode(3), "User name part is too long!");
    EXPECT_EQ(GetEmailErrorCode(4), "Domain name part is too long");
    EXPECT_EQ(GetEmailErrorCode(5), "Address contains an invalid character");
    EXPECT_EQ(GetEmailErrorCode(6), "Address does not contain a user name part");
    EXPECT_EQ(GetEmailErrorCode(7), "Address does not contain a domain name part");
    EXPECT_EQ(GetEmailErrorCode(8), "The domain TLD part is missing (.com, .net, etc)");
    EXPECT_EQ(GetEmailErrorCode(9), "Address has an invalid general domain");
    EXPECT_EQ(GetEmailErrorCode(10), "Address contains too many @ symbols");
    EXPECT_EQ(GetEmailErrorCode(101), "E-mail address contains Exception text as set in Options");
    for (int code : {-1, 11, 100, 102})
        EXPECT_EQ(GetEmailErrorCode(code), "Invalid error code!") << code;
}

TEST(AddressCheck, LooksLikeAddress) {
    EXPECT_TRUE(LooksLikeAddress("john@example.com"));
    EXPECT_TRUE(LooksLikeAddress("a@b.c"));
    EXPECT_FALSE(LooksLikeAddress("@example.com"));
    EXPECT_FALSE(LooksLikeAddress("john.example@"));
    EXPECT_FALSE(LooksLikeAddress(".john@example"));
    EXPECT_FALSE(LooksLikeAddress("john@example"));
    EXPECT_FALSE(LooksLikeAddress("john @example.com"));
    EXPECT_FALSE(LooksLikeAddress(""));
}
