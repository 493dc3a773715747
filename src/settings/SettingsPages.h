#pragma once

#include "core/Enums.h"
#include "core/Events.h"
#include "core/Subscription.h"
#include "core/ThemeSelection.h"
#include "library/LibraryRows.h"
#include "playback/AppPaths.h"
#include "servers/CurrentServer.h"
#include "settings/SettingsRows.h"
#include "shell/Navigation.h"
#include "shell/UserPrompts.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class DesktopLyricBridge;
class EventBus;
class StatusBarChannelHandler;
struct HttpExchangeRecord;
struct ServerKind;

struct TextServiceSettings;

// The product's own addresses, read from the "text_services" settings.
struct SettingsAddresses
{
    QString website;
    // The documentation pages are this base followed by "docs/...".
    QString docsBase;
    QString feedbackMail;
    QString github;

    static SettingsAddresses of(const TextServiceSettings& settings);
    static SettingsAddresses builtIn();
};

// What the settings pages reach of the running program. The services stand
// for nothing until given; every other member may be empty (a page without it
// shows or does nothing for it).
struct SettingsContext
{
    SettingsContext() = default;
    SettingsContext(CurrentServer& server, UserPrompts& prompts, Navigation& navigation)
        : server(server)
        , prompts(prompts)
        , navigation(navigation)
    {
    }

    CurrentServer& server = CurrentServer::none();
    UserPrompts& prompts = UserPrompts::none();
    Navigation& navigation = Navigation::none();
    AppSettings* settings = nullptr;
    EventBus* bus = nullptr;
    std::function<bool()> tvMode;
    // The reachability check of the current server, bypassing its 720 s rule.
    std::function<void()> checkServerConnection;
    std::function<bool()> sleepTimerRunning;
    // "Remaining 5 minutes", ...; empty while no timer runs.
    std::function<QString()> sleepTimerText;
    std::function<void()> cancelSleepTimer;
    // The current server's playlists (the server in direct mode, else the library).
    std::function<QCoro::Task<QList<LibraryPlaylist>>()> fetchPlaylists;
    std::function<QList<AudioOutputDevice>()> outputDevices;
    std::function<QString()> currentOutputDevice;
    // Asks the local player's engine for that device; nothing with another player.
    std::function<void(const QString&)> useOutputDevice;
    // The update check's result: known at all, and newer than this build.
    std::function<bool()> updateKnown;
    std::function<bool()> updateAvailable;
    // Why nothing is known of the latest version; empty when it is known.
    std::function<QString()> updateMissingReason;
    std::function<void()> openUpdateDialog;
    QString version;
    QString buildNumber;
    // The root's theme: what it applies now and the change handed up to it.
    std::function<ThemeSelection()> currentTheme;
    std::function<void(const ThemeSelection&)> applyTheme;
    std::function<void()> notifyThemeViewModel;
    std::function<QCoro::Task<std::optional<QString>>()> readLatestLog;
    SettingsAddresses addresses;
    // The lyric settings page's live effects: the overlay, the status item and
    // what the overlay preview tells about playback.
    std::function<DesktopLyricBridge*()> desktopLyrics;
    std::function<StatusBarChannelHandler*()> statusBar;
    std::function<bool()> playing;
    std::function<bool()> appInBackground;
    // The latest exchange with the user's lyric interface, none before the first.
    std::function<std::optional<HttpExchangeRecord>()> latestLyricExchange;
    // The storage page: the last statistics, a new count, and the clean of
    // the audio cache (true) or the image cache (false), each resolving with
    // the statistics counted after it.
    std::function<StorageUsage()> storageUsage;
    std::function<QCoro::Task<StorageUsage>()> countStorage;
    std::function<QCoro::Task<StorageUsage>(bool audio)> cleanStorage;
    // The folder imported backgrounds are copied into.
    std::function<QString()> backgroundsFolder;
};

// One settings page: its sections as they are now, the actions of its rows,
// and page values that are not rows (`extras`). Pages hold no settings of
// their own: every build reads the groups of AppSettings, every change writes
// one field and saves the whole group.
class SettingsPageLogic
{
public:
    explicit SettingsPageLogic(std::shared_ptr<const SettingsContext> context);
    virtual ~SettingsPageLogic();

    virtual QString title() const = 0;
    virtual QList<SettingsSection> sections() const = 0;
    // A row's tap, toggle (value: the new state) or menu choice (value: the item's value).
    virtual void act(const QString& key, const QVariant& value) = 0;
    virtual QVariantMap extras() const { return {}; }

    // Told when the page must be drawn again outside act (a load ended, an event came).
    std::function<void()> onChanged;

protected:
    void changed() const
    {
        if (onChanged)
            onChanged();
    }
    bool tv() const { return m_context->tvMode && m_context->tvMode(); }
    // The current server's kind; with no server it counts as Subsonic.
    const ServerKind& kind() const;
    void fireAppearanceChanged() const;
    void toastSuccess(const QString& text) const;
    void toastText(const QString& text) const;
    void pushPath(const QString& path) const;
    void pushNamed(const QString& name, const QVariantMap& query = {}) const;
    // The address in the system browser, or in TV mode in the URL viewer.
    void openAddress(const QString& address) const;

    std::shared_ptr<const SettingsContext> m_context;
    // Lives as long as the page: the page's own tasks report only while it does.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    std::vector<Subscription> m_subscriptions;
};

// The page of that name ("settings", "audioQuality", "autoDownload",
// "personalization", "replayGain", "gesture", "longAudio", "developer",
// "logViewer", "about", "feedback", "help", "shortcuts", "theme",
// "customContent", "storage", "customBackground", "lyricStyle"); none for
// another name.
std::unique_ptr<SettingsPageLogic> makeSettingsPage(
    const QString& name, std::shared_ptr<const SettingsContext> context);

// The quality choices of the quality pages, highest first.
QList<AudioQuality> qualityChoices();
// The text of a digit field: every character but the digits dropped.
QString digitsOnly(const QString& text);
// The feedback mail's address with its subject for the type label.
QString feedbackMailLink(
    const QString& address, const QString& version, const QString& buildNumber, const QString& typeLabel);
QString feedbackTypeLabel(int type);
QString homeSuggestionTypeLabel(HomeSuggestionType type);
QString themeTypeName(ThemeType type);
QString coverStyleName(AlbumCoverStyle style);
// defaultTheme and darkTheme are dark, lightTheme light, systemTheme the system's.
ThemeMode themeModeFromSettings(ThemeType type);
