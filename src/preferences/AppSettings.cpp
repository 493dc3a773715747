/*
 * Holds the application's settings in memory, loads them group by group from the preferences store
 * and writes each group back under its own key. Secrets of the server registry and of the custom
 * API settings take a second path: the vault keeps them, and the text is written without them.
 * loadAllSettings comes first; it reads all groups, migrates an old layout and then starts reading
 * the secrets without waiting for them. Code that needs a password or token awaits secretsRead.
 * Registry saves report separately whether the text and the secrets were kept, and secret writes
 * can be held back and released later.
 */
#include "preferences/AppSettings.h"

#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/SignalOnce.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace {
// Must look at the stored JSON, because the parsed registry already has ids filled in for records
// that lacked one. A missing or empty server list gives false.
bool anyServerWithoutId(const QJsonObject& registry)
{
    for (const QJsonValue& server : registry.value(u"servers"_s).toArray()) {
        const QJsonValue id = server.toObject().value(u"id"_s);
        if (!id.isString() || id.toString().isEmpty())
            return true;
    }
    return false;
}

// The server of the first settings layout as a registry record.
std::shared_ptr<ServerConfig> serverFromLibrarySettings(const LibrarySettings& old)
{
    // mainHost must be set; the migration checks that before calling. It stays first in the list,
    // since the migration compares servers by their first host.
    QList<HostInfo> hosts { HostInfo { *old.mainHost, false } };
    if (old.bakHost && !old.bakHost->isEmpty())
        hosts.append(HostInfo { *old.bakHost, false });

    ServerCredential credential(old.username.value_or(QString()), old.password.value_or(QString()));
    credential.qcId = old.synoConnectId;
    // Keeps a missing key apart from a key with an empty value: only the former gives nullopt.
    // Keys must match exactly, including case.
    const auto info = [&](const QString& key) -> std::optional<QString> {
        const auto it = old.loginInfo.constFind(key);
        return it == old.loginInfo.constEnd() ? std::nullopt : std::optional<QString>(it.value());
    };
    // Without stored login values the credential carries just the user name, password and
    // synoConnectId, and the type-specific fields stay unset.
    if (!old.loginInfo.isEmpty()) {
        switch (old.apiType) {
        case MusicServerType::audioStation:
            credential.cookies = info(u"cookies"_s);
            credential.audioStationToken = AudioStationLoginResult { QString(), info(u"deviceId"_s) };
            break;
        case MusicServerType::emby:
        case MusicServerType::jellyfin:
            credential.token = info(u"Token"_s);
            credential.userId = info(u"UserId"_s);
            break;
        case MusicServerType::navidrome: {
            // Without all three parts the old login is of no use; the next login
            // makes a new one.
            const auto salt = info(u"s"_s), token = info(u"t"_s), user = info(u"u"_s);
            if (salt && token && user)
                credential.navidromeToken
                    = NavidromeLoginResult { QString(), false, QString(), *salt, *token, QString(), *user };
            break;
        }
        default:
            // Subsonic and Plex kept no login there, and kinds newer than that
            // layout never appear in it.
            break;
        }
    }
    return std::make_shared<ServerConfig>(old.apiType, hosts, QList<ServerCredential> { credential });
}
} // namespace

AppSettings::AppSettings(PreferencesStore& store, CredentialStore& credentials)
    : m_store(store)
    , m_vault(credentials)
{
    // Gives the holder a value right away, so librarySettings can be dereferenced even before the
    // settings are loaded.
    librarySettings = std::make_unique<LibrarySettingsHolder>(LibrarySettings::groupAbsent());
}

AppSettings::~AppSettings() = default;

// Falls back to the given defaults when the store returns no value for the group, so callers
// always receive a complete T.
template<typename T> T AppSettings::loadGroup(const T& absent)
{
    return m_store.readSettingsGroup<T>(T::key, [](const QJsonObject& object) { return T::fromJson(object); })
        .value_or(absent);
}

