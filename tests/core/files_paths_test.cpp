// Path and file helpers: trailing slashes, names and extensions, unique names, folder creation and
// folder listings.
#include "core/files.h"

#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace orv::core;
using namespace orv::test;

TEST(FilesPaths, TrailingSlashes) {
    // Blanks around the path are trimmed, and a trailing slash is added or removed. When adding, a
    // backslash already at the end counts as a separator. When removing, only one separator goes,
    // so "db//" keeps one, and a lone "/" stays.
    EXPECT_EQ(fixpath(" /data/db ", true), "/data/db/");
    EXPECT_EQ(fixpath("/data/db/", true), "/data/db/");
    EXPECT_EQ(fixpath("C:\\db\\", true), "C:\\db\\");
    EXPECT_EQ(fixpath("", true), "");
    EXPECT_EQ(fixpath("/data/db/", false), "/data/db");
    EXPECT_EQ(fixpath("db\\", false), "db");
    EXPECT_EQ(fixpath("db//", false), "db/"); // one slash only
    EXPECT_EQ(fixpath("/", false), "/");
    // WithTrailingBackslash trims as well, and it adds a forward slash, not a backslash. A path of
    // blanks gives the empty string.
    EXPECT_EQ(WithTrailingBackslash(" /tmp "), "/tmp/");
    EXPECT_EQ(WithTrailingBackslash("x\\"), "x\\");
    EXPECT_EQ(WithTrailingBackslash("   "), "");
}

TEST(FilesPaths, NamesAndExtensions) {
    // Only the folder part and the last extension are dropped. A dot inside a folder name, or the
    // leading dot of a hidden file, is not an extension.
    EXPECT_EQ(FileBaseName("/a/b/report.final.txt"), "report.final");
    EXPECT_EQ(FileBaseName("noext"), "noext");
    EXPECT_EQ(FileBaseName("/a.dir/noext"), "noext");
    EXPECT_EQ(FileBaseName("/home/.hidden"), ".hidden");
    // The extension test ignores letter case and takes the extension with or without its dot. It
    // looks at the file name only, not at the folder.
    EXPECT_TRUE(HasExtension("/x/List.CSV", ".csv"));
    EXPECT_TRUE(HasExtension("/x/List.CSV", "csv"));
    EXPECT_FALSE(HasExtension("/x/List.csv", ".txt"));
    EXPECT_FALSE(HasExtension("/x.csv/List", ".csv"));

    // "*.*" matches any name, even with a trailing ';'. Patterns split at ';' match whole
    // extensions in any case. As the cases show, a name without an extension matches only when the
    // list holds "*.aaa".
    EXPECT_TRUE(MatchesExtensions("a.bin", "*.*"));
    EXPECT_TRUE(MatchesExtensions("a.bin", "*.*;"));
    EXPECT_TRUE(MatchesExtensions("a.TXT", "*.txt;*.csv"));
    EXPECT_TRUE(MatchesExtensions("a.csv", "*.txt;*.csv"));
    EXPECT_FALSE(MatchesExtensions("a.cs", "*.txt;*.csv"));
    EXPECT_FALSE(MatchesExtensions("a.xt", "*.txt"));
    EXPECT_FALSE(MatchesExtensions("README", "*.txt"));
    EXPECT_TRUE(MatchesExtensions("README", "*.txt;*.aaa"));
}

TEST(FilesPaths, UniqueFileNameCountsOnFromTwo) {
    TempDir dir;
    // A free name comes back unchanged. For a taken name, the separator and a counter from 2 go in
    // before the extension, and the counter rises past every taken name: list.csv and list_2.csv
    // exist, so the result is list_3.csv. An empty separator acts as "_".
    EXPECT_EQ(UniqueFileName(dir.file("list.csv"), "_"), dir.file("list.csv"));
    dir.write("list.csv", "x");
    EXPECT_EQ(UniqueFileName(dir.file("list.csv"), ""), dir.file("list_2.csv"));
    dir.write("list_2.csv", "x");
    EXPECT_EQ(UniqueFileName(dir.file("list.csv"), "_"), dir.file("list_3.csv"));
    // With another separator, list-2.csv is free, so counting starts again at 2.
    EXPECT_EQ(UniqueFileName(dir.file("list.csv"), "-"), dir.file("list-2.csv"));
    dir.write("notes", "x");
    EXPECT_EQ(UniqueFileName(dir.file("notes"), "_"), dir.file("notes_2"));
}

TEST(FilesPaths, TempFileForIsInTheTempFolderAndUnique) {
    std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(FolderExists(folder));
    std::string name = "orv_tempfile_probe_" + std::to_string(::getpid()) + ".txt";
    // Only the file name is kept, and it is placed in the temp folder. The process id in the name
    // keeps parallel runs apart.
    std::string first = TempFileFor("/some/where/" + name);
    EXPECT_EQ(first, folder + name);
    // The file must exist, or the second call would not move on to the _2 name.
    ASSERT_TRUE(AppendLine(first, "x", true));
    EXPECT_EQ(TempFileFor(name), folder + FileBaseName(name) + "_2.txt");
    std::filesystem::remove(first);
}

