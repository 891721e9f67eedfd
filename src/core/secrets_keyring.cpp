// The desktop keyring as secret store (libsecret), and the choice between it and the owner-only file.
// The choice never blocks: no session bus means the file at once, and the bus is asked with a deadline.
#include "core/secrets.h"

#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>
#include <libsecret/secret.h>

namespace orv::core {

namespace {

const SecretSchema *schema() {
    static const SecretSchema s = [] {
        SecretSchema x{};
        x.name = "com.tamberlyn.Orvantis";
        x.flags = SECRET_SCHEMA_NONE;
        x.attributes[0].name = "key";
        x.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        x.attributes[1].name = "folder"; // the settings folder: one item per home
        x.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return x;
    }();
    return &s;
}

// Takes the error's text and frees it; the text names the failure only, never a value.
std::string takeMessage(GError *error) {
    std::string m = error && error->message ? error->message : "unknown error";
    g_clear_error(&error);
    return m;
}

struct Connecting {
    GDBusConnection *connection = nullptr;
    bool done = false;
};

void connected(GObject *, GAsyncResult *result, gpointer data) {
    auto *c = static_cast<Connecting *>(data);
    c->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
    c->done = true;
}

gboolean deadlinePassed(gpointer data) {
    g_cancellable_cancel(static_cast<GCancellable *>(data));
    return G_SOURCE_REMOVE;
}

// A private connection to the bus at that address, given up (cancelled) after timeoutMs. Private so
// that a failed or slow probe leaves no shared connection behind.
GDBusConnection *connectWithin(const char *address, int timeoutMs) {
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable *cancel = g_cancellable_new();
    GSource *timer = g_timeout_source_new(static_cast<guint>(timeoutMs));
    g_source_set_callback(timer, deadlinePassed, cancel, nullptr);
    g_source_attach(timer, context);

    Connecting c;
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancel, connected, &c);
    while (!c.done) // a cancelled attempt still ends with its callback
        g_main_context_iteration(context, TRUE);

    g_source_destroy(timer);
    g_source_unref(timer);
    g_object_unref(cancel);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return c.connection;
}

} // namespace

bool secretServiceAvailable(int timeoutMs) {
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return false;
    gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    GDBusConnection *bus = connectWithin(address, timeoutMs);
    if (!bus)
        return false;
    bool owned = false;
    gint64 leftMs = (deadline - g_get_monotonic_time()) / 1000;
    if (leftMs > 0) {
        GVariant *reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
            static_cast<gint>(leftMs), nullptr, nullptr);
        if (reply) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            owned = has;
            g_variant_unref(reply);
        }
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return owned;
}

KeyringSecretStore::KeyringSecretStore(std::string settingsFolder,
                                       std::shared_ptr<FileSecretStore> earlierFile)
    : folder_(std::filesystem::absolute(settingsFolder).lexically_normal().string()),
      file_(std::move(earlierFile)) {}

std::optional<std::string> KeyringSecretStore::get(const std::string &name) {
    GError *error = nullptr;
    gchar *value = secret_password_lookup_sync(schema(), nullptr, &error, "key", name.c_str(), "folder",
                                               folder_.c_str(), nullptr);
    if (error)
        throw SecretStoreError("keyring: " + takeMessage(error));
    if (value) {
        std::string out = value;
        secret_password_free(value); // wipes the copy libsecret made
        if (!out.empty())
            return out;
    }
    if (auto earlier = takeNameOnlyItem(name))
        return earlier;
    return file_ ? file_->get(name) : std::nullopt;
}

// An item of the earlier form (key=<name>, no folder) becomes this folder's item: stored under the
// folder, then deleted, so that no other home reads it afterwards. Nullopt when there is none.
std::optional<std::string> KeyringSecretStore::takeNameOnlyItem(const std::string &name) {
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service)
        throw SecretStoreError("keyring: " + takeMessage(error));
    GHashTable *attributes = secret_attributes_build(schema(), "key", name.c_str(), nullptr);
    GList *items = secret_service_search_sync(
        service, schema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(attributes);
    std::optional<std::string> found;
    SecretItem *earlier = nullptr;
    for (GList *i = items; i && !found; i = i->next) {
        auto *item = static_cast<SecretItem *>(i->data);
        GHashTable *its = secret_item_get_attributes(item);
        const bool nameOnly = !g_hash_table_contains(its, "folder");
        g_hash_table_unref(its);
        SecretValue *secret = nameOnly ? secret_item_get_secret(item) : nullptr;
        if (!secret)
            continue;
        if (const gchar *text = secret_value_get_text(secret); text && *text) {
            found = text;
            earlier = item;
        }
        secret_value_unref(secret);
    }
    if (found && put(name, *found)) {
        GError *deleting = nullptr;
        if (!secret_item_delete_sync(earlier, nullptr, &deleting))
            g_clear_error(&deleting); // the copy under this folder is kept; the earlier one stays too
    }
    g_list_free_full(items, g_object_unref);
    g_object_unref(service);
    if (error)
        throw SecretStoreError("keyring: " + takeMessage(error));
    return found;
}

bool KeyringSecretStore::put(const std::string &name, const std::string &value) {
    GError *error = nullptr;
    if (value.empty()) {
        secret_password_clear_sync(schema(), nullptr, &error, "key", name.c_str(), "folder", folder_.c_str(),
                                   nullptr);
    } else {
        std::string label = "Orvantis " + name + " (" + folder_ + ")";
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                   &error, "key", name.c_str(), "folder", folder_.c_str(), nullptr);
    }
    if (error) {
        g_clear_error(&error);
        return false;
    }
    // The keyring holds it now: no copy of an earlier run stays in the file (nor comes back from it).
    return !file_ || file_->put(name, "");
}

std::shared_ptr<SecretStore> makeSecretStore(const std::string &settingsFolder) {
    auto file = std::make_shared<FileSecretStore>(settingsFolder + kSecretsFileName);
    if (secretServiceAvailable())
        return std::make_shared<KeyringSecretStore>(settingsFolder, file);
    return file;
}

} // namespace orv::core
