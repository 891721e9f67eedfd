// The table of Settings.ini keys: section, type, encoding, default and range of each, with the
// accessors that read, write and validate a key's value on a Settings object.
#pragma once

#include "core/settings.h"

#include <optional>
#include <string>
#include <vector>

namespace orv::core {

enum class KeyType { Boolean, Integer, Text, Enumeration };

enum KeyFlag : unsigned {
    KeyReadOnly = 1, // read from Settings.ini, never written by SaveEntries
    KeySecret = 2,   // kept in the secret store, never in Settings.ini
};

struct SettingKey {
    const char *section;
    const char *name;
    KeyType type;
    unsigned flags;
    const char *choices; // enumerations: the words, separated by "|"
    long min, max;       // integers: the range an operator may set
    // The value as Settings.ini holds it (a secret's clear text: never show or log it).
    std::string (*get)(const Settings &);
    // An operator's value, checked against the type (strict); false when it is not acceptable.
    bool (*set)(Settings &, const std::string &);
    // The value read from Settings.ini (nullopt: missing); bad text yields the default.
    void (*load)(Settings &, const std::optional<std::string> &);

    bool readOnly() const { return flags & KeyReadOnly; }
    bool secret() const { return flags & KeySecret; }
};

// Every key, in the order of the sections Settings, Database, Servers, MailStore.
const std::vector<SettingKey> &settingKeys();
// By name ("SMTPHost") or section and name ("Servers.SMTPHost", "MailStore.Host"), letter case
// ignored; nullptr when unknown or when a bare name is not unique.
const SettingKey *findSettingKey(const std::string &name);
// A Settings object holding every default (no files touched).
const Settings &defaultSettings();

// Setting encodings: "true"/"False"; read in any letter case, anything else the default.
bool readBoolText(const std::string &text, bool fallback);
std::string boolText(bool value);
// A whole decimal number (blanks around allowed); nullopt otherwise.
std::optional<long> parseInteger(const std::string &text);

// The words of the enumerations as written.
const char *afterProcessText(AfterProcessAction a);
const char *forwardTargetText(ForwardTarget t); // "" for None
const char *mailStoreTypeText(MailStoreType t);
const char *mailStoreSecurityText(MailStoreSecurity s);

} // namespace orv::core

namespace orv::core {
// Sets a key from an operator's text: checks the type, the enumeration's words and the integer range.
// On refusal returns false with the reason in why ("not a whole number", ...).
bool assignSetting(Settings &s, const SettingKey &key, const std::string &value, std::string &why);
} // namespace orv::core