// The registry and the library group must both be in place before the migration, which copies a
// server from one to the other. The secrets come last, so they are read for the registry as the
// migration left it.
QCoro::Task<void> AppSettings::loadAllSettings(RegistryIdentity identity)
{
    StoredGroups stored;
    loadMusicServerSettings(identity, stored);
    transformSettings = loadGroup(TransformSettings::groupAbsent());
    playModeSettings = loadGroup(PlayModeSettings::groupAbsent());
    sortTypeSettings = loadGroup(SortTypeSettings::groupAbsent());
    librarySettings = std::make_unique<LibrarySettingsHolder>(loadGroup(LibrarySettings::groupAbsent()));
    // Stays an optional: no saved queue is different from an empty one, so there is no default to
    // fall back on.
    lastPlaylist = m_store.readSettingsGroup<SavedPlayQueue>(
        SavedPlayQueue::key, [](const QJsonObject& object) { return SavedPlayQueue::fromJson(object); });
    playerSettings = loadGroup(PlayerSettings::groupAbsent());
    gestureSettings = loadGroup(GestureSettings::groupAbsent());
    loadCustomApiSettings(stored);
    customContentSettings = loadGroup(CustomContentSettings::groupAbsent());
    themeSettings = loadGroup(ThemeSettings::groupAbsent());
    dataFetchSettings = loadGroup(DataFetchSettings::groupAbsent());
    replayGainSettings = loadGroup(ReplayGainSettings::groupAbsent());
    permissionSettings = loadGroup(PermissionSettings::groupAbsent());
    displaySettings = loadGroup(DisplaySettings::groupAbsent());
    windowFrameSettings = loadGroup(WindowFrameSettings::groupAbsent());
    personalizationSettings = loadGroup(PersonalizationSettings::groupAbsent());
    lyricsSettings = loadGroup(LyricsSettings::groupAbsent());
    otherSettings = loadGroup(OtherSettings::groupAbsent());
    textServiceSettings = loadGroup(TextServiceSettings::groupAbsent());

    settingsVersion = m_store.readSettingsVersion();
    co_await migrateSettingsV0ToV1();

    // Once the old server lives in the registry, the old password and login
    // values have no use left and must not stay in the preferences file.
    if (settingsVersion >= 1 && librarySettings->value().holdsSecrets()) {
        // Reached only at version 1 or later. After an incomplete migration the version is still
        // lower, so the old password survives for the next attempt.
        librarySettings->value().password.reset();
        librarySettings->value().loginInfo.clear();
        saveLibrarySettings();
    }
    // Not awaited: the store may take its time (or time out) once.
    readSecrets(stored);
}

// Takes its flags by value because loadAllSettings returns while this is still running. Groups
// that were not in the file are skipped, as there is nothing stored to complete.
QCoro::Task<void> AppSettings::readSecrets(StoredGroups stored)
{
    // A QCoro task runs at once up to its first suspension, so this is already set when
    // loadAllSettings finishes, and a secretsRead call made then does wait.
    m_readingSecrets = true;
    if (stored.registry) {
        // Passed along as a callback so that the text is rewritten only after the vault has
        // accepted the secrets.
        std::function<void()> rewrite = [this] { writeMusicServerText(); };
        QCoro::Task<void> taking = takeSecrets(
            secretBindings(*musicServerSettings), registrySecretPrefix, musicServerKey, std::move(rewrite));
        co_await std::move(taking);
    }
    // Library rows are keyed by the server id: an id made up while reading must
    // be kept, not drawn again at every start.
    if (stored.registryIdsAssigned)
        co_await saveMusicServerSettingsConfirmed();
    if (stored.customApi) {
        std::function<void()> rewrite
            = [this] { m_store.saveSettingsGroup(CustomApiSettings::key, customApiSettings.toJson(false)); };
        QCoro::Task<void> taking = takeSecrets(
            secretBindings(customApiSettings), customApiSecretPrefix, CustomApiSettings::key, std::move(rewrite));
        co_await std::move(taking);
    }
    // Cleared before the signal, so code that wakes up on it and asks again is not sent back to
    // wait for a second signal.
    m_readingSecrets = false;
    Q_EMIT m_vault.secretsRead();
}

QCoro::Task<void> AppSettings::secretsRead()
{
    // Returns at once when no read is running, which includes the time before loadAllSettings was
    // called.
    if (m_readingSecrets)
        co_await signalOnce(&m_vault, &SecretVault::secretsRead);
}

