// The settings' file formats: the INI model keeps what it does not own, line lists read either line
// end, list sorting follows the options dialog's list boxes.
#include "core/settings.h"
#include "core/settings_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv;

TEST(SettingsFiles, IniKeepsCommentsOrderAndUnknownKeys) {
    test::TempDir dir;
    dir.write("a.ini", "; note\r\n[Settings]\r\nAlpha = 1 \r\nbeta=two=2\r\n\r\n[Other]\r\nx=y\r\n");
    core::IniFile ini;
    ASSERT_EQ(ini.load(dir.file("a.ini")), core::FileRead::Ok);
    EXPECT_EQ(ini.get("SETTINGS", "alpha"), "1");
    EXPECT_EQ(ini.get("Settings", "Beta"), "two=2");
    EXPECT_FALSE(ini.get("Settings", "x"));
    ini.set("settings", "ALPHA", "3");
    ini.set("Settings", "Gamma", "g");
    ini.set("New", "k", "v");
    ini.remove("Other", "X");
    ASSERT_TRUE(ini.save(dir.file("a.ini")));
    EXPECT_EQ(dir.read("a.ini"), "; note\n[Settings]\nAlpha=3\nbeta=two=2\nGamma=g\n\n[Other]\n[New]\nk=v\n");
    EXPECT_EQ(ini.load(dir.file("missing.ini")), core::FileRead::Missing);
}

TEST(SettingsFiles, LineListsAndSorting) {
    test::TempDir dir;
    dir.write("l.txt", "one\r\ntwo\n\nlast");
    std::vector<std::string> lines;
    ASSERT_EQ(core::readLineList(dir.file("l.txt"), lines), core::FileRead::Ok);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
    ASSERT_TRUE(core::writeLineList(dir.file("l.txt"), {"a", "", "b"}));
    EXPECT_EQ(dir.read("l.txt"), "a\n\nb\n");
    dir.write("empty.txt", "");
    ASSERT_EQ(core::readLineList(dir.file("empty.txt"), lines), core::FileRead::Ok);
    EXPECT_TRUE(lines.empty());

    // The design list of failure phrases is already in list-box order; any shuffle sorts back to it.
    core::Settings s("", "");
    std::vector<std::string> shuffled(s.Failed.rbegin(), s.Failed.rend());
    core::sortListItems(shuffled);
    EXPECT_EQ(shuffled, s.Failed);
    std::vector<std::string> mixed = {"beta", "Alpha", "alpha", "_x", "Gamma"};
    core::sortListItems(mixed);
    EXPECT_EQ(mixed, (std::vector<std::string>{"_x", "Alpha", "alpha", "beta", "Gamma"}));
}
