// The harvest windows on the offscreen platform: "Add Addresses from Mail Store Folders..." through the
// harvest dialog and step 2 into a group, and "Add Addresses from File Folders..." through the
// file-folder dialog (its type filter, the dialog again for a folder without such files) and step 2.
#include "support/desktop_fixture.h"
#include "ui/incoming/ol_folder_tree.h"
#include "ui/incoming/tdlg_get_more.h"
#include "ui/incoming/tdlg_scan_folder.h"
#include "ui/views/tdlg_enter_more.h"
#include "window_watch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QtTest/QTest>
#include <sys/stat.h>

namespace orv::test {
namespace {

// Starts the desktop with its list and adds two folders: a Maildir store and a plain folder of
// files to scan.
class HarvestWindowsTest : public DesktopWithList {
protected:
    TempDir mail, files;

    void SetUp() override {
        startWithList({"members", "news"}, {}, "members");
        // The root's cur/new/tmp make the inbox; ".Lists.Old" is named as a child of ".Lists", so
        // only a scan with subfolders reaches it.
        for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp",
                              ".Lists.Old", ".Lists.Old/cur", ".Lists.Old/new", ".Lists.Old/tmp"})
            ::mkdir(mail.file(d).c_str(), 0700);
        app.settings.MailStore.Path = mail.path();
    }
    void deliver(const std::string &folder, int n, const std::string &from, const std::string &body = "hi") {
        // Each message has its own Message-ID made from n.
        mail.write(folder + "/new/" + std::to_string(1700000000 + n) + ".M1P1.host",
                   "From: " + from + "\r\nTo: list@example.org\r\nSubject: hello\r\nMessage-ID: <h" +
                       std::to_string(n) + "@example.com>\r\n\r\n" + body + "\r\n");
    }
    // Step 2: its caption, heading and lines checked, the addresses added to the group.
    void addInStep2(const QString &heading, const QStringList &lines, const QString &group, bool &shown) {
        // The handler is registered before the click that opens step 2; heading, lines and group
        // are captured by copy because it runs after this function returns, and shown by reference
        // so the test sees it.
        whenModalOf<ui::TdlgEnterMore>([=, &shown](ui::TdlgEnterMore &step2) {
            shown = true;
            EXPECT_EQ(step2.windowTitle().toStdString(), "Process Addresses (Step 2 of 2)");
            EXPECT_EQ(step2.lblHeading->text().toStdString(), heading.toStdString());
            EXPECT_FALSE(step2.btnPaste->isVisible());
            EXPECT_FALSE(step2.btnLoad->isVisible());
            // The list holds one address per line, joined with '\n'.
            EXPECT_EQ(step2.memin->toPlainText().toStdString(), lines.join('\n').toStdString());
            EXPECT_TRUE(step2.rdbadd->isChecked()); // the default choice
            step2.edtcategory->setCurrentText(group);
            step2.btnOK->click();
        });
    }
    std::int64_t inGroup(const std::string &group) {
        // A failed query gives -1, told apart from an empty group's 0.
        return listdb::queryInt(app.db.handle(),
                                "SELECT COUNT(*) FROM mailist WHERE Category = '" + group + "'")
            .value_or(-1);
    }
};

TEST_F(HarvestWindowsTest, SendersOfAFolderGoIntoAGroupThroughStep2) {
    deliver(".Lists", 1, "ann@example.com");
    deliver(".Lists", 2, "\"Smith, Carl\" <carl@example.com>");
    deliver(".Lists", 3, "ANN@example.com", "write to body@example.net");
    deliver(".Lists.Old", 4, "dora@example.com");
    bool picked = false, shown = false;
    whenModalOf<ui::TdlgGetMore>([&](ui::TdlgGetMore &dialog) {
        picked = true;
        EXPECT_EQ(dialog.windowTitle().toStdString(),
                  "Scan Mail Store Folders for E-mail Addresses (Step 1 of 2)");
        // QTRY_VERIFY polls while the folder tree is filled, until it has its one top item.
        QTRY_VERIFY(dialog.trvOLFolders->topLevelItemCount() == 1);
        EXPECT_FALSE(dialog.btnOK->isEnabled()); // no folder chosen yet
        ASSERT_TRUE(dialog.trvOLFolders->selectPath("Mail//Lists"));
        EXPECT_TRUE(dialog.btnOK->isEnabled());
        dialog.chkfrom->setChecked(false);
        // With the sender source unticked, OK is disabled even though a folder is chosen.
        EXPECT_FALSE(dialog.btnOK->isEnabled()); // no source ticked
        dialog.chkfrom->setChecked(true);
        // Subfolders are ticked, so dora in ".Lists.Old" is among the three addresses.
        dialog.chkSubFolders->setChecked(true);
        // Step 2's handler is set inside step 1's, before OK is clicked to open it.
        addInStep2("The following 3 addresses were retrieved from the specified folder:",
                   {"ANN@example.com", "Carl Smith <carl@example.com>", "dora@example.com"}, "news", shown);
        dialog.btnOK->click();
    });
    frmmain->findChild<QAction *>("mkScanFoldersClick")->trigger();
    EXPECT_TRUE(picked);
    EXPECT_TRUE(shown);
    EXPECT_EQ(inGroup("news"), 3);
    // A total of 3 entries means all of them went into "news".
    EXPECT_EQ(app.db.countEntries(), 3);
    op.verifyDone();
}

