// Choosing the secret store: the file without a session bus or when nothing answers on it (quickly), the
// keyring when a Secret Service is there; secrets round-trip through a real keyring in a private session,
// each settings folder keeping its own, and items of the earlier name-only form move to the first reader.
#include "core/secrets.h"
#include "core/settings.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, passed unchanged to dbus-daemon so the bus inherits the test's
// variables.
extern char **environ;

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Sets (or with nullptr removes) an environment variable for one scope.
struct EnvVar {
    std::string name;
    // The value before this scope, or empty when the variable was unset, so the destructor can
    // tell restoring from removing.
    std::optional<std::string> old;
    EnvVar(const char *n, const char *value) : name(n) {
        if (const char *v = std::getenv(n))
            old = v;
        // A null value unsets the variable rather than setting it to an empty string; the tests
        // use the two as separate states.
        value ? ::setenv(n, value, 1) : ::unsetenv(n);
    }
    // Nested EnvVars of one name unwind innermost first, so the value from before the outermost
    // one comes back last.
    ~EnvVar() { old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str()); }
};

// Splits PATH at colons and reports whether any entry holds an executable of that name; an unset
// PATH falls back to /usr/bin:/bin.
bool onPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    // The <= lets the text after the last colon be checked: with PATH "/a:/b", find gives npos on
    // /b and end becomes the string's size.
    for (size_t start = 0; start <= p.size();) {
        size_t end = p.find(':', start);
        if (end == std::string::npos)
            end = p.size();
        if (::access((p.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Every test's main leaves the user's session bus: no test can reach the user's keyring.
TEST(SecretStoreChoice, TestsRunWithoutTheUsersSessionBus) {
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(address, nullptr);
    // rfind from position 0 is a prefix test: the address must begin with a socket path under
    // /dev/null, where no bus can listen.
    EXPECT_EQ(std::string(address).rfind("unix:path=/dev/null/", 0), 0u) << address;
    EXPECT_FALSE(core::secretServiceAvailable());
}

TEST(SecretStoreChoice, FileStoreWithoutASessionBus) {
    test::TempDir dir;
    // Both an unset variable and an empty one must give the file store.
    for (const char *address : {static_cast<const char *>(nullptr), ""}) {
        EnvVar bus("DBUS_SESSION_BUS_ADDRESS", address);
        EXPECT_FALSE(core::secretServiceAvailable());
        auto store = core::makeSecretStore(dir.path());
        EXPECT_STREQ(store->kind(), "file");
        auto *file = dynamic_cast<core::FileSecretStore *>(store.get());
        ASSERT_NE(file, nullptr);
        // The file store sits in the given folder under the shared secrets file name.
        EXPECT_EQ(file->path(), dir.path() + core::kSecretsFileName);
    }
}

TEST(SecretStoreChoice, FileStoreQuicklyWhenNothingAnswersOnTheBus) {
    test::TempDir dir;
    // A socket path in the temporary folder that nothing listens on, so nothing answers on the
    // bus.
    std::string address = "unix:path=" + dir.path() + "no-bus-here";
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    auto start = std::chrono::steady_clock::now();
    auto store = core::makeSecretStore(dir.path());
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_STREQ(store->kind(), "file");
    // Two seconds bounds the probe of a silent bus.
    EXPECT_LT(took, std::chrono::seconds(2));
}

// A private session bus with gnome-keyring's Secret Service on it, homed in a temporary folder.
class KeyringSession : public ::testing::Test {
protected:
    test::TempDir home;
    // -1 means not started; TearDown signals only positive pids, so a skipped or failed SetUp
    // leaves nothing to kill.
    pid_t busPid = -1, keyringPid = -1;
    std::string address;

    void SetUp() override {
        if (!onPath("dbus-daemon") || !onPath("gnome-keyring-daemon")) {
            // Under CI a missing daemon fails the test instead of skipping it.
            if (std::getenv("CI"))
                FAIL() << "dbus-daemon and gnome-keyring-daemon are needed under CI";
            GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon not installed";
        }
        startBus();
        ASSERT_FALSE(address.empty());
        startKeyring();
        // The address applies only until SetUp returns, so each test sets it again for its own
        // scope; the probe retries up to 100 times 50 ms, about five seconds.
        EnvVar bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
        for (int i = 0; i < 100 && !core::secretServiceAvailable(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(core::secretServiceAvailable()) << "the keyring did not come up";
    }
    void TearDown() override {
        // The keyring is stopped before the bus it is registered on, and waitpid reaps each child.
        for (pid_t pid : {keyringPid, busPid})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }

    // Spawns a session bus that prints its address into the pipe: the child's stdout becomes the
    // pipe's write end, and the read end is closed in the child.
    void startBus() {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[1]);
        // unix:dir makes the bus choose a socket name inside the temporary home.
        std::string listen = "--address=unix:dir=" + home.path();
        const char *argv[] = {"dbus-daemon",       "--session",    "--nofork",
                              "--print-address=1", listen.c_str(), nullptr};
        int rc = posix_spawnp(&busPid, "dbus-daemon", &fa, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        ASSERT_EQ(rc, 0);
        char buf[512];
        // One read of at most 511 bytes; if it yields nothing, the address stays empty and SetUp's
        // assertion stops the test.
        ssize_t n = ::read(out[0], buf, sizeof buf - 1);
        ::close(out[0]);
        if (n > 0) {
            address.assign(buf, static_cast<size_t>(n));
            // Strips the line end printed after the address.
            while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
                address.pop_back();
        }
    }

    // Starts the keyring with a minimal environment that points all of its folders into the
    // temporary home, and feeds it the login password on stdin.
    void startKeyring() {
        for (const char *d : {"data", "config", "run"})
            fs::create_directories(home.path() + d);
        // The runtime folder is made owner-only: read, write and execute for the owner, nothing
        // for anyone else.
        fs::permissions(home.path() + "run", fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + address,
                                        "HOME=" + home.path(),
                                        "XDG_DATA_HOME=" + home.path() + "data",
                                        "XDG_CONFIG_HOME=" + home.path() + "config",
                                        "XDG_RUNTIME_DIR=" + home.path() + "run",
                                        "PATH=" +
                                            std::string(std::getenv("PATH") ? std::getenv("PATH") : "")};
        // envp points into the strings of env, which must stay alive until posix_spawnp has run.
        std::vector<char *> envp;
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_addclose(&fa, in[0]);
        // The daemon's stdout goes to /dev/null, so nothing it prints reaches the test output.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        const char *argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
                              nullptr};
        int rc = posix_spawnp(&keyringPid, "gnome-keyring-daemon", &fa, nullptr, const_cast<char **>(argv),
                              envp.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        // The login keyring's password, read once from stdin: a throwaway for this session.
        const char pw[] = "keyring-test";
        // The password is written without its terminating NUL, and closing the pipe gives the
        // daemon end of file.
        ASSERT_EQ(::write(in[1], pw, sizeof pw - 1), static_cast<ssize_t>(sizeof pw - 1));
        ::close(in[1]);
        ASSERT_EQ(rc, 0);
    }
};

TEST_F(KeyringSession, SecretsRoundTripThroughTheKeyring) {
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    std::string folder = home.path() + "Config/";
    fs::create_directories(folder);
    auto store = core::makeSecretStore(folder);
    ASSERT_STREQ(store->kind(), "keyring");

    EXPECT_EQ(store->get("SmtpPassword"), std::nullopt);
    // Leading and trailing spaces, non-ASCII bytes, a newline and a backslash must all come back
    // byte for byte.
    const std::string tricky = " p\xC3\xA4ss\nword\\ ";
    ASSERT_TRUE(store->put("SmtpPassword", tricky));
    ASSERT_TRUE(store->put("MailStorePassword", "imap-pw"));
    EXPECT_EQ(store->get("SmtpPassword"), tricky);
    EXPECT_EQ(store->get("MailStorePassword"), "imap-pw");
    ASSERT_TRUE(store->put("SmtpPassword", "changed"));
    EXPECT_EQ(store->get("SmtpPassword"), "changed");
    // Storing an empty string removes the item: get then gives nullopt, while the other name
    // stays.
    ASSERT_TRUE(store->put("SmtpPassword", ""));
    EXPECT_EQ(store->get("SmtpPassword"), std::nullopt);
    EXPECT_EQ(store->get("MailStorePassword"), "imap-pw");
    // The keyring store writes no secrets file beside the settings.
    EXPECT_FALSE(fs::exists(folder + core::kSecretsFileName));
}

TEST_F(KeyringSession, PasswordsOfTheFileMoveIntoTheKeyring) {
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    std::string folder = home.path() + "Config/";
    fs::create_directories(folder);
    // A password left in the file, as a run without a keyring would store it.
    core::FileSecretStore file(folder + core::kSecretsFileName);
    ASSERT_TRUE(file.put("SmtpPassword", "from-a-headless-run"));

    core::Settings s(home.path(), folder);
    ASSERT_STREQ(s.secrets().kind(), "keyring");
    // Read through the keyring choice, the value first written to the file is still returned.
    EXPECT_EQ(s.secrets().get("SmtpPassword"), "from-a-headless-run");
    ASSERT_TRUE(s.secrets().put("SmtpPassword", "from-a-headless-run"));
    EXPECT_EQ(file.get("SmtpPassword"), std::nullopt) << "the file keeps no copy once the keyring has it";
    EXPECT_EQ(s.secrets().get("SmtpPassword"), "from-a-headless-run");
}

TEST_F(KeyringSession, EachSettingsFolderKeepsItsOwnSecrets) {
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    std::string a = home.path() + "A/Config/", b = home.path() + "B/Config/";
    core::KeyringSecretStore storeA(a), storeB(b);
    ASSERT_TRUE(storeA.put("SmtpPassword", "pw-of-a"));
    EXPECT_EQ(storeB.get("SmtpPassword"), std::nullopt);
    ASSERT_TRUE(storeB.put("SmtpPassword", "pw-of-b"));
    EXPECT_EQ(storeA.get("SmtpPassword"), "pw-of-a");
    EXPECT_EQ(storeB.get("SmtpPassword"), "pw-of-b");
    ASSERT_TRUE(storeB.put("SmtpPassword", ""));
    EXPECT_EQ(storeB.get("SmtpPassword"), std::nullopt);
    EXPECT_EQ(storeA.get("SmtpPassword"), "pw-of-a");
    // The same folder written another way is the same folder.
    EXPECT_EQ(core::KeyringSecretStore(home.path() + "A/./Config/").get("SmtpPassword"), "pw-of-a");
}

TEST_F(KeyringSession, AnItemKeyedByNameOnlyMovesToTheFirstFolderThatReadsIt) {
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    // An item as earlier versions stored it: the same schema, the name only.
    SecretSchema earlier{};
    earlier.name = "com.tamberlyn.Orvantis";
    earlier.flags = SECRET_SCHEMA_NONE;
    earlier.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GError *error = nullptr;
    // Stored with the libsecret call directly into the default collection; the variadic attributes
    // are name and value pairs ended by nullptr.
    ASSERT_TRUE(secret_password_store_sync(&earlier, SECRET_COLLECTION_DEFAULT, "Orvantis SmtpPassword",
                                           "from-before", nullptr, &error, "key", "SmtpPassword", nullptr))
        << (error ? error->message : "");

    core::KeyringSecretStore first(home.path() + "A/Config/"), second(home.path() + "B/Config/");
    // The first reader gets the earlier item and takes it over for folder A.
    EXPECT_EQ(first.get("SmtpPassword"), "from-before");
    EXPECT_EQ(second.get("SmtpPassword"), std::nullopt) << "the earlier item has moved, not been copied";
    // Read again, A still finds it, now as its own item.
    EXPECT_EQ(first.get("SmtpPassword"), "from-before");
    // The earlier form is gone from the keyring: only the folder's item matches the name.
    GList *left = secret_password_search_sync(&earlier, SECRET_SEARCH_ALL, nullptr, &error, "key",
                                              "SmtpPassword", nullptr);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(g_list_length(left), 1u);
    // Each result holds a GObject reference, so the list and every entry are released together.
    g_list_free_full(left, g_object_unref);
}

} // namespace