// Ends with a usable registry in every case: the stored one, or a new one when the group is
// absent, malformed or fails to parse. Text that cannot be used is handed to keepMalformed first,
// before a later save can replace it.
void AppSettings::loadMusicServerSettings(const RegistryIdentity& identity, StoredGroups& stored)
{
    const PreferencesStore::GroupObject group = m_store.readGroupObject(musicServerKey);
    if (group.state == PreferencesStore::GroupObject::State::Present) {
        try {
            QList<MusicServerSettings::UnreadServer> unread;
            // If this throws, the assignment does not happen. On a first load the pointer is then
            // still null and the code below creates a new registry.
            musicServerSettings = MusicServerSettings::fromJson(group.object, true, &unread);
            stored.registryIdsAssigned = anyServerWithoutId(group.object);
            keepUnreadServers(unread);
        } catch (const std::exception& error) {
            m_store.keepMalformed(musicServerKey, group.text, QString::fromUtf8(error.what()));
        }
    } else if (group.state == PreferencesStore::GroupObject::State::Malformed) {
        m_store.keepMalformed(musicServerKey, group.text, group.problem);
    }

    // Set before the fallback, so a registry made below counts as not stored and readSecrets does
    // not ask the vault for it.
    stored.registry = musicServerSettings != nullptr;
    if (!musicServerSettings) {
        // A fresh registry is saved only when the first server is registered.
        musicServerSettings = newMusicServerSettings(identity);
        // Ids in a new registry need no immediate save, unlike ids filled in for stored servers.
        stored.registryIdsAssigned = false;
    }
}

// Remembers whether the group really existed, which the value alone no longer shows once the
// default has been put in its place.
void AppSettings::loadCustomApiSettings(StoredGroups& stored)
{
    const std::optional<CustomApiSettings> group = m_store.readSettingsGroup<CustomApiSettings>(
        CustomApiSettings::key, [](const QJsonObject& object) { return CustomApiSettings::fromJson(object); });
    customApiSettings = group.value_or(CustomApiSettings::groupAbsent());
    stored.customApi = group.has_value();
}

// Sorts the bindings by whether the text supplied a value. Supplied values move into the vault,
// and the others are fetched from it. With three bindings of which one has a value, one is synced
// and two are read, one after the other.
QCoro::Task<void> AppSettings::takeSecrets(
    QList<SecretBinding> bindings, QString prefix, QString key, std::function<void()> rewriteText)
{
    QHash<QString, QString> heldByText;
    QList<SecretBinding> missing;
    for (const SecretBinding& binding : bindings) {
        const QString value = binding.get();
        if (value.isEmpty())
            missing.append(binding);
        else
            heldByText.insert(binding.name, value);
    }
    // Nothing held by the text means it is already free of secrets, so neither a sync nor a
    // rewrite is needed.
    if (!heldByText.isEmpty()) {
        const bool moved = co_await m_vault.sync(prefix, heldByText);
        // The order matters: rewriting the text before the vault confirms could lose the only
        // stored copy of a secret.
        if (moved)
            rewriteText();
        else
            logWarning(
                u"The stored \"%1\" text still holds secrets; it is rewritten without them once the credential store keeps them"_s
                    .arg(key));
    }
    for (const SecretBinding& binding : missing) {
        const std::optional<QString> value = co_await m_vault.read(binding.name);
        // A value set while the store was being read (a new login) is newer.
        if (value && binding.get().isEmpty())
            binding.set(*value);
    }
}

// Runs for versions below 1 and may run again after a failure, so each step has to tolerate
// leftovers of an earlier attempt. An installation without an old host has nothing to copy and
// goes straight to the version number.
QCoro::Task<void> AppSettings::migrateSettingsV0ToV1()
{
    if (settingsVersion >= 1)
        co_return;
    logDebug(u"升级配置文件版本 0 -> 1"_s);

    const LibrarySettings& old = librarySettings->value();
    if (old.mainHost && !old.mainHost->isEmpty()) {
        std::shared_ptr<ServerConfig> server = serverFromLibrarySettings(old);
        // A former attempt that stopped half-way left its server in the registry:
        // take its place instead of adding the old server twice.
        for (const auto& existing : musicServerSettings->servers()) {
            // The same server means equal type, user name and first host URL. Both host lists are
            // checked or known to be non-empty before first() is used.
            if (existing->serverType == server->serverType && existing->username == server->username
                && !existing->hosts.isEmpty() && existing->hosts.first().url == server->hosts.first().url) {
                // Taking over the id also keeps library rows that are stored under it attached to
                // the server.
                server->id = existing->id;
                break;
            }
        }
        musicServerSettings->registerServer(server);
        // "version" is written only once the server and its secrets are stored,
        // so a failure leaves the old settings to be migrated at the next start.
        const bool saved = co_await saveMusicServerSettingsConfirmed();
        // True requires both the text and the secrets to be stored. Secrets that are only in
        // memory count as a failure, also when their writing is merely being held back.
        if (!saved) {
            logWarning(u"Settings migration to version 1 is incomplete; it runs again at the next start"_s);
            co_return;
        }
    }
    settingsVersion = currentLayoutVersion;
    m_store.writeSettingsVersion(settingsVersion);
}

