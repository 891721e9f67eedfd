// Where passwords are kept: never in Settings.ini. The desktop keyring when a Secret Service answers on
// the session bus, else a file readable by its owner only (mode 0600) beside Settings.ini.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace orv::core {

struct SecretStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret of that name; nullopt when none is kept. Throws SecretStoreError when the store
    // cannot be read.
    virtual std::optional<std::string> get(const std::string &name) = 0;
    // Keeps the value (an empty value forgets the secret); false when it could not be stored.
    virtual bool put(const std::string &name, const std::string &value) = 0;
    // A short word for messages: "file" or "keyring".
    virtual const char *kind() const = 0;
};

// Secrets in one INI file (section "Secrets"), written atomically with mode 0600.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> get(const std::string &name) override;
    bool put(const std::string &name, const std::string &value) override;
    const char *kind() const override { return "file"; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Secrets in the desktop keyring (Secret Service through libsecret), one item per name and settings
// folder (attributes key=<name>, folder=<settings folder>), so that each home keeps its own passwords.
// An item of the earlier form, keyed by name only, is moved to this folder's key on first read. A
// secret still in the file of an earlier run without a keyring is read from there and leaves the file
// when it is next kept, so that switching stores loses nothing.
class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(std::string settingsFolder,
                                std::shared_ptr<FileSecretStore> earlierFile = nullptr);
    std::optional<std::string> get(const std::string &name) override;
    bool put(const std::string &name, const std::string &value) override;
    const char *kind() const override { return "keyring"; }

private:
    std::optional<std::string> takeNameOnlyItem(const std::string &name);
    std::string folder_;
    std::shared_ptr<FileSecretStore> file_;
};

// The name of the secrets file in the settings folder.
inline const char *kSecretsFileName = "Secrets.ini";

// Whether a Secret Service owns its name on the session bus. False at once without a session bus
// address; otherwise asks the bus and gives up after timeoutMs, so a dead bus never holds a start-up.
bool secretServiceAvailable(int timeoutMs = 500);

// The store for a settings folder (ends with "/"): the keyring when a Secret Service answers, else the
// owner-only file.
std::shared_ptr<SecretStore> makeSecretStore(const std::string &settingsFolder);

} // namespace orv::core
