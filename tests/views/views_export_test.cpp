// The delimited export: heading and lines in the table's order, the trailing-delimiter rule, quoting
// that keeps columns in place, Cancel, an unwritable file and write errors in the middle.
#include "views/export_list.h"

#include "core/text.h"
#include "listdb/entry_fixture.h"

using namespace orv;
using namespace orv::test;
using views::ExportField;

namespace {

class Export : public EntryOnEngine {
protected:
    // Inserts through the server connection when pg is set, and otherwise through a bound
    // statement on the local handle.
    void add(const std::string &item, const std::string &group, const std::string &name = "",
             const std::string &city = "") {
        const char *sql =
            "INSERT INTO mailist (\"Item\", \"Category\", \"Name\", \"City\") VALUES ($1, $2, $3, $4)";
        if (pg)
            pg->exec(sql, {item, group, name, city});
        else
            listdb::Statement(db.handle(), sql).bindAll(item, group, name, city).run();
    }
    static views::ExportFields only(std::initializer_list<ExportField> chosen) {
        // Value-initialised, so every field is off and only the chosen ones are switched on,
        // indexed by the numeric value of ExportField.
        views::ExportFields f{};
        for (auto c : chosen)
            f[static_cast<std::size_t>(c)] = true;
        return f;
    }
    bool run(const std::string &file, const std::string &delim, const views::ExportFields &fields,
             bool backup = false) {
        listdb::Services ctx{op, progress};
        // The backup flag changes only the progress caption among the effects checked here.
        return views::exportlist(ctx, db.store(), file, "", delim, backup, fields);
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, Export, kEngines, engineName);

TEST_P(Export, HeadingThenOneLinePerEntryInAddressOrder) {
    add("zed@x.com", "gold");
    add("Amy@x.com", "");
    add("bob@x.com", "silver", "Bob Smith");
    ASSERT_TRUE(run(dir.file("out.csv"), ";", only({ExportField::Email, ExportField::Group})));
    // Lines come in address order, not insertion order, and nothing follows the last field: Amy's
    // empty group leaves just the trailing delimiter of her two fields.
    EXPECT_EQ(dir.read("out.csv"), "E-mail;Group\nAmy@x.com;\nbob@x.com;silver\nzed@x.com;gold\n");

    // Every field: the captions in their fixed order; an empty value leaves an empty place.
    ASSERT_TRUE(run(dir.file("all.csv"), "", views::allExportFields()));
    auto lines = dir.lines("all.csv");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "E-mail,Group,Full Name,First Name,Surname,Company,Address,City,State,ZIP,Country");
    EXPECT_EQ(lines[2], "bob@x.com,silver,Bob Smith,,,,,,,,");
    EXPECT_TRUE(op.boxes().empty());
    EXPECT_EQ(op.progressMessages.back(), "Exporting Entries");
}

TEST_P(Export, EmptyLinesAreNotWritten) {
    add("a@x.com", "gold");
    add("b@x.com", "");
    ASSERT_TRUE(run(dir.file("g.csv"), ",", only({ExportField::Group})));
    // b's only selected field is empty, so its line is dropped; with no field chosen even the
    // heading is left out.
    EXPECT_EQ(dir.read("g.csv"), "Group\ngold\n");
    ASSERT_TRUE(run(dir.file("none.csv"), ",", views::ExportFields{}));
    EXPECT_EQ(dir.read("none.csv"), "");
}

TEST_P(Export, ValuesHoldingTheDelimiterQuotesOrLineBreaksAreQuoted) {
    add("a@x.com", "gold;silver", "Smith, \"Bo\"", "Left\nRight");
    ASSERT_TRUE(
        run(dir.file("q.csv"), ";",
            only({ExportField::Email, ExportField::Group, ExportField::FullName, ExportField::City})));
    // Values holding the delimiter, a quote or a line break are put in quotes, with inner quotes
    // doubled.
    EXPECT_EQ(dir.read("q.csv"),
              "E-mail;Group;Full Name;City\na@x.com;\"gold;silver\";\"Smith, \"\"Bo\"\"\";\"Left\nRight\"\n");

    ASSERT_TRUE(
        run(dir.file("c.csv"), ",", only({ExportField::Email, ExportField::Group, ExportField::FullName})));
    auto line = dir.lines("c.csv").at(1);
    // Parsing with quotes honoured must give back three columns, so the comma inside the name does
    // not split it.
    auto cols = core::SplitDelimitedLine(line, ",", true, true);
    ASSERT_EQ(cols.size(), 3u) << line;
    EXPECT_EQ(cols[1], "gold;silver");
    EXPECT_EQ(cols[2], "Smith, \"Bo\"");
}

TEST_P(Export, CancelStopsAndKeepsWhatWasWritten) {
    for (int i = 0; i < 5; ++i)
        add("m" + std::to_string(i) + "@x.com", "g");
    // Cancel is raised at the third pump and confirmed, which leaves the heading and two entries
    // in the file.
    op.cancelAtPump(3).expect(BoxKind::Confirmation, Buttons::YesNo,
                              "Are you sure you want to cancel processing?", Answer::Yes);
    EXPECT_FALSE(run(dir.file("c.csv"), ",", only({ExportField::Email}), true));
    op.verifyDone();
    EXPECT_EQ(dir.read("c.csv"), "E-mail\nm0@x.com\nm1@x.com\n");
    EXPECT_EQ(op.progressMessages.back(), "Backing Up Entries");
    // The window was offered with a Cancel button and is closed after the stop.
    EXPECT_TRUE(op.progressCancellable);
    EXPECT_FALSE(op.progressOpen);

    // The next export is not stopped by that Cancel, even of a single entry (no progress window).
    runSql("DELETE FROM mailist WHERE \"Item\" <> 'm0@x.com'");
    // A single entry opens no progress window, and the earlier Cancel does not carry over to this
    // run.
    EXPECT_TRUE(run(dir.file("one.csv"), ",", only({ExportField::Email})));
    EXPECT_EQ(dir.read("one.csv"), "E-mail\nm0@x.com\n");
}

TEST_P(Export, UnwritableFileIsToldAndNothingRuns) {
    add("a@x.com", "g");
    const std::string bad = dir.file("missing/out.csv");
    // The folder does not exist, so the open fails and a plain box names the path before any row
    // is read.
    op.expect(BoxKind::Plain, Buttons::Ok, "Unable to write to the file, " + bad, Answer::Ok);
    EXPECT_FALSE(run(bad, ",", views::allExportFields()));
    op.verifyDone();
    EXPECT_EQ(op.progressOpenCount, 0);
}

TEST_P(Export, WriteErrorsAskPerLineAndAnIncompleteFileIsNoSuccess) {
    for (int i = 0; i < 45; ++i)
        add("m" + std::to_string(100 + i) + "@x.com", "g");
    // /dev/full takes the open but refuses every flush: the flush after the 20th entry fails.
    const std::string q = ".  Do you want to continue?";
    op.expect(BoxKind::Warning, Buttons::YesNo, "An error was encountered with line 20" + q, Answer::Yes)
        .expect(BoxKind::Warning, Buttons::YesNo, "An error was encountered with line 40" + q, Answer::No);
    EXPECT_FALSE(run("/dev/full", ",", views::allExportFields()));
    op.verifyDone();

    // A fresh operator has an empty script and its own counters for the second run.
    ScriptedOperator op2;
    core::Progress progress2{op2};
    op2.expect(BoxKind::Warning, Buttons::YesNo, "An error was encountered with line 20" + q, Answer::Yes)
        .expect(BoxKind::Warning, Buttons::YesNo, "An error was encountered with line 40" + q, Answer::Yes)
        .expect(BoxKind::Plain, Buttons::Ok, "Unable to write to the file, /dev/full", Answer::Ok);
    listdb::Services ctx{op2, progress2};
    EXPECT_FALSE(views::exportlist(ctx, db.store(), "/dev/full", "", ",", false, views::allExportFields()));
    op2.verifyDone();
}

TEST(ExportFields, NamesOfTheCheckListHeadingAndColumns) {
    // Names match without regard to case, as a caption ("E-mail") or a column ("Item",
    // "Salutation"); unknown or empty names give no field.
    EXPECT_EQ(views::exportFieldByName("email"), ExportField::Email);
    EXPECT_EQ(views::exportFieldByName("E-mail"), ExportField::Email);
    EXPECT_EQ(views::exportFieldByName("Item"), ExportField::Email);
    EXPECT_EQ(views::exportFieldByName("full name"), ExportField::FullName);
    EXPECT_EQ(views::exportFieldByName("Salutation"), ExportField::FirstName);
    EXPECT_EQ(views::exportFieldByName("zip"), ExportField::ZIP);
    EXPECT_FALSE(views::exportFieldByName("Bounces"));
    EXPECT_FALSE(views::exportFieldByName(""));
}

} // namespace
