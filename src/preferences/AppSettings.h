#pragma once

#include "model/MusicServerSettings.h"
#include "preferences/CustomApiSettings.h"
#include "preferences/CustomContentSettings.h"
#include "preferences/DataFetchSettings.h"
#include "preferences/DeviceIdentity.h"
#include "preferences/DisplaySettings.h"
#include "preferences/GestureSettings.h"
#include "preferences/LibrarySettings.h"
#include "preferences/LyricsSettings.h"
#include "preferences/OtherSettings.h"
#include "preferences/PermissionSettings.h"
#include "preferences/PersonalizationSettings.h"
#include "preferences/PlayModeSettings.h"
#include "preferences/PlayerSettings.h"
#include "preferences/PreferencesStore.h"
#include "preferences/ReplayGainSettings.h"
#include "preferences/SavedPlayQueue.h"
#include "preferences/SecretBindings.h"
#include "preferences/SecretVault.h"
#include "preferences/ServerList.h"
#include "preferences/SortTypeSettings.h"
#include "preferences/TextServiceSettings.h"
#include "preferences/ThemeSettings.h"
#include "preferences/TransformSettings.h"
#include "preferences/WindowFrameSettings.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CredentialStore;

// The process-wide holder of every settings group, one member per preferences
// key, read once by loadAllSettings. Code that changes a field changes it on
// the member in place and then calls the group's save operation; saves are
// not awaited.
class AppSettings
{
public:
    static constexpr int currentLayoutVersion = 1;
    static inline const QString musicServerKey = QStringLiteral("music_server");

    AppSettings(PreferencesStore& store, CredentialStore& credentials);
    ~AppSettings();
    Q_DISABLE_COPY_MOVE(AppSettings)

    std::unique_ptr<MusicServerSettings> musicServerSettings;
    TransformSettings transformSettings = TransformSettings::groupAbsent();
    PlayModeSettings playModeSettings = PlayModeSettings::groupAbsent();
    SortTypeSettings sortTypeSettings = SortTypeSettings::groupAbsent();
    std::unique_ptr<LibrarySettingsHolder> librarySettings;
    std::optional<SavedPlayQueue> lastPlaylist;
    PlayerSettings playerSettings = PlayerSettings::groupAbsent();
    GestureSettings gestureSettings = GestureSettings::groupAbsent();
    CustomApiSettings customApiSettings = CustomApiSettings::groupAbsent();
    CustomContentSettings customContentSettings = CustomContentSettings::groupAbsent();
    ThemeSettings themeSettings = ThemeSettings::groupAbsent();
    DataFetchSettings dataFetchSettings = DataFetchSettings::groupAbsent();
    ReplayGainSettings replayGainSettings = ReplayGainSettings::groupAbsent();
    PermissionSettings permissionSettings = PermissionSettings::groupAbsent();
    DisplaySettings displaySettings = DisplaySettings::groupAbsent();
    WindowFrameSettings windowFrameSettings = WindowFrameSettings::groupAbsent();
    PersonalizationSettings personalizationSettings = PersonalizationSettings::groupAbsent();
    LyricsSettings lyricsSettings = LyricsSettings::groupAbsent();
    OtherSettings otherSettings = OtherSettings::groupAbsent();
    TextServiceSettings textServiceSettings = TextServiceSettings::groupAbsent();

    // The layout version of the stored settings; also reported to transfer peers.
    int settingsVersion = 0;

    // Fills every member from the store and runs the layout migration. The
    // secrets are read from the credential store (and secrets still held in
    // stored texts moved there) after it returns, so a slow store does not hold
    // up the window; secretsRead() resolves once that is done.
    QCoro::Task<void> loadAllSettings(RegistryIdentity identity);
    QCoro::Task<void> secretsRead();
    bool readingSecrets() const { return m_readingSecrets; }
    QCoro::Task<void> migrateSettingsV0ToV1();

    void saveTransformSettings();
    void savePlayModeSettings();
    void saveLibrarySettings();
    void savePlayerSettings();
    void saveGestureSettings();
    void saveCustomApiSettings();
    // The same, resolving true once the credential store holds its secrets;
    // false leaves them in memory for this run (customApiSecretsInMemoryOnly).
    QCoro::Task<bool> saveCustomApiSettingsConfirmed();
    bool customApiSecretsInMemoryOnly = false;
    void saveCustomContentSettings();
    void saveThemeSettings();
    void saveDataFetchSettings();
    void saveReplayGainSettings();
    void saveWindowFrameSettings();
    void savePersonalizationSettings();
    void saveLyricsSettings();
    void saveOtherSettings();
    void saveTextServiceSettings();

    // The registry's save: logs, tells onMusicServerSaved, writes the text
    // without secrets and hands the secrets to the credential store.
    void saveMusicServerSettings();
    // The same, resolving true once the text and every secret are stored.
    QCoro::Task<bool> saveMusicServerSettingsConfirmed();
    enum class RegistrySave {
        stored,
        // The text is written; the credential store did not take the secrets,
        // so they live in memory for this run.
        secretsInMemory,
        // The settings file could not be written.
        failed,
    };
    // The same, telling a secret kept in memory apart from a file not written.
    QCoro::Task<RegistrySave> saveMusicServerSettingsReported();
    // Set at start to publish that the registry was saved.
    std::function<void()> onMusicServerSaved;
    // While held, a registry save writes its text and leaves the secrets for
    // the release: the credential store may prompt, and a prompt takes the
    // input away from the page the user is on (the login's success view).
    void holdSecretWrites() { ++m_secretWritesHeld; }
    void releaseSecretWrites();
    // At quit: writes what a hold kept back and waits, at most `limit`, for the
    // credential store to take every secret handed to it, so a login finished
    // just before the window closed is not asked for again at the next start.
    // Answers whether the store is done.
    bool finishSecretWrites(std::chrono::milliseconds limit);

    // For the groups saved directly by the code that changes them
    // ("display_settings", "sort_type_settings", "last_playlist").
    bool saveSettingsGroup(const QString& key, const OrderedJson& json) { return m_store.saveSettingsGroup(key, json); }
    void removeSettingsGroup(const QString& key) { m_store.remove(key); }

    PreferencesStore& store() { return m_store; }
    // The registry's servers for the lists that show them.
    ServerList& configuredServers() { return m_configuredServers; }

private:
    template<typename T> T loadGroup(const T& absent);
    struct StoredGroups
    {
        bool registry = false; // read from its text
        bool registryIdsAssigned = false; // a server got an id while being read
        bool customApi = false;
    };
    void loadMusicServerSettings(const RegistryIdentity& identity, StoredGroups& stored);
    void loadCustomApiSettings(StoredGroups& stored);
    QCoro::Task<void> readSecrets(StoredGroups stored);
    // Takes the secrets a stored text still holds into the credential store (the
    // text is rewritten only once the store confirmed them) and fills the
    // secrets the text does not hold from the store.
    QCoro::Task<void> takeSecrets(
        QList<SecretBinding> bindings, QString prefix, QString key, std::function<void()> rewriteText);
    QCoro::Task<bool> storeMusicServerSettings();
    QCoro::Task<RegistrySave> storeMusicServerSettingsReported();
    void writeMusicServerText();
    void keepUnreadServers(const QList<MusicServerSettings::UnreadServer>& unread);

    PreferencesStore& m_store;
    SecretVault m_vault;
    RegistryServerList m_configuredServers { musicServerSettings };
    bool m_readingSecrets = false;
    int m_secretWritesHeld = 0;
    bool m_secretWritesDue = false;
};
