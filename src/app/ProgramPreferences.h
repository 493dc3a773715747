#pragma once

#include "platform/KeychainCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"

// The program's preferences file, the keychain its secrets go to and the
// settings groups on both. Made before the services, which are handed the
// groups; the file opens in the start-up's step (AppStartupSteps), and the
// groups read as absent until then.
struct ProgramPreferences
{
    PreferencesStore store;
    KeychainCredentialStore credentials;
    AppSettings settings { store, credentials };
};