void AppSettings::keepUnreadServers(const QList<MusicServerSettings::UnreadServer>& unread)
{
    // Without this, a load with no problems would still write an empty list under the backup key.
    if (unread.isEmpty())
        return;
    // The records are kept as they were stored: the next save of the registry
    // leaves them out of its own text.
    QJsonArray records;
    QStringList problems;
    for (const MusicServerSettings::UnreadServer& server : unread) {
        records.append(server.item);
        problems.append(server.problem);
    }
    const QString backup = PreferencesStore::backupKey(musicServerKey);
    // Written while loading, so the copy exists before a registry save drops these records from
    // the main text.
    m_store.writeText(backup, QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)));
    logWarning(
        u"%1 stored server(s) could not be read (%2); they are left out and kept under \"%3\""_s.arg(unread.size())
            .arg(problems.join(u"; "_s), backup));
}

// Writes the text alone, with no vault sync and no onMusicServerSaved call. It suits the moment
// after the vault has taken the secrets.
void AppSettings::writeMusicServerText()
{
    m_store.saveSettingsGroup(musicServerKey, musicServerSettings->toJson(false));
}

// Reduces the three outcomes to one question: are both parts on disk? secretsInMemory therefore
// gives false, just like failed.
QCoro::Task<bool> AppSettings::storeMusicServerSettings()
{
    QCoro::Task<RegistrySave> storing = storeMusicServerSettingsReported();
    co_return co_await std::move(storing) == RegistrySave::stored;
}

// Writes the text first and the secrets second. A failed text write does not stop the sync, but
// the result is failed either way; with the text written, the sync decides between stored and
// secretsInMemory.
QCoro::Task<AppSettings::RegistrySave> AppSettings::storeMusicServerSettingsReported()
{
    // The check for an open store comes first, so no write is attempted on a closed one.
    const bool textStored
        = m_store.isOpen() && m_store.saveSettingsGroup(musicServerKey, musicServerSettings->toJson(false));
    if (!textStored)
        logWarning(u"The server registry could not be written to the settings file"_s);
    // While writes are held, the vault is not touched. Several saves in this state leave a single
    // due mark and so lead to one write on release.
    if (m_secretWritesHeld > 0) {
        m_secretWritesDue = true;
        co_return textStored ? RegistrySave::secretsInMemory : RegistrySave::failed;
    }
    // Taken now: the registry may change while the store works.
    QHash<QString, QString> wanted;
    // Empty values are included, so the vault also learns about secrets that were cleared.
    for (const SecretBinding& binding : secretBindings(*musicServerSettings))
        wanted.insert(binding.name, binding.get());
    const bool secretsStored = co_await m_vault.sync(registrySecretPrefix, wanted);
    if (!textStored)
        co_return RegistrySave::failed;
    co_return secretsStored ? RegistrySave::stored : RegistrySave::secretsInMemory;
}

// Holds nest: with a count of 2 the first release only lowers it to 1, and the second one starts
// the due write.
void AppSettings::releaseSecretWrites()
{
    // A count of zero returns before the decrement, so a surplus release cannot make it negative.
    // That also covers a release that arrives after finishSecretWrites has reset the count.
    if (m_secretWritesHeld == 0 || --m_secretWritesHeld > 0 || !m_secretWritesDue)
        return;
    m_secretWritesDue = false;
    // Saves the registry as it is now, not as it was when the write was held back. The task is not
    // awaited; it has started and goes on by itself.
    storeMusicServerSettings();
}

