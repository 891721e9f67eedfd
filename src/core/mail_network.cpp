// Finding and loading the mail-network module: beside the program (a portable install or a build
// folder), in the library folder of an installed program, else in the build folder it was made in.
#include "core/mail_network.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <vector>

// The build sets both; a target that compiles this file on its own looks beside itself.
#ifndef ORV_MODULE_INSTALL_DIR
#define ORV_MODULE_INSTALL_DIR "."
#endif
#ifndef ORV_MODULE_BUILD_DIR
#define ORV_MODULE_BUILD_DIR "."
#endif

namespace orv::core {

namespace {
const char *kModule = "orvantis-mailnet.so";

std::vector<std::string> places() {
    std::vector<std::string> out;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return out;
    out.push_back((self.parent_path() / kModule).string());
    out.push_back((self.parent_path() / ORV_MODULE_INSTALL_DIR / kModule).lexically_normal().string());
    // The build folder only for programs inside it (the tests): an installed program never loads code
    // from the folder it happened to be built in.
    const std::string build = std::filesystem::weakly_canonical(ORV_MODULE_BUILD_DIR, ec).string() + "/";
    if (!ec && self.string().rfind(build, 0) == 0)
        out.push_back(build + kModule);
    return out;
}

void *loadModule(std::string &failure) {
    for (const std::string &path : places()) {
        if (!std::filesystem::exists(path))
            continue;
        if (void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        const char *why = ::dlerror();
        failure =
            "The mail-network module " + path + " could not be loaded: " + (why ? why : "unknown error");
        return nullptr;
    }
    failure = std::string("The mail-network module (") + kModule + ") is not installed";
    return nullptr;
}
} // namespace

void *mailNetworkSymbol(const char *name) {
    static std::once_flag once;
    static void *module = nullptr;
    static std::string failure;
    std::call_once(once, [] { module = loadModule(failure); });
    if (!module)
        throw MailNetworkMissing(failure);
    void *symbol = ::dlsym(module, name);
    if (!symbol)
        throw MailNetworkMissing(std::string("The mail-network module lacks ") + name);
    return symbol;
}

} // namespace orv::core