TEST(FilesPaths, ForceFolderAsksCreatesAndWarns) {
    TempDir dir;
    const std::string target = dir.file("a/b/c");
    {
        ScriptedOperator op;
        // With the second argument true, the operator is asked first. Cancel leaves the whole
        // chain a/b/c uncreated, while Ok creates all three levels.
        op.expect(BoxKind::Information, Buttons::OkCancel,
                  "The folder, " + target + " does not exist.  Would you like to create it?", Answer::Cancel);
        EXPECT_FALSE(ForceFolder(target, true, true, op));
        EXPECT_FALSE(FolderExists(target));
        op.verifyDone();
    }
    {
        ScriptedOperator op;
        op.expect(BoxKind::Information, Buttons::OkCancel,
                  "The folder, " + target + " does not exist.  Would you like to create it?", Answer::Ok);
        EXPECT_TRUE(ForceFolder(target, true, true, op));
        EXPECT_TRUE(FolderExists(target));
        op.verifyDone();
    }
    {
        ScriptedOperator op; // an existing folder: no question
        EXPECT_TRUE(ForceFolder(target, true, true, op));
        EXPECT_TRUE(op.boxes().empty());
    }
    // A file in the way: creation fails, shown only with ShowError.
    dir.write("file", "x");
    // A plain file as a parent makes creation fail. The warning box appears only when the third
    // argument is true.
    const std::string blocked = dir.file("file/sub");
    {
        ScriptedOperator op;
        op.expect(BoxKind::Warning, Buttons::Ok,
                  "An error was encountered while creating the folder, " + blocked, Answer::Ok);
        EXPECT_FALSE(ForceFolder(blocked, false, true, op));
        op.verifyDone();
    }
    {
        ScriptedOperator op;
        EXPECT_FALSE(ForceFolder(blocked, false, false, op));
        EXPECT_TRUE(op.boxes().empty());
    }
    {
        ScriptedOperator op; // roots and empty paths are never created, without a question
        EXPECT_FALSE(ForceFolder("/", true, true, op));
        EXPECT_FALSE(ForceFolder("  ", true, true, op));
        EXPECT_TRUE(op.boxes().empty());
    }
}

TEST(FilesPaths, ListFolderFiles) {
    TempDir dir;
    dir.write("b.txt", "");
    dir.write("a.TXT", "");
    dir.write("c.csv", "");
    dir.write("noext", "");
    std::filesystem::create_directory(dir.file("sub.txt"));
    ScriptedOperator op;
    std::vector<std::string> names{"stale"};
    // The old contents of names are replaced, and the results are sorted. A folder is skipped even
    // when its name matches ("sub.txt").
    ASSERT_TRUE(ListFolderFiles(op, dir.path(), "*.txt", false, false, names));
    EXPECT_EQ(names, (std::vector<std::string>{"a.TXT", "b.txt"}));
    // The fifth argument strips extensions from the names returned.
    ASSERT_TRUE(ListFolderFiles(op, dir.path(), "*.*", false, true, names));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "noext"}));
    std::string folder = dir.path();
    folder.pop_back(); // without its trailing slash
    // The fourth argument gives full paths. A folder given without its trailing slash still yields
    // paths with exactly one separator.
    ASSERT_TRUE(ListFolderFiles(op, folder, "*.csv;*.aaa", true, false, names));
    EXPECT_EQ(names, (std::vector<std::string>{dir.file("c.csv"), dir.file("noext")}));
    EXPECT_TRUE(op.boxes().empty());

    const std::string missing = dir.file("missing");
    op.expect(BoxKind::Information, Buttons::Ok, "Unable to change to the directory, " + missing + ".",
              Answer::Ok);
    // A missing folder brings an Information box, returns false and empties names.
    EXPECT_FALSE(ListFolderFiles(op, missing, "*.*", false, false, names));
    EXPECT_TRUE(names.empty());
    op.verifyDone();
}

TEST(FilesPaths, AppendLineCreatesAppendsAndRestarts) {
    TempDir dir;
    const std::string file = dir.file("log.txt");
    // Each call appends one line ending in a newline. A third argument of true starts the file
    // afresh.
    ASSERT_TRUE(AppendLine(file, "one"));
    ASSERT_TRUE(AppendLine(file, "two"));
    EXPECT_EQ(dir.read("log.txt"), "one\ntwo\n");
    ASSERT_TRUE(AppendLine(file, "fresh", true));
    EXPECT_EQ(dir.read("log.txt"), "fresh\n");
    // A failure is only the result: no folder is made for the file.
    EXPECT_FALSE(AppendLine(dir.file("missing/log.txt"), "x"));
    EXPECT_FALSE(FolderExists(dir.file("missing")));
}

TEST(FilesPaths, FolderExists) {
    TempDir dir;
    dir.write("f", "x");
    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_FALSE(FolderExists(dir.file("f")));
    EXPECT_FALSE(FolderExists(dir.file("none")));
    // Only an existing folder counts: a file, a missing path and the empty string all give false.
    EXPECT_FALSE(FolderExists(""));
}
