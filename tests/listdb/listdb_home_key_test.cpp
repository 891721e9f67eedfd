// The home's random key in its file: made once and kept, a damaged file made anew, a file that cannot
// be written an error.
#include "listdb/home_key.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>

using namespace orv;
using test::TempDir;

// A second call on the same file must return the first key, and the file must hold exactly 16
// lowercase hex digits followed by one more character, 17 bytes in all. A second file gets a
// different key. The directory count of 2 shows that the two calls left only their own two files.
TEST(ListdbHomeKey, MadeOnceAndKept) {
    TempDir home;
    const std::int64_t key = listdb::homeKey(home.file("hits"));
    EXPECT_EQ(listdb::homeKey(home.file("hits")), key);
    const std::string text = home.read("hits");
    ASSERT_EQ(text.size(), 17u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), 16u);
    EXPECT_NE(listdb::homeKey(home.file("other")), key); // another home, another key
    const auto files = std::distance(std::filesystem::directory_iterator(home.path()), {});
    EXPECT_EQ(files, 2) << "no temporary file left behind";
}

// Keys are read as 64-bit two's complement, so "00000000000000ff" gives 255 and sixteen f's give
// -1. The whole hex range therefore fits into std::int64_t without an error.
TEST(ListdbHomeKey, WrittenKeysAreReadAsTheyStand) {
    TempDir home;
    home.write("hits", "00000000000000ff\n");
    EXPECT_EQ(listdb::homeKey(home.file("hits")), 255);
    home.write("hits", "ffffffffffffffff\n");
    EXPECT_EQ(listdb::homeKey(home.file("hits")), -1);
}

// The damaged forms are empty, too short, far too long, missing the newline, holding a non-hex
// digit, and one digit too long. Each is replaced by a fresh 17-byte key, and a later call returns
// that key unchanged.
TEST(ListdbHomeKey, DamagedFileGetsANewKey) {
    for (const std::string &damaged :
         {std::string(), std::string("xyz\n"), std::string(8192, 'x'), std::string("0123456789abcdef"),
          std::string("0123456789abcdeg\n"), std::string("0123456789abcdef0\n")}) {
        TempDir home;
        home.write("hits", damaged);
        const std::int64_t key = listdb::homeKey(home.file("hits"));
        EXPECT_NE(home.read("hits"), damaged);
        EXPECT_EQ(home.read("hits").size(), 17u);
        EXPECT_EQ(listdb::homeKey(home.file("hits")), key) << damaged.substr(0, 20);
    }
}

// The parent folder "missing" does not exist, so the key cannot be written and homeKey throws
// instead of returning a key it could not keep.
TEST(ListdbHomeKey, UnwritablePlaceIsAnError) {
    TempDir home;
    EXPECT_THROW(listdb::homeKey(home.file("missing/hits")), std::runtime_error);
}
