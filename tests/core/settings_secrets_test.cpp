// Passwords: kept in the owner-only secrets file, never in Settings.ini or any other file, moved out of
// an old Settings.ini, and never lost when the secret store refuses them.
#include "core/logs.h"
#include "core/secrets.h"
#include "core/settings.h"
#include "support/settings_home.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace orv;
namespace fs = std::filesystem;

namespace {
struct Home : test::SettingsHome {
    // Every file under the home except the secrets file that holds the text.
    std::vector<std::string> filesHolding(const std::string &text) {
        // Walks every regular file under the home, at any depth. Any file named like the secrets
        // file is skipped. Each remaining file is read through its path relative to the home, and
        // its full path is collected when it contains the text.
        std::vector<std::string> found;
        for (const auto &e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().filename() != core::kSecretsFileName &&
                dir.read(fs::relative(e.path(), dir.path()).string()).find(text) != std::string::npos)
                found.push_back(e.path().string());
        return found;
    }
};

// A secret store that refuses every write.
struct RefusingStore : core::SecretStore {
    // Nothing is ever found, and every put fails, so a save through this store cannot place a
    // password.
    std::optional<std::string> get(const std::string &) override { return std::nullopt; }
    bool put(const std::string &, const std::string &) override { return false; }
    const char *kind() const override { return "test"; }
};
} // namespace

// The passwords contain a blank, a newline, a backslash and '=' to test values an ini line would
// mangle. The debug log is on, so the search at 365 also covers it.
TEST(SettingsSecrets, PasswordsLiveOnlyInTheOwnerOnlyFile) {
    Home h;
    core::Logs logs;
    logs.setAppPath(h.dir.path());
    logs.setDebugLogging(true);
    auto s = h.make();
    s->logs = &logs;
    s->Loadentries(h.op);
    s->SmtpPassword = "smtp-Secret 1";
    s->ProfilePassword = " profile\nline ";
    s->MailStorePassword = "imap\\pass=word";
    ASSERT_TRUE(s->SaveEntries(h.op));

    for (const char *secret : {"smtp-Secret", "profile", "imap\\pass"})
        EXPECT_TRUE(h.filesHolding(secret).empty()) << secret;
    std::string ini = h.dir.read("Config/Settings.ini");
    // Settings.ini must not contain the word Password at all, not even as an empty key.
    EXPECT_EQ(ini.find("Password"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((h.dir.path() + "Config/" + core::kSecretsFileName).c_str(), &st), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto back = h.make();
    ASSERT_TRUE(back->Loadentries(h.op));
    EXPECT_EQ(back->SmtpPassword, "smtp-Secret 1");
    EXPECT_EQ(back->ProfilePassword, " profile\nline ");
    EXPECT_EQ(back->MailStorePassword, "imap\\pass=word");

    back->SmtpPassword.clear(); // forgetting a password removes it from the store
    ASSERT_TRUE(back->SaveEntries(h.op));
    // get yields an empty optional once the cleared password has been removed by the save.
    EXPECT_FALSE(
        core::FileSecretStore(h.dir.path() + "Config/" + core::kSecretsFileName).get("SmtpPassword"));
}

// An old file with CRLF line ends holds the passwords in Servers and MailStore. After loading and
// saving, only the secret store holds them, while the other keys stay in Settings.ini.
TEST(SettingsSecrets, PasswordOfAnOldSettingsFileMovesOut) {
    Home h;
    h.dir.write("Config/Settings.ini", "[Servers]\r\nSMTPHost=mail.example.org\r\nSmtpPassword=old-pass\r\n"
                                       "[MailStore]\r\nPassword=old-imap\r\n");
    auto s = h.make();
    ASSERT_TRUE(s->Loadentries(h.op));
    EXPECT_EQ(s->SmtpPassword, "old-pass");
    EXPECT_EQ(s->MailStorePassword, "old-imap");
    ASSERT_TRUE(s->SaveEntries(h.op));
    EXPECT_TRUE(h.filesHolding("old-pass").empty());
    EXPECT_TRUE(h.filesHolding("old-imap").empty());
    EXPECT_NE(h.dir.read("Config/Settings.ini").find("SMTPHost=mail.example.org"), std::string::npos);
    auto back = h.make();
    back->Loadentries(h.op);
    EXPECT_EQ(back->SmtpPassword, "old-pass");
    EXPECT_EQ(back->MailStorePassword, "old-imap");
}

TEST(SettingsSecrets, RefusedStoreKeepsTheOldValueAndWarns) {
    Home h;
    h.dir.write("Config/Settings.ini", "[Servers]\nSmtpPassword=old-pass\n");
    auto s = h.make();
    // The refusing store is set before loading, so every read and write of a secret goes through
    // it.
    s->setSecretStore(std::make_shared<RefusingStore>());
    s->Loadentries(h.op);
    s->SmtpPassword = "new-pass";
    h.op.expect(test::BoxKind::Warning, test::Buttons::Ok,
                "Error encountered writing your settings to the registry!", test::Answer::Ok);
    // A refused put makes the whole save fail with the settings warning.
    EXPECT_FALSE(s->SaveEntries(h.op));
    h.op.verifyDone();
    std::string ini = h.dir.read("Config/Settings.ini");
    EXPECT_NE(ini.find("SmtpPassword=old-pass"), std::string::npos); // not lost
    EXPECT_EQ(ini.find("new-pass"), std::string::npos);              // and never written there
}

// A directory where the secrets file belongs makes loading fail with the loading warning.
TEST(SettingsSecrets, UnreadableSecretsFileIsALoadingError) {
    Home h;
    fs::create_directories(h.dir.path() + "Config/" + core::kSecretsFileName);
    auto s = h.make();
    h.op.expect(test::BoxKind::Warning, test::Buttons::Ok,
                "Error encountered loading user settings from your settings file!", test::Answer::Ok);
    EXPECT_FALSE(s->Loadentries(h.op));
    h.op.verifyDone();
}
