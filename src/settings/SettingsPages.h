#pragma once

#include "core/Enums.h"
#include "core/Events.h"
#include "core/LogFiles.h"
#include "core/Subscription.h"
#include "core/ThemeSelection.h"
#include "library/CurrentLibrary.h"
#include "library/LibraryRows.h"
#include "lyrics/LyricDisplays.h"
#include "lyrics/UpdateStatus.h"
#include "playback/AppPaths.h"
#include "playback/OutputDevices.h"
#include "playback/PlaybackControl.h"
#include "playback/SleepTimer.h"
#include "playback/StorageSpace.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "settings/SettingsRows.h"
#include "shell/Navigation.h"
#include "shell/ThemeControl.h"
#include "shell/TvMode.h"
#include "shell/UserPrompts.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class EventBus;
class ListModelBase;
class GeneralHttp;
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

// What the settings pages reach of the running program, handed as one
// aggregate (`SettingsContext { .server = ..., .prompts = ... }`). A service
// not given stands for nothing (its `none()`); so does a null pointer.
struct SettingsContext
{
    CurrentServer& server = CurrentServer::none();
    UserPrompts& prompts = UserPrompts::none();
    Navigation& navigation = Navigation::none();
    // The current server's playlists come from its library, or in direct mode
    // from the server itself.
    CurrentLibrary& library = CurrentLibrary::none();
    // The offline switch asks the current server again at once.
    Connectivity& connectivity = Connectivity::none();
    // Whether a song plays, for the lyric overlay's preview.
    PlaybackControl& playback = PlaybackControl::none();
    TvMode& tvMode = TvMode::none();
    SleepTimerControl& sleepTimer = SleepTimerControl::none();
    OutputDevices& outputDevices = OutputDevices::none();
    UpdateStatus& update = UpdateStatus::none();
    ThemeControl& theme = ThemeControl::none();
    LogFiles& logs = LogFiles::none();
    // The lyric settings page's live effects.
    LyricDisplays& lyricDisplays = LyricDisplays::none();
    // The storage page and the folder imported backgrounds are copied into.
    StorageSpace& storage = StorageSpace::none();
    AppSettings* settings = nullptr;
    EventBus* bus = nullptr;
    // Holds the latest exchange with the user's lyric interface.
    const GeneralHttp* http = nullptr;
    QString version {};
    QString buildNumber {};
    SettingsAddresses addresses {};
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
    // A list the page shows besides its sections, by its name (the storage
    // page's "shares", the lyric style's "sample"); null for a name it lacks.
    // The page owns it and changes it row by row.
    virtual ListModelBase* list(const QString& name) const
    {
        Q_UNUSED(name);
        return nullptr;
    }

    // Told when the page must be drawn again outside act (a load ended, an event came).
    std::function<void()> onChanged;

protected:
    void changed() const
    {
        if (onChanged)
            onChanged();
    }
    bool tv() const { return m_context->tvMode.active(); }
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
