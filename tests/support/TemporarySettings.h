#pragma once

#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"

#include <QTemporaryDir>

// Every settings group at its defaults, over a preferences file of its own
// that nothing is loaded from; a test changes the fields it reads.
struct TemporarySettings
{
    QTemporaryDir dir;
    PreferencesStore store { dir.filePath(QStringLiteral("prefs.ini")) };
    MemoryCredentialStore credentials;
    AppSettings settings { store, credentials };
};
