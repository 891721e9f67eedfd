// Where passwords are kept: never in Settings.ini. The store here is a file readable by its owner only
// (mode 0600) beside Settings.ini; a keyring-backed store can stand in behind the same interface.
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

// The name of the secrets file in the settings folder.
inline const char *kSecretsFileName = "Secrets.ini";

// The store for a settings folder (ends with "/").
std::shared_ptr<SecretStore> makeSecretStore(const std::string &settingsFolder);

} // namespace orv::core
