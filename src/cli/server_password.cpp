// Keeping and finding the password of a server list's URI in the secret store.
#include "cli/server_password.h"

#include "core/secrets.h"

#include <iostream>

namespace orv::cli {

std::optional<std::string> serverPassword(CommandContext &ctx, const listdb::PgUri &target) {
    core::SecretStore &secrets = ctx.app.settings.secrets();
    const std::string name = listdb::pgSecretName(target.uri);
    if (!target.password)
        return secrets.get(name).value_or("");
    if (!secrets.put(name, *target.password)) {
        std::cerr << "ERROR: the password could not be kept in the " << secrets.kind() << "\n";
        return std::nullopt;
    }
    std::cerr << "INFORMATION: the password was taken out of the URI and kept in the " << secrets.kind()
              << "\n";
    return target.password;
}

} // namespace orv::cli