// Blocks the caller in a nested event loop until the vault is idle or the limit is over, so other
// events are handled meanwhile. Returns true only if the vault has no work left.
bool AppSettings::finishSecretWrites(std::chrono::milliseconds limit)
{
    // Drops all holds at once, however many are open, so that a due write can start now.
    m_secretWritesHeld = 0;
    if (std::exchange(m_secretWritesDue, false))
        storeMusicServerSettings();
    const QDeadlineTimer deadline(limit);
    // Checked again after each round because the vault may have new work when the loop ends. With
    // a limit of 3000 ms and an idle signal after 1200 ms, a second round waits at most 1800 ms.
    while (m_vault.busy() && !deadline.hasExpired()) {
        QEventLoop loop;
        QObject::connect(&m_vault, &SecretVault::idle, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::milliseconds(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (m_vault.busy())
        logWarning(u"The credential store did not finish in time; some secrets may not be stored"_s);
    return !m_vault.busy();
}

// For callers that do not need the outcome. The callback runs before the write and does not depend
// on its success.
void AppSettings::saveMusicServerSettings()
{
    logDebug(u"保存音乐服务器配置"_s);
    if (onMusicServerSaved)
        onMusicServerSaved();
    storeMusicServerSettings();
}

// The awaited form: the result is true only when the text and the secrets are both stored.
QCoro::Task<bool> AppSettings::saveMusicServerSettingsConfirmed()
{
    logDebug(u"保存音乐服务器配置"_s);
    if (onMusicServerSaved)
        onMusicServerSaved();
    co_return co_await storeMusicServerSettings();
}

// For callers that must tell a lost registry from one whose secrets would be gone after a restart.
QCoro::Task<AppSettings::RegistrySave> AppSettings::saveMusicServerSettingsReported()
{
    logDebug(u"保存音乐服务器配置"_s);
    if (onMusicServerSaved)
        onMusicServerSaved();
    co_return co_await storeMusicServerSettingsReported();
}

// The result of the sync is not awaited, and customApiSecretsInMemoryOnly keeps its former value;
// the confirmed variant updates it.
void AppSettings::saveCustomApiSettings()
{
    m_store.saveSettingsGroup(CustomApiSettings::key, customApiSettings.toJson(false));
    QHash<QString, QString> wanted;
    for (const SecretBinding& binding : secretBindings(customApiSettings))
        wanted.insert(binding.name, binding.get());
    m_vault.sync(customApiSecretPrefix, wanted);
}

QCoro::Task<bool> AppSettings::saveCustomApiSettingsConfirmed()
{
    m_store.saveSettingsGroup(CustomApiSettings::key, customApiSettings.toJson(false));
    QHash<QString, QString> wanted;
    bool anySecret = false;
    for (const SecretBinding& binding : secretBindings(customApiSettings)) {
        wanted.insert(binding.name, binding.get());
        // One non-empty value is enough. If all are empty, a failed sync loses nothing and the
        // flag below stays false, although the return value is still false.
        anySecret = anySecret || !binding.get().isEmpty();
    }
    const bool stored = co_await m_vault.sync(customApiSecretPrefix, wanted);
    customApiSecretsInMemoryOnly = anySecret && !stored;
    co_return stored;
}

// This and the savers below write one whole group under its key. They involve neither the vault
// nor a callback, and the caller is not told whether the write succeeded.
void AppSettings::saveTransformSettings()
{
    m_store.saveSettingsGroup(TransformSettings::key, transformSettings.toJson());
}

void AppSettings::savePlayModeSettings()
{
    m_store.saveSettingsGroup(PlayModeSettings::key, playModeSettings.toJson());
}

// Writes whatever the holder contains at this moment, so loadAllSettings clears the old secrets
// before calling it.
void AppSettings::saveLibrarySettings()
{
    m_store.saveSettingsGroup(LibrarySettings::key, librarySettings->value().toJson());
}

void AppSettings::savePlayerSettings()
{
    m_store.saveSettingsGroup(PlayerSettings::key, playerSettings.toJson());
}

void AppSettings::saveGestureSettings()
{
    m_store.saveSettingsGroup(GestureSettings::key, gestureSettings.toJson());
}

void AppSettings::saveCustomContentSettings()
{
    m_store.saveSettingsGroup(CustomContentSettings::key, customContentSettings.toJson());
}

void AppSettings::saveThemeSettings()
{
    m_store.saveSettingsGroup(ThemeSettings::key, themeSettings.toJson());
}

void AppSettings::saveDataFetchSettings()
{
    m_store.saveSettingsGroup(DataFetchSettings::key, dataFetchSettings.toJson());
}

void AppSettings::saveReplayGainSettings()
{
    m_store.saveSettingsGroup(ReplayGainSettings::key, replayGainSettings.toJson());
}

void AppSettings::saveWindowFrameSettings()
{
    m_store.saveSettingsGroup(WindowFrameSettings::key, windowFrameSettings.toJson());
}

void AppSettings::savePersonalizationSettings()
{
    m_store.saveSettingsGroup(PersonalizationSettings::key, personalizationSettings.toJson());
}

void AppSettings::saveLyricsSettings()
{
    m_store.saveSettingsGroup(LyricsSettings::key, lyricsSettings.toJson());
}

void AppSettings::saveOtherSettings()
{
    m_store.saveSettingsGroup(OtherSettings::key, otherSettings.toJson());
}

// Changes to several groups need one call for each, as no saver here covers another group.
void AppSettings::saveTextServiceSettings()
{
    m_store.saveSettingsGroup(TextServiceSettings::key, textServiceSettings.toJson());
}
