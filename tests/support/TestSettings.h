#pragma once

#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/LibrarySettings.h"
#include "preferences/PreferencesStore.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

// A real AppSettings on a settings file of its own temporary folder, every
// group at its defaults (the library group made, as loading would).
struct TestSettings
{
    QTemporaryDir folder;
    PreferencesStore store { folder.filePath(QStringLiteral("prefs.ini")) };
    MemoryCredentialStore credentials;
    AppSettings settings { store, credentials };

    TestSettings() { settings.librarySettings = std::make_unique<LibrarySettingsHolder>(LibrarySettings {}); }

    // What the file holds of a group now; none while it holds none.
    template<class Group> std::optional<Group> stored() const
    {
        const PreferencesStore::GroupObject group = store.readGroupObject(Group::key);
        if (group.state != PreferencesStore::GroupObject::State::Present)
            return std::nullopt;
        return Group::fromJson(group.object);
    }
};