TEST_F(HarvestWindowsTest, WithTheDefaultInboxOnlyTheInboxIsReadAndLeftUnread) {
    app.settings.RetrieveMethod = core::RetrieveDefaultInbox;
    // An empty folder name puts the messages in the root inbox's new/.
    deliver("", 1, "ann@example.com");
    deliver("", 2, "bob@example.com");
    bool shown = false;
    whenModalOf<ui::TdlgGetMore>([&](ui::TdlgGetMore &dialog) {
        EXPECT_EQ(dialog.lblHeading->text().toStdString(),
                  "For retrieval from other mail programs, only the default folder (inbox) can be searched.");
        QTreeWidgetItem *top = dialog.trvOLFolders->topLevelItem(0);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->text(0).toStdString(), "Mail Software");
        EXPECT_EQ(top->child(0)->text(0).toStdString(), "Default Mail Folder");
        EXPECT_FALSE(dialog.chkSubFolders->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.btnOK->isEnabled());
        whenModalOf<ui::TdlgEnterMore>([&](ui::TdlgEnterMore &step2) {
            shown = true;
            EXPECT_EQ(step2.memin->toPlainText().toStdString(), "ann@example.com\nbob@example.com");
            // Cancel in step 2 must process nothing, so the entry count stays 0.
            step2.reject(); // Cancel: nothing is processed
        });
        dialog.btnOK->click();
    });
    frmmain->findChild<QAction *>("mkScanFoldersClick")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(app.db.countEntries(), 0);
    // The message files stay in new/ rather than moving to cur/.
    EXPECT_TRUE(mail.exists("new/1700000001.M1P1.host")); // read without marking: still new
    EXPECT_TRUE(mail.exists("new/1700000002.M1P1.host"));
    op.verifyDone();
}

TEST_F(HarvestWindowsTest, AFolderOfTextFilesGivesItsAddressesToStep2) {
    files.write("a.txt", "Write to ann@example.com or to bob@example.org\n");
    // The upper-case ".TXT" is still picked up by the "*.txt" mask, and ann, found again here, is
    // listed once.
    files.write("b.TXT", "carl@example.net\nann@example.com\n");
    // A ".csv" file is left out by the "*.txt" mask, so dora is not in the list.
    files.write("c.csv", "dora@example.com\n");
    ::mkdir(files.file("empty").c_str(), 0700);
    files.write("empty/only.csv", "erin@example.com\n");
    // The dialog's last folder is set to "empty", which holds only a ".csv" file, to bring on the
    // warning.
    QSettings().setValue("Layout.ini/ScanFolder/LastFolder", QString::fromStdString(files.file("empty")));
    // The folder without its trailing "/", as the dialog reports a folder.
    const std::string folder = files.path().substr(0, files.path().size() - 1);
    op.expect(BoxKind::Warning, Buttons::Ok,
              "No files of the specified type could be found in the folder, " + files.file("empty") + "!",
              Answer::Ok);
    bool shown = false;
    whenModalOf<ui::TdlgScanFolder>([&](ui::TdlgScanFolder &first) {
        EXPECT_EQ(first.folder(), files.file("empty")); // the last folder used
        EXPECT_EQ(first.masks(), "*.txt");
        // A folder with no text file: the warning, then the dialog again.
        whenModalOf<ui::TdlgScanFolder>([&](ui::TdlgScanFolder &second) {
            second.setFolder(QString::fromStdString(folder));
            EXPECT_EQ(second.folder(), folder);
            addInStep2("The following 3 addresses were retrieved from your file folder:",
                       {"ann@example.com", "bob@example.org", "carl@example.net"}, "members", shown);
            second.btnNext1->click();
        });
        first.btnNext1->click();
    });
    frmmain->findChild<QAction *>("ScanFileFoldersforAddresses1Click")->trigger();
    EXPECT_TRUE(shown);
    // The three addresses went into "members", the group set in step 2.
    EXPECT_EQ(inGroup("members"), 3);
    op.verifyDone();
}

} // namespace
} // namespace orv::test
