/*
 * Builds the rows of the settings pages and carries out what is done on them. makeSettingsPage
 * picks a page by name; sections() then reads the settings afresh and describes the rows, and
 * act() receives a row's key and value, so the key strings in the two methods must match. A change
 * is put into the AppSettings of the context and saved, apart from the preamplifier slider while
 * it moves, and some changes are then announced by an event or through the theme object. Where
 * data comes in later, from a task or an event, the page calls changed() itself.
 */
#include "settings/SettingsPages.h"

#include "core/EventBus.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "home/LocalFileActions.h"
#include "library/repository/LibraryRepository.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/ServerKinds.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsLookPages.h"

#include <QCoreApplication>
#include <QUrl>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Both parts are taken by value and moved in, so callers can pass temporaries. The value is what
// the menu's choice stands for: an enum index, a list position, a number or a text, depending on
// the row.
SettingsMenuItem item(QString title, QVariant value)
{
    SettingsMenuItem entry;
    entry.title = std::move(title);
    entry.value = std::move(value);
    return entry;
}

// A choice row: the caller compares the choice with the stored value to decide the mark. If the
// stored value is not among the choices offered, no row of the group is marked.
SettingsRow checkRow(QString key, QString title, bool checked)
{
    SettingsRow row = simpleRow(std::move(key), std::move(title));
    row.checkMark = checked;
    return row;
}

// The key's part after the prefix: "quality.2" gives 2.
std::optional<int> indexAfter(const QString& key, const QString& prefix)
{
    // A key with another prefix and a key whose rest is no number both give nothing, so callers
    // can try one prefix after another. The range is not checked here: "quality.-1" gives -1, and
    // the caller has to reject it.
    if (!key.startsWith(prefix))
        return std::nullopt;
    // toInt returns 0 on failure, so only the flag tells "quality.0" from "quality.x".
    bool ok = false;
    const int index = key.mid(prefix.size()).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

// The current server's playlists, the page's choices of what to download at
// the start: the repository asks the server in direct mode, else the library.
QCoro::Task<QList<LibraryPlaylist>> currentServerPlaylists(CurrentLibrary& library, CurrentServer& server)
{
    LibraryRepository* repository = library.repository();
    // The shared pointer lives in the coroutine's frame and keeps the client alive across the
    // await, even if the current server changes meanwhile.
    const std::shared_ptr<MusicServerClient> client = server.client();
    // Without a library or a server this is an empty list and not a failure, so the page just
    // shows its fixed choices.
    if (!repository || !client)
        co_return QList<LibraryPlaylist> {};
    co_return co_await repository->fetchPlaylists(*client);
}

// ---------------------------------------------------------------- settings

class MainSettingsPage : public SettingsPageLogic
{
public:
    // The base constructor runs first and replaces a null context, so m_context can be read here
    // without a check. The handler captures this, which is why the subscription is kept in a
    // member of the page.
    explicit MainSettingsPage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        // The bus is optional. Without one the remaining time in the sleep timer row is only
        // refreshed by the panel callbacks of openSleepTimer.
        if (m_context->bus)
            m_subscriptions.push_back(
                m_context->bus->on<SleepTimerChangedEvent>([this](const SleepTimerChangedEvent&) { changed(); }));
    }

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Settings"); }

    // Lists are built anew on each call, so a row can come and go with a setting or with the kind
    // of server. Without settings the values of groupAbsent() are shown, and false for the two
    // switches of the play section.
    QList<SettingsSection> sections() const override
    {
        const AppSettings* s = m_context->settings;
        // This is a copy of the group, so nothing done while building the rows can alter the
        // stored settings.
        const TransformSettings transform = s ? s->transformSettings : TransformSettings::groupAbsent();
        SettingsSection transmission { u"transmission"_s, QCoreApplication::translate("SettingsPages", "Transmission"),
            {}, {}, {} };
        transmission.rows.append(toggleRow(u"forceOfflineMode"_s,
            QCoreApplication::translate("SettingsPages", "Offline Mode"), transform.forceOfflineMode));
        transmission.rows.append(toggleRow(u"saveWhenStreaming"_s,
            QCoreApplication::translate("SettingsPages", "Cache When Playing"), transform.saveWhenStreaming));
        // The size row exists only while caching is on; switching saveWhenStreaming off hides it
        // but leaves the stored limit alone.
        if (transform.saveWhenStreaming) {
            QList<SettingsMenuItem> limits;
            for (int i = 0; i <= 6; ++i) {
                // Powers of two: i = 0 gives 2 GB, i = 3 gives 16 GB and i = 6 gives 128 GB. The
                // row's own text comes from the setting, so a stored limit outside this list, such
                // as 10, still reads "10 GB".
                const int n = 1 << (i + 1);
                limits.append(item(QString::number(n) + u" GB"_s, n));
            }
            transmission.rows.append(
                menuRow(u"downloadLimit"_s, QCoreApplication::translate("SettingsPages", "Max Cache Size"),
                    QString::number(transform.downloadLimit) + u" GB"_s, limits, transform.downloadLimit));
        }
        transmission.rows.append(
            navigationRow(u"audioQuality"_s, QCoreApplication::translate("SettingsPages", "Online Music Quality")));
        transmission.rows.append(
            navigationRow(u"autoDownload"_s, QCoreApplication::translate("SettingsPages", "Download When Launched")));

        SettingsSection play { u"play"_s, QCoreApplication::translate("SettingsPages", "Play"), {}, {}, {} };
        play.rows.append(toggleRow(u"loopMode"_s, QCoreApplication::translate("SettingsPages", "Loop Playback"),
            s ? s->playModeSettings.loopMode : false));
        play.rows.append(
            toggleRow(u"autoPlayOnStart"_s, QCoreApplication::translate("SettingsPages", "Play When Launched"),
                s ? s->playerSettings.autoPlayOnStart : false));
        // The arrow is set by hand because this row opens a panel through act() and not a page
        // from its table.
        SettingsRow sleep = simpleRow(u"sleepTimer"_s, QCoreApplication::translate("SettingsPages", "Sleep Timer"),
            m_context->sleepTimer.remainingText());
        sleep.arrow = true;
        play.rows.append(sleep);
        // kind() answers even without a server, by falling back to Subsonic, so its abilities can
        // be read without a check.
        if (kind().abilities.replayGain)
            play.rows.append(
                navigationRow(u"replayGain"_s, QCoreApplication::translate("SettingsPages", "Replay Gain")));
        play.rows.append(navigationRow(u"longAudio"_s, QCoreApplication::translate("SettingsPages", "Long Audio")));

        SettingsSection more { u"more"_s, QCoreApplication::translate("SettingsPages", "More"), {}, {}, {} };
        more.rows.append(
            navigationRow(u"personalization"_s, QCoreApplication::translate("SettingsPages", "Personalization")));
        more.rows.append(navigationRow(u"theme"_s, QCoreApplication::translate("SettingsPages", "Theme")));
        if (!tv()) {
            more.rows.append(navigationRow(u"lyrics"_s, QCoreApplication::translate("SettingsPages", "Lyrics")));
            more.rows.append(
                navigationRow(u"customContent"_s, QCoreApplication::translate("SettingsPages", "Custom Content")));
        }
        more.rows.append(navigationRow(u"customApi"_s, QCoreApplication::translate("SettingsPages", "Custom API")));
        more.rows.append(
            navigationRow(u"storage"_s, QCoreApplication::translate("SettingsPages", "Storage Management")));
        more.rows.append(navigationRow(u"help"_s, QCoreApplication::translate("SettingsPages", "Help")));
        more.rows.append(navigationRow(u"about"_s, QCoreApplication::translate("SettingsPages", "About")));
        return { transmission, play, more };
    }

    // Page links and the sleep timer are handled before the check for settings, as neither needs
    // them. The remaining keys change a setting and do nothing when there is none.
    void act(const QString& key, const QVariant& value) override
    {
        // Every navigationRow key of sections() needs its entry here. A key missing from the table
        // falls through to the branches below, matches none of them, and the row does nothing.
        static const QMap<QString, QString> pages {
            { u"audioQuality"_s, u"/settings/audio_quality"_s },
            { u"autoDownload"_s, u"/settings/transform/auto_download"_s },
            { u"replayGain"_s, u"/settings/replay_gain"_s },
            { u"longAudio"_s, u"/settings/long_audio"_s },
            { u"personalization"_s, u"/settings/personalization"_s },
            { u"theme"_s, u"/settings/theme"_s },
            { u"lyrics"_s, u"/settings/lyrics"_s },
            { u"customContent"_s, u"/settings/custom_content"_s },
            { u"customApi"_s, u"/settings/custom_api"_s },
            { u"storage"_s, u"/settings/storage"_s },
            { u"help"_s, u"/settings/helps"_s },
            { u"about"_s, u"/settings/about"_s },
        };
        if (pages.contains(key)) {
            pushPath(pages.value(key));
            return;
        }
        if (key == u"sleepTimer"_s) {
            openSleepTimer();
            return;
        }
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        if (key == u"forceOfflineMode"_s) {
            // The new mode is stored and saved before the connection check starts, so a check that
            // reads the setting finds the new value.
            s->transformSettings.forceOfflineMode = value.toBool();
            s->saveTransformSettings();
            // No m_life is passed, unlike in the tasks whose callbacks touch the page: this one
            // has no callback into the page, only a text for the log or message of a failure.
            startTask(nullptr, m_context->connectivity.checkServerConnection(), u"检查服务器连接失败："_s);
        } else if (key == u"saveWhenStreaming"_s) {
            s->transformSettings.saveWhenStreaming = value.toBool();
            s->saveTransformSettings();
        } else if (key == u"downloadLimit"_s) {
            // The menu's value is the plain number of gigabytes, not a position in the list.
            setCacheLimit(value.toInt());
        } else if (key == u"loopMode"_s) {
            s->playModeSettings.loopMode = value.toBool();
            s->savePlayModeSettings();
            // The loop mode is also of interest outside this page, so the change is announced on
            // the bus after it is saved.
            fireAppearanceChanged();
        } else if (key == u"autoPlayOnStart"_s) {
            s->playerSettings.autoPlayOnStart = value.toBool();
            s->savePlayerSettings();
        }
    }

    // Stores the limit if it is positive. A value that is no number arrives as 0, because
    // QVariant::toInt gives 0 for it, and is dropped here. The number is not compared with the
    // menu's list, so any positive one is accepted.
    void setCacheLimit(int gigabytes)
    {
        AppSettings* s = m_context->settings;
        if (!s || gigabytes <= 0)
            return;
        logInfo(u"修改缓存限额为："_s + QString::number(gigabytes) + u" GB"_s);
        s->transformSettings.downloadLimit = gigabytes;
        s->saveTransformSettings();
    }

    // Two paths: with no timer running it opens the panel that sets one, with a timer running it
    // asks whether to cancel it. Both end in changed(), so the row's remaining time is read again
    // once the panel is closed.
    void openSleepTimer()
    {
        const SettingsContext& c = *m_context;
        if (!c.sleepTimer.isRunning()) {
            // The panel's answer is ignored; the row reads the timer's state from the context
            // instead.
            startTask(m_life, c.prompts.showPanel(u"SleepTimerPanel"_s, {}, false),
                std::function<void(std::optional<QVariant>)>([this](std::optional<QVariant>) { changed(); }));
            return;
        }
        QVariantMap question {
            { u"text"_s,
                QCoreApplication::translate(
                    "SettingsPages", "The timer is currently running, do you want to cancel it?") },
            { u"confirmText"_s, QCoreApplication::translate("SettingsPages", "Yes") },
            { u"cancelText"_s, QCoreApplication::translate("SettingsPages", "No") },
            { u"confirmColor"_s, QColor(0xE5, 0x39, 0x35) },
            { u"confirmTextColor"_s, QColor(Qt::white) },
            { u"showCancel"_s, true },
        };
        // The callback holds its own reference to the context, so the timer object it calls
        // through stays reachable until the answer has been handled.
        std::shared_ptr<const SettingsContext> context = m_context;
        startTask(m_life, c.prompts.showPanel(u"ConfirmQuestion"_s, std::move(question), true),
            std::function<void(std::optional<QVariant>)>([this, context](std::optional<QVariant> answer) {
                // No answer and an answer that reads as false are treated alike: the timer keeps
                // running and no toast appears.
                if (answer && answer->toBool()) {
                    context->sleepTimer.cancelSleepTimer();
                    toastSuccess(QCoreApplication::translate("SettingsPages", "Timer canceled"));
                }
                changed();
            }));
    }
};

// ---------------------------------------------------------------- quality

class AudioQualityPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Online Music Quality"); }

    QList<SettingsSection> sections() const override
    {
        // Works on a copy of the group, or on its values for absent settings, so the page can be
        // shown without settings.
        const TransformSettings t
            = m_context->settings ? m_context->settings->transformSettings : TransformSettings::groupAbsent();
        SettingsSection wifi { u"wifi"_s, QCoreApplication::translate("SettingsPages", "Wifi network Audio Quality"),
            {}, {}, {} };
        // The enum index goes into the key: the quality with index 2 becomes "wifi.2". act() takes
        // it apart again with indexAfter and enumFromIndex, so the two sides must use the same
        // index.
        for (AudioQuality quality : qualityChoices())
            wifi.rows.append(checkRow(u"wifi."_s + QString::number(enumIndex(quality)), audioQualityLabel(quality),
                quality == t.wifiOnlineAudioQuality));
        SettingsSection formats { u"transcode"_s, QCoreApplication::translate("SettingsPages", "Transcode Format"), {},
            {}, {} };
        // MP3 is always offered, the other two only if the server's kind can transcode to them. If
        // the stored format is one that is not offered, for instance AAC after a change of server,
        // no format row is marked.
        const ServerAbilities& can = kind().abilities;
        formats.rows.append(checkRow(u"format.mp3"_s, u"MP3"_s, t.transcodeFormats == AudioFormat::mp3));
        if (can.transcodesToOpus)
            formats.rows.append(checkRow(u"format.opus"_s, u"OPUS"_s, t.transcodeFormats == AudioFormat::opus));
        if (can.transcodesToAac) {
            SettingsRow aac = checkRow(u"format.aac"_s, u"AAC"_s, t.transcodeFormats == AudioFormat::aac);
            aac.description = QCoreApplication::translate(
                "SettingsPages", "The AAC format may require additional server configuration to play properly.");
            formats.rows.append(aac);
        }
        return { wifi, formats };
    }

    void act(const QString& key, const QVariant&) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        // The condition tests that a number was read, not that it is above zero, so "wifi.0" is
        // handled as well. An index outside the enum changes nothing and still ends here.
        if (const std::optional<int> index = indexAfter(key, u"wifi."_s)) {
            if (const auto quality = enumFromIndex<AudioQuality>(*index)) {
                s->transformSettings.wifiOnlineAudioQuality = *quality;
                s->saveTransformSettings();
            }
            return;
        }
        // 7 is the length of "format.". The rest must be the name of the enum value, so
        // "format.opus" is looked up as "opus".
        const QString format = key.startsWith(u"format."_s) ? key.mid(7) : QString();
        // origin is an AudioFormat but no format to transcode to, so it is refused even if a key
        // names it.
        if (const auto value = enumFromName<AudioFormat>(format); value && *value != AudioFormat::origin) {
            s->transformSettings.transcodeFormats = *value;
            s->saveTransformSettings();
        }
    }
};

// The page can be shown before its playlists are there. It starts with the fixed choices and grows
// when the fetch from the constructor ends; until then, and after a failure, only the fixed
// choices are listed.
class AutoDownloadPage : public SettingsPageLogic
{
public:
    explicit AutoDownloadPage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        // The callbacks belong to m_life because the first one writes into the page. A failure is
        // only logged, and m_playlists stays empty.
        startTask(m_life, currentServerPlaylists(m_context->library, m_context->server),
            std::function<void(QList<LibraryPlaylist>)>([this](QList<LibraryPlaylist> playlists) {
                m_playlists = std::move(playlists);
                changed();
            }),
            [](const TaskFailure& failure) { logError(u"加载歌单失败："_s + failure.text); });
    }

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Download When Launched"); }

    // One entry of the list: the key is the text that gets stored in the settings, the title is
    // shown, and the icon is a name passed on to the row.
    struct Choice
    {
        QString key;
        QString title;
        QString icon;
    };

    // Fixed choices come first, then the playlists in the order they were fetched. A playlist with
    // the id "7" gets the key "song_list=7"; since the id is stored and not the name, renaming a
    // playlist does not lose the choice.
    QList<Choice> autoDownloadChoices() const
    {
        QList<Choice> choices { { u"starred_music"_s, QCoreApplication::translate("SettingsPages", "Favorite Songs"),
            u"favorite"_s } };
        if (kind().abilities.frequentlyPlayed)
            choices.append({ u"frequently_song"_s, QCoreApplication::translate("SettingsPages", "Frequently Played"),
                u"frequent"_s });
        for (const LibraryPlaylist& playlist : m_playlists)
            choices.append({ u"song_list="_s + playlist.id, playlist.name, u"playlist"_s });
        return choices;
    }

    // The stored list is optional. A list never set and an empty one both read as empty here, so
    // callers need not tell them apart.
    QStringList stored() const
    {
        const AppSettings* s = m_context->settings;
        return s ? s->transformSettings.autoDownloadSongTypes.value_or(QStringList()) : QStringList();
    }

    QList<SettingsSection> sections() const override
    {
        // A stored key that has no row, such as that of a playlist not fetched yet, is not shown
        // but is kept: act() starts from the stored list and changes only the one entry.
        const QStringList on = stored();
        SettingsSection lists { u"playlist"_s, QCoreApplication::translate("SettingsPages", "Playlist"), {}, {}, {} };
        for (const Choice& choice : autoDownloadChoices()) {
            SettingsRow row = toggleRow(u"list:"_s + choice.key, choice.title, on.contains(choice.key));
            row.icon = choice.icon;
            lists.rows.append(row);
        }
        // The explanation is put on the last row so that it stands below the whole list. Which row
        // that is changes once the playlists arrive, so it can only be set after the loop.
        if (!lists.rows.isEmpty())
            lists.rows.last().description = QCoreApplication::translate("SettingsPages",
                "After the application starts, if it is on a Wi-Fi network, it will automatically download the songs "
                "in the playlist.");
        const AudioQuality current = m_context->settings
            ? m_context->settings->transformSettings.autoDownloadAudioQuality
            : AudioQuality::origin;
        SettingsSection quality { u"quality"_s, QCoreApplication::translate("SettingsPages", "Download Audio Quality"),
            {}, {}, {} };
        for (AudioQuality choice : qualityChoices())
            quality.rows.append(checkRow(
                u"quality."_s + QString::number(enumIndex(choice)), audioQualityLabel(choice), choice == current));
        return { lists, quality };
    }

    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        // The row key is "list:" plus the stored key, so "list:song_list=7" leaves "song_list=7"
        // after 5 characters.
        if (key.startsWith(u"list:"_s)) {
            const QString listKey = key.mid(5);
            QStringList list = stored();
            // Switching on appends, so the stored list follows the order of switching on and not
            // the order of the rows.
            if (value.toBool())
                list.append(listKey);
            else
                list.removeOne(listKey);
            // The assignment gives the optional a value even if the list is now empty. After the
            // first change the setting is therefore present and empty, no longer absent.
            s->transformSettings.autoDownloadSongTypes = list;
            s->saveTransformSettings();
        } else if (const std::optional<int> index = indexAfter(key, u"quality."_s)) {
            if (const auto quality = enumFromIndex<AudioQuality>(*index)) {
                s->transformSettings.autoDownloadAudioQuality = *quality;
                s->saveTransformSettings();
            }
        }
    }

private:
    // Empty until the fetch started in the constructor succeeds.
    QList<LibraryPlaylist> m_playlists;
};

// ---------------------------------------------------------------- personalization

class PersonalizationPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Personalization"); }

    QList<SettingsSection> sections() const override
    {
        const PersonalizationSettings p = m_context->settings ? m_context->settings->personalizationSettings
                                                              : PersonalizationSettings::groupAbsent();
        SettingsSection home { u"home"_s, QCoreApplication::translate("SettingsPages", "Home Page"), {}, {}, {} };
        QList<SettingsMenuItem> types;
        // The menu's values are enum indices. act() maps them back with enumFromIndex, and an
        // index that fits no value is refused there.
        for (HomeSuggestionType type : enumValues<HomeSuggestionType>())
            types.append(item(homeSuggestionTypeLabel(type), enumIndex(type)));
        SettingsRow suggestion = menuRow(u"homeSuggestionType"_s,
            QCoreApplication::translate("SettingsPages", "Recently and Frequently Played"),
            homeSuggestionTypeLabel(p.homeSuggestionType), types, enumIndex(p.homeSuggestionType));
        const bool direct = m_context->server.directMode();
        // The row is disabled only if both hold: the server is used in direct mode and its kind
        // has directModeHomeSuggestion set. It stays in the list with its stored value showing.
        suggestion.enabled = !(direct && kind().directModeHomeSuggestion);
        home.rows.append(suggestion);
        QList<SettingsSection> list { home };
        if (!tv()) {
            SettingsSection bar { u"controlBar"_s, QCoreApplication::translate("SettingsPages", "Control Bar"), {}, {},
                {} };
            bar.rows.append(toggleRow(u"showTitleInControlBar"_s,
                QCoreApplication::translate("SettingsPages", "Always Show Title"), p.showTitleInControlBar));
            list.append(bar);
        }
        SettingsSection play { u"play"_s, QCoreApplication::translate("SettingsPages", "Play"), {}, {}, {} };
        play.rows.append(toggleRow(u"autoOpenPlayingPage"_s,
            QCoreApplication::translate("SettingsPages", "Auto Open Playing Page"), p.autoOpenPlayingPage));
        play.rows.append(toggleRow(u"doubleClickToPlay"_s,
            QCoreApplication::translate("SettingsPages", "Double Click to Play"), p.doubleClickToPlay));
        list.append(play);
        return list;
    }

    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        // A reference, unlike the copy in sections(), so the branches write straight into the
        // settings. They share the one save at the end, and an unknown key or a bad index returns
        // before it.
        PersonalizationSettings& p = s->personalizationSettings;
        if (key == u"homeSuggestionType"_s) {
            const auto type = enumFromIndex<HomeSuggestionType>(value.toInt());
            if (!type)
                return;
            p.homeSuggestionType = *type;
        } else if (key == u"showTitleInControlBar"_s) {
            p.showTitleInControlBar = value.toBool();
        } else if (key == u"autoOpenPlayingPage"_s) {
            p.autoOpenPlayingPage = value.toBool();
        } else if (key == u"doubleClickToPlay"_s) {
            p.doubleClickToPlay = value.toBool();
        } else {
            return;
        }
        s->savePersonalizationSettings();
    }
};

// One stored flag, preferAlbumGain, is shown as two opposite switches, and the preamplifier is
// changed in two stages, first in memory and then on disk. The rows past the first switch appear
// only while replay gain is on.
class ReplayGainPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Replay Gain"); }

    QList<SettingsSection> sections() const override
    {
        const ReplayGainSettings g
            = m_context->settings ? m_context->settings->replayGainSettings : ReplayGainSettings::groupAbsent();
        SettingsSection main { u"enable"_s, {}, {}, {}, {} };
        main.rows.append(
            toggleRow(u"enable"_s, QCoreApplication::translate("SettingsPages", "Enable Replay Gain"), g.enable,
                QCoreApplication::translate("SettingsPages",
                    "Enabling replay gain can make the volume more balanced. Replay gain tags can be added through "
                    "software like foobar2000.")));
        QList<SettingsSection> list { main };
        // Only the switch is shown while replay gain is off; the other values stay stored and are
        // there again when it is switched on.
        if (!g.enable)
            return list;
        SettingsSection prefer { u"prefer"_s, QCoreApplication::translate("SettingsPages", "Prefer Settings"), {}, {},
            {} };
        prefer.rows.append(toggleRow(u"preferAlbumGain"_s,
            QCoreApplication::translate("SettingsPages", "Prefer Album Replay Gain"), g.preferAlbumGain));
        // This switch has no setting of its own, it shows the opposite of preferAlbumGain.
        // Switching it on stores false there, which turns the album switch off at the next
        // sections(), so exactly one of the two is on.
        prefer.rows.append(toggleRow(u"preferTrackGain"_s,
            QCoreApplication::translate("SettingsPages", "Prefer Track Replay Gain"), !g.preferAlbumGain,
            QCoreApplication::translate("SettingsPages",
                "Album replay gain can better restore the emotions that the creator wants to express.\nWhen software "
                "like foobar2000 scans for album replay gain, it analyzes by merging all tracks in the album into one "
                "audio file. Therefore, if the album data in your music library is incomplete, the analysis results "
                "may not be accurate.")));
        list.append(prefer);
        if (tv())
            return list;
        // The last two values are the text and the key of the section's own action; act() resets
        // the gain to 0.0 when it receives "resetPreamp".
        SettingsSection preamp { u"preamp"_s, QCoreApplication::translate("SettingsPages", "Preamplifier"), {},
            QCoreApplication::translate("SettingsPages", "Reset"), u"resetPreamp"_s };
        SettingsRow slider;
        slider.kind = SettingsRowKind::slider;
        slider.key = u"preAmplification"_s;
        slider.title = QCoreApplication::translate("SettingsPages", "Value");
        // One decimal is always shown, matching the step of 0.1: a gain of -3 reads "-3.0 dB".
        slider.value = QString::number(g.preAmplification, 'f', 1) + u" dB"_s;
        slider.number = g.preAmplification;
        // act() clamps to the same range of -15 to 15, so the limits have to be changed in both
        // places.
        slider.from = -15.0;
        slider.to = 15.0;
        slider.step = 0.1;
        slider.description = QCoreApplication::translate("SettingsPages",
            "Replay gain will increase the volume of quiet music and decrease the volume of pop music. You can "
            "fine-tune the volume through the preamplifier.");
        preamp.rows.append(slider);
        list.append(preamp);
        return list;
    }

    // The slider reports "preAmplification" as it moves and "preAmplificationEnd" when it is done.
    // The first only changes the value in memory, the second changes nothing but goes on to the
    // save and the event, so a drag writes the settings once and not at each step.
    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        ReplayGainSettings& g = s->replayGainSettings;
        // The value is rounded to tenths and then limited: 3.14 becomes 31.4, rounds to 31 and is
        // kept as 3.1, while 20 ends as 15.0.
        if (key == u"preAmplification"_s) {
            // While the slider moves: shown, not yet saved.
            g.preAmplification = std::clamp(std::round(value.toDouble() * 10.0) / 10.0, -15.0, 15.0);
            return;
        }
        if (key == u"enable"_s)
            g.enable = value.toBool();
        else if (key == u"preferAlbumGain"_s)
            g.preferAlbumGain = value.toBool();
        else if (key == u"preferTrackGain"_s)
            g.preferAlbumGain = !value.toBool();
        else if (key == u"resetPreamp"_s)
            g.preAmplification = 0.0;
        else if (key != u"preAmplificationEnd"_s)
            return;
        // Reached by the known keys other than the moving slider. The event comes after the value
        // is set and saved, so a listener that reads the settings on hearing it finds the new
        // gain.
        s->saveReplayGainSettings();
        if (m_context->bus)
            m_context->bus->fire(VolumeChangedEvent {});
    }
};

// ---------------------------------------------------------------- gestures, long audio

class GesturePage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Enhanced Gestures"); }

    QList<SettingsSection> sections() const override
    {
        const GestureSettings g
            = m_context->settings ? m_context->settings->gestureSettings : GestureSettings::groupAbsent();
        SettingsSection bar { u"controlBar"_s, QCoreApplication::translate("SettingsPages", "Control Bar"), {}, {},
            {} };
        bar.rows.append(toggleRow(u"doubleTapBarCover"_s,
            QCoreApplication::translate("SettingsPages", "Double Tap Cover to Favorite Song"), g.doubleTapBarCover));
        bar.rows.append(toggleRow(u"doubleTapBarLyric"_s,
            QCoreApplication::translate("SettingsPages", "Double Tap Lyric to Toggle Translation/Next Line"),
            g.doubleTapBarLyric));
        bar.rows.append(toggleRow(u"doubleTapNowPlayingList"_s,
            QCoreApplication::translate("SettingsPages", "Double Tap List Icon to Jump to Playing List"),
            g.doubleTapNowPlayingList));
        return { bar };
    }

    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        // A reference into the settings, so a branch only needs to set its flag. Unknown keys
        // return before the save and the event, which the three switches share.
        GestureSettings& g = s->gestureSettings;
        if (key == u"doubleTapBarCover"_s)
            g.doubleTapBarCover = value.toBool();
        else if (key == u"doubleTapBarLyric"_s)
            g.doubleTapBarLyric = value.toBool();
        else if (key == u"doubleTapNowPlayingList"_s)
            g.doubleTapNowPlayingList = value.toBool();
        else
            return;
        s->saveGestureSettings();
        fireAppearanceChanged();
    }
};

// The rows come from two groups of settings: the rewind time is in the personalization settings,
// the rest in the player settings. act() must therefore save the group it has changed.
class LongAudioPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Long Audio"); }

    QList<SettingsSection> sections() const override
    {
        const PlayerSettings p
            = m_context->settings ? m_context->settings->playerSettings : PlayerSettings::groupAbsent();
        // The 15 seconds used without settings are one of the two choices of the menu below.
        const int rewind = m_context->settings ? m_context->settings->personalizationSettings.rewindSeconds : 15;
        SettingsSection condition { u"condition"_s,
            QCoreApplication::translate("SettingsPages", "Long Audio Determination Condition"), {}, {}, {} };
        SettingsRow field;
        // A text field: its value is the number alone, and the unit is a separate suffix, so act()
        // gets back a text without the unit.
        field.kind = SettingsRowKind::field;
        field.key = u"longAudioMinDuration"_s;
        field.title = QCoreApplication::translate("SettingsPages", "Duration longer than ");
        field.value = QString::number(p.longAudioMinDuration);
        field.suffix = QCoreApplication::translate("SettingsPages", " minutes");
        field.hint = QCoreApplication::translate("SettingsPages", "Please enter duration");
        condition.rows.append(field);
        SettingsSection handling { u"handling"_s, {}, {}, {}, {} };
        handling.rows.append(toggleRow(u"excludeLongAudio"_s,
            QCoreApplication::translate("SettingsPages", "Ignore long audio during playback"), p.excludeLongAudio));
        handling.rows.append(toggleRow(u"saveLongAudioProgress"_s,
            QCoreApplication::translate("SettingsPages", "Save playback progress of long audio separately"),
            p.saveLongAudioProgress));
        const QString unit = QCoreApplication::translate("SettingsPages", " s");
        handling.rows.append(
            menuRow(u"rewindSeconds"_s, QCoreApplication::translate("SettingsPages", "Rewind Duration"),
                QString::number(rewind) + unit, { item(u"10"_s + unit, 10), item(u"15"_s + unit, 15) }, rewind));
        return { condition, handling };
    }

    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        if (key == u"longAudioMinDuration"_s) {
            setLongAudioMinDuration(value.toString());
        } else if (key == u"excludeLongAudio"_s) {
            s->playerSettings.excludeLongAudio = value.toBool();
            s->savePlayerSettings();
        } else if (key == u"saveLongAudioProgress"_s) {
            s->playerSettings.saveLongAudioProgress = value.toBool();
            s->savePlayerSettings();
        } else if (key == u"rewindSeconds"_s) {
            // Only the two times of the menu are accepted. A value that is no number reads as 0
            // and is refused by the same test.
            const int seconds = value.toInt();
            if (seconds != 10 && seconds != 15)
                return;
            s->personalizationSettings.rewindSeconds = seconds;
            s->savePersonalizationSettings();
            fireAppearanceChanged();
        }
    }

    // Called from act(), which has made sure that there are settings; this method uses them
    // without a check. An empty text is ignored without a message, as happens while the field is
    // being retyped, and a number below the least gives a toast and leaves the stored value as it
    // was.
    void setLongAudioMinDuration(const QString& text)
    {
        if (text.isEmpty())
            return;
        bool ok = false;
        // Read as 64 bits so that a number beyond int is compared at its true size before it is
        // narrowed. "99999999999999999999" does not fit even that, and the flag turns false.
        const qlonglong n = text.toLongLong(&ok);
        // A number too long to read, or beyond what the setting holds, is not stored.
        if (!ok || n > longAudioMinDurationMost)
            return;
        if (n >= longAudioMinDurationLeast) {
            // The narrowing keeps the value because n has been tested against
            // longAudioMinDurationMost, which must itself fit an int.
            m_context->settings->playerSettings.longAudioMinDuration = int(n);
            m_context->settings->savePlayerSettings();
            return;
        }
        toastText(QCoreApplication::translate("SettingsPages", "Duration cannot be less than 3 minutes"));
    }
};

// ---------------------------------------------------------------- developer, log

class DeveloperPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Developer"); }

    QList<SettingsSection> sections() const override
    {
        // debugMode has three states. Absent and false both show INFO here, but the About page
        // tells them apart to decide whether to list this page.
        const bool debug = m_context->settings && m_context->settings->otherSettings.debugMode.value_or(false);
        const QString level = debug ? u"DEBUG"_s : u"INFO"_s;
        SettingsSection main { u"main"_s, {}, {}, {}, {} };
        main.rows.append(menuRow(u"logLevel"_s, QCoreApplication::translate("SettingsPages", "Log Level"), level,
            { item(u"INFO"_s, u"INFO"_s), item(u"DEBUG"_s, u"DEBUG"_s) }, level, false));
        main.rows.last().arrow = false;
        main.rows.append(navigationRow(u"log"_s, QCoreApplication::translate("SettingsPages", "Log")));
        QList<SettingsSection> list { main };
        // Without any device the section is left out altogether, rather than shown empty.
        const QList<AudioOutputDevice> devices = m_context->outputDevices.devices();
        if (devices.isEmpty())
            return list;
        const QString current = m_context->outputDevices.currentDevice();
        SettingsSection output { u"devices"_s, QCoreApplication::translate("SettingsPages", "Audio Output Device"), {},
            {}, {} };
        // The device's name serves as key, title and mark, so the current device is found by
        // comparing names.
        for (const AudioOutputDevice& device : devices)
            output.rows.append(checkRow(u"device:"_s + device.name, device.name, device.name == current));
        list.append(output);
        return list;
    }

    void act(const QString& key, const QVariant& value) override
    {
        if (key == u"log"_s) {
            pushNamed(u"logViewer"_s);
        } else if (key == u"logLevel"_s) {
            AppSettings* s = m_context->settings;
            if (!s)
                return;
            // Any text but "DEBUG" stores false. Either way the optional keeps a value, so the
            // About page goes on listing the developer page.
            s->otherSettings.debugMode = value.toString() == u"DEBUG"_s;
            s->saveOtherSettings();
            toastSuccess(QCoreApplication::translate("SettingsPages", "Saved successfully, effective on next launch"));
        } else if (key.startsWith(u"device:"_s)) {
            // The name is everything after the 7 characters of "device:", so colons inside a name
            // survive: "device:USB: 2" gives "USB: 2".
            m_context->outputDevices.use(key.mid(7));
        }
    }
};

// Has no rows: the text goes out through extras(). Nothing is read on construction; the key "load"
// starts the read, and changed() reports when the result is in.
class LogViewerPage : public SettingsPageLogic
{
public:
    explicit LogViewerPage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
    }

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Latest Log"); }
    QList<SettingsSection> sections() const override { return {}; }
    // "loaded" tells a log that has not been read yet from one that is missing or empty, as the
    // text is empty in each of these cases on a fresh page.
    QVariantMap extras() const override { return { { u"logText"_s, m_text }, { u"loaded"_s, m_loaded } }; }

    void act(const QString& key, const QVariant&) override
    {
        if (key != u"load"_s)
            return;
        startTask(m_life, m_context->logs.readLatest(),
            std::function<void(std::optional<QString>)>([this](std::optional<QString> text) {
                // Set before the text is looked at, so a missing log also counts as loaded. In
                // that case m_text keeps what it held before.
                m_loaded = true;
                if (!text) {
                    toastText(QCoreApplication::translate("SettingsPages", "No log file"));
                    changed();
                    return;
                }
                // The log is shown to the user and may be copied into a mail:
                // no token, salt, password or header secret passes.
                m_text = redact(*text);
                changed();
            }));
    }

private:
    QString m_text;
    bool m_loaded = false;
};

// ---------------------------------------------------------------- about, feedback, help

class AboutPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "About"); }

    QString updateStatusText() const
    {
        return m_context->update.available()
            ? QCoreApplication::translate("SettingsPages", "New version available")
            : QCoreApplication::translate("SettingsPages", "Already the latest version");
    }

    QList<SettingsSection> sections() const override
    {
        SettingsSection header { u"header"_s, {}, {}, {}, {} };
        SettingsRow identity;
        identity.kind = SettingsRowKind::header;
        identity.key = u"header"_s;
        identity.title = u"Tolvane"_s;
        identity.description = QCoreApplication::translate("SettingsPages", "Connect your music");
        header.rows.append(identity);
        SettingsSection main { u"main"_s, {}, {}, {}, {} };
        main.rows.append(simpleRow(
            u"version"_s, QCoreApplication::translate("SettingsPages", "Current Version"), m_context->version));
        main.rows.append(navigationRow(
            u"checkUpdate"_s, QCoreApplication::translate("SettingsPages", "Check for Updates"), updateStatusText()));
        // The test is whether debugMode is present, not whether it is true. A stored false, which
        // means the level INFO, also lists the developer page.
        if (m_context->settings && m_context->settings->otherSettings.debugMode.has_value())
            main.rows.append(navigationRow(u"developer"_s, QCoreApplication::translate("SettingsPages", "Developer")));
        if (!tv())
            main.rows.append(
                navigationRow(u"feedback"_s, QCoreApplication::translate("SettingsPages", "Feedback and Suggestions")));
        main.rows.append(navigationRow(u"website"_s, QCoreApplication::translate("SettingsPages", "Official Website")));
        return { header, main };
    }

    void act(const QString& key, const QVariant&) override
    {
        if (key == u"version"_s) {
            developerTapCounter();
        } else if (key == u"checkUpdate"_s) {
            // With a known manifest the dialog opens whether or not the version is newer.
            // Otherwise the reason is shown, and if that is empty too, the tap has no visible
            // effect.
            if (m_context->update.known()) {
                m_context->update.openDialog();
            } else {
                // Without a manifest there is nothing to show: say why.
                const QString reason = m_context->update.missingReason();
                if (!reason.isEmpty())
                    toastText(reason);
            }
        } else if (key == u"developer"_s) {
            pushPath(u"/settings/developer"_s);
        } else if (key == u"feedback"_s) {
            pushPath(u"/settings/feedback"_s);
        } else if (key == u"website"_s) {
            openAddress(m_context->addresses.website);
        }
    }

    // Counts the taps on the version row. Taps 1 to 3 show nothing, tap 4 announces 7 - 4 = 3
    // more, tap 6 announces 1 more, and tap 7 unlocks the developer page. Later taps repeat the
    // last toast.
    void developerTapCounter()
    {
        const int n = ++m_versionTapCount;
        if (n > 6) {
            AppSettings* s = m_context->settings;
            // A value that is already there is left alone, so tapping again does not put a chosen
            // DEBUG level back to INFO.
            if (s && !s->otherSettings.debugMode.has_value()) {
                // Storing false is enough, because the presence of the value unlocks the page; the
                // log level remains INFO until it is changed there.
                s->otherSettings.debugMode = false;
                s->saveOtherSettings();
            }
            toastText(QCoreApplication::translate("SettingsPages", "Already in developer mode"));
        } else if (n > 3) {
            const int taps = 7 - n;
            // The count is passed as the number argument of translate, which fills in %n and lets
            // a translation choose its plural form.
            toastText(QCoreApplication::translate(
                "SettingsPages", "Tap %n more times to enter developer mode", nullptr, taps));
        }
    }

private:
    // Belongs to the page object, so a newly made About page counts from the start again.
    int m_versionTapCount = 0;
};

// A type has to be chosen before the mail can be sent. Failed tries are counted, and from the
// third one on extras() offers the way to the log.
class FeedbackPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Feedback and Suggestions"); }

    QVariantMap extras() const override { return { { u"showLogAction"_s, m_missingTypeCount > 2 } }; }

    QList<SettingsSection> sections() const override
    {
        SettingsSection type { u"type"_s, QCoreApplication::translate("SettingsPages", "Type"), {}, {}, {} };
        // The number in the key, the argument of feedbackTypeLabel and the value of m_type are the
        // same 0 to 2. An m_type without a value equals none of them, so no row is marked at
        // first.
        for (int i = 0; i < 3; ++i)
            type.rows.append(checkRow(u"type."_s + QString::number(i), feedbackTypeLabel(i), m_type == i));
        SettingsSection buttons { u"buttons"_s, {}, {}, {}, {} };
        SettingsRow mail = simpleRow(u"sendMail"_s, QCoreApplication::translate("SettingsPages", "Send by Email"));
        mail.kind = SettingsRowKind::button;
        SettingsRow issue = simpleRow(u"github"_s, QCoreApplication::translate("SettingsPages", "Issue on Github"));
        issue.kind = SettingsRowKind::button;
        buttons.rows = { mail, issue };
        return { type, buttons };
    }

    void act(const QString& key, const QVariant&) override
    {
        if (const std::optional<int> index = indexAfter(key, u"type."_s)) {
            // indexAfter lets any whole number through, and feedbackTypeLabel would call an
            // unknown one "Other", so the range has to be checked here.
            if (*index >= 0 && *index < 3)
                m_type = *index;
        } else if (key == u"sendMail"_s) {
            sendFeedbackMail();
        } else if (key == u"github"_s) {
            m_context->navigation.openLink(m_context->addresses.github);
        } else if (key == u"latestLog"_s) {
            // No row of sections() has this key; it belongs to the action that extras() announces
            // with "showLogAction".
            pushNamed(u"logViewer"_s);
        }
    }

    // Composes the mail's link from the address, the version, the build number and the chosen
    // type's label, and has it opened. The address comes from the context, so nothing about it is
    // fixed in this page.
    void sendFeedbackMail()
    {
        if (!m_type) {
            toastText(QCoreApplication::translate("SettingsPages", "Please select feedback type"));
            ++m_missingTypeCount;
            return;
        }
        const QString link = feedbackMailLink(
            m_context->addresses.feedbackMail, m_context->version, m_context->buildNumber, feedbackTypeLabel(*m_type));
        // A result of false means that the link could not be opened, and the user gets a toast in
        // place of silence.
        if (!m_context->navigation.openLink(link))
            m_context->prompts.showFailureToast(currentTexts().cannotOpenEmailApp);
    }

private:
    // Without a value until the user picks a type.
    std::optional<int> m_type;
    int m_missingTypeCount = 0;
};

// The rows lead three ways: to a named route, to addresses of the documentation and to a path
// inside the program. The shortcuts row is left out on a TV.
class HelpPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Help"); }

    QList<SettingsSection> sections() const override
    {
        SettingsSection sync { u"sync"_s, {}, {}, {}, {} };
        sync.rows.append(navigationRow(u"syncData"_s, QCoreApplication::translate("SettingsPages", "Sync Data")));
        SettingsSection docs { u"docs"_s, {}, {}, {}, {} };
        docs.rows.append(
            navigationRow(u"operations"_s, QCoreApplication::translate("SettingsPages", "Operation Guide")));
        docs.rows.append(navigationRow(u"faq"_s, QCoreApplication::translate("SettingsPages", "FAQ")));
        if (!tv())
            docs.rows.append(navigationRow(u"shortcuts"_s, QCoreApplication::translate("SettingsPages", "Shortcuts")));
        return { sync, docs };
    }

    void act(const QString& key, const QVariant&) override
    {
        // The paths below are appended as they are, without a slash in between, so the base has to
        // end with one.
        const QString base = m_context->addresses.docsBase;
        if (key == u"syncData"_s)
            pushNamed(u"qrcodeServices"_s);
        else if (key == u"operations"_s)
            openAddress(base + u"docs/guides/operations"_s);
        else if (key == u"faq"_s)
            openAddress(base + u"docs/problems"_s);
        else if (key == u"shortcuts"_s)
            pushPath(u"/settings/helps/shortcuts"_s);
    }
};

// For reading only: the rows are fixed texts, and each is disabled before the sections are
// returned. A changed key binding has to be entered here by hand, as nothing is read from the code
// that binds the keys.
class ShortcutsPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Shortcuts"); }

    QList<SettingsSection> sections() const override
    {
        // The keys this build binds: Ctrl and Alt where the menus of a Mac say ⌘ and ⌥.
        const QString space = QCoreApplication::translate("SettingsPages", "Space");
        SettingsSection app { u"app"_s, QCoreApplication::translate("SettingsPages", "App Shortcuts"), {}, {}, {} };
        app.rows = {
            simpleRow(u"playPause"_s, QCoreApplication::translate("SettingsPages", "Play/Pause"), space),
            simpleRow(u"previous"_s, QCoreApplication::translate("SettingsPages", "Previous"), u"Ctrl + ←"_s),
            simpleRow(u"next"_s, QCoreApplication::translate("SettingsPages", "Next"), u"Ctrl + →"_s),
            simpleRow(u"volumeUp"_s, QCoreApplication::translate("SettingsPages", "Volume Up"), u"Ctrl + ↑"_s),
            simpleRow(u"volumeDown"_s, QCoreApplication::translate("SettingsPages", "Volume Down"), u"Ctrl + ↓"_s),
            simpleRow(
                u"favorite"_s, QCoreApplication::translate("SettingsPages", "Favorite/Unfavorite"), u"Ctrl + L"_s),
            simpleRow(u"playingPage"_s, QCoreApplication::translate("SettingsPages", "Enter Playing Page"),
                u"Alt"_s + u" + "_s + space),
            simpleRow(u"back"_s, QCoreApplication::translate("SettingsPages", "Back to Previous Page"), u"Alt + ←"_s),
        };
        // The note concerns the whole section and so hangs on its last row. A row added to the
        // list has to go before this line to keep the note at the bottom.
        app.rows.last().description = QCoreApplication::translate(
            "SettingsPages", "Note: The space key may not work when the virtual keyboard pops up in the app.");
        SettingsSection home { u"home"_s, QCoreApplication::translate("SettingsPages", "Home Shortcuts"), {}, {}, {} };
        home.rows
            = { simpleRow(u"search"_s, QCoreApplication::translate("SettingsPages", "Enter Search Page"), u"🔍"_s) };
        // The loop goes over pointers so that it changes the two sections themselves; a list of
        // the sections by value would hold copies, and the returned rows would stay enabled.
        for (SettingsSection* section : { &app, &home }) {
            for (SettingsRow& row : section->rows)
                row.enabled = false;
        }
        return { app, home };
    }

    void act(const QString&, const QVariant&) override { }
};

// ---------------------------------------------------------------- theme

class ThemePage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return QCoreApplication::translate("SettingsPages", "Theme"); }

    QList<SettingsSection> sections() const override
    {
        const ThemeSettings t = m_context->settings ? m_context->settings->themeSettings : ThemeSettings::groupAbsent();
        // The colour in use now stands in wherever a choice or the setting has no colour of its
        // own, so its dot and the swatch still show something real.
        const quint32 applied = m_context->theme.current().primaryColor;
        SettingsSection global { u"global"_s, QCoreApplication::translate("SettingsPages", "Global"), {}, {}, {} };
        if (!tv()) {
            QList<SettingsMenuItem> types;
            for (ThemeType type : enumValues<ThemeType>())
                types.append(item(themeTypeName(type), enumIndex(type)));
            global.rows.append(menuRow(u"themeType"_s, QCoreApplication::translate("SettingsPages", "Theme Type"),
                themeTypeName(t.themeType), types, enumIndex(t.themeType)));
        }
        QList<SettingsMenuItem> colors;
        // If the stored colour equals none of the choices, the first one is shown as current.
        int current = 0;
        const QList<ColorChoice>& options = primaryColorChoices();
        for (int i = 0; i < options.size(); ++i) {
            const ColorChoice& option = options.at(i);
            SettingsMenuItem entry = item(option.name(), i);
            entry.dot = QColor::fromRgba(option.color.value_or(applied));
            colors.append(entry);
            // Two optionals are compared, and two empty ones are equal. With no colour stored, the
            // choice that has none is therefore the current one.
            if (option.color == t.primaryColor)
                current = i;
        }
        SettingsRow color = menuRow(
            u"primaryColor"_s, QCoreApplication::translate("SettingsPages", "Primary Color"), {}, colors, current);
        color.swatch = QColor::fromRgba(t.primaryColor.value_or(applied));
        global.rows.append(color);
        // The row depends on the stored theme type, so it disappears once another theme than the
        // default one is chosen.
        if (!tv() && t.themeType == ThemeType::defaultTheme)
            global.rows.append(navigationRow(
                u"customBackground"_s, QCoreApplication::translate("SettingsPages", "Custom Background")));
        SettingsSection playing { u"nowPlaying"_s, QCoreApplication::translate("SettingsPages", "Now Playing Page"), {},
            {}, {} };
        if (!tv()) {
            QList<SettingsMenuItem> styles;
            for (AlbumCoverStyle style : enumValues<AlbumCoverStyle>())
                styles.append(item(coverStyleName(style), enumIndex(style)));
            playing.rows.append(
                menuRow(u"albumCoverStyle"_s, QCoreApplication::translate("SettingsPages", "Cover Style"),
                    coverStyleName(t.albumCoverStyle), styles, enumIndex(t.albumCoverStyle)));
        }
        playing.rows.append(
            navigationRow(u"lyricsStyle"_s, QCoreApplication::translate("SettingsPages", "Lyrics Style")));
        SettingsSection power { u"power"_s, {}, {}, {}, {} };
        power.rows.append(toggleRow(u"powerSaveMode"_s,
            QCoreApplication::translate("SettingsPages", "Battery Save Mode"), t.powerSaveMode,
            QCoreApplication::translate("SettingsPages",
                "In power saving mode, the looping animations of components such as covers will be disabled to reduce "
                "CPU usage.")));
        return { global, playing, power };
    }

    void act(const QString& key, const QVariant& value) override
    {
        // The two links come before the check for settings, so they work without any.
        if (key == u"customBackground"_s) {
            pushPath(u"/settings/theme/custom_background"_s);
            return;
        }
        if (key == u"lyricsStyle"_s) {
            pushPath(u"/settings/theme/lyric"_s);
            return;
        }
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        ThemeSettings& t = s->themeSettings;
        if (key == u"themeType"_s) {
            const auto type = enumFromIndex<ThemeType>(value.toInt());
            if (!type)
                return;
            t.themeType = *type;
            s->saveThemeSettings();
            // Starts from the selection in use and replaces only the mode, so the colour that is
            // applied stays. The theme is applied first and the change of appearance announced
            // after it.
            ThemeSelection selection = m_context->theme.current();
            selection.themeMode = themeModeFromSettings(*type);
            m_context->theme.apply(selection);
            m_context->theme.appearanceChanged();
        } else if (key == u"primaryColor"_s) {
            const int index = value.toInt();
            // The value is a position in primaryColorChoices(), the same list the menu was built
            // from, and at() must not be reached with a position outside it.
            if (index < 0 || index >= primaryColorChoices().size())
                return;
            t.primaryColor = primaryColorChoices().at(index).color;
            s->saveThemeSettings();
            // Built from a default selection and not from the one in use, so both the colour and
            // the mode have to be filled in. Leaving out the mode would lose the stored theme
            // type.
            ThemeSelection selection;
            // A choice without a colour is stored as absent, while the theme itself needs a real
            // one and gets the default.
            selection.primaryColor = t.primaryColor.value_or(ThemeSelection::defaultPrimaryColor);
            selection.themeMode = themeModeFromSettings(t.themeType);
            m_context->theme.apply(selection);
        } else if (key == u"albumCoverStyle"_s) {
            const auto style = enumFromIndex<AlbumCoverStyle>(value.toInt());
            if (!style)
                return;
            t.albumCoverStyle = *style;
            s->saveThemeSettings();
            fireAppearanceChanged();
        } else if (key == u"powerSaveMode"_s) {
            t.powerSaveMode = value.toBool();
            s->saveThemeSettings();
            fireAppearanceChanged();
        }
    }
};

} // namespace

// The values are matched by position: website, documentation, feedback mail, repository.
// Reordering the members of the struct would swap addresses without an error, as they are filled
// from texts alike.
SettingsAddresses SettingsAddresses::of(const TextServiceSettings& settings)
{
    return { settings.websiteUrl, settings.docsBaseUrl, settings.feedbackMail, settings.repositoryUrl };
}

// Default-constructed settings carry the values the program comes with, so the built-in addresses
// are kept in one place only.
SettingsAddresses SettingsAddresses::builtIn()
{
    return of(TextServiceSettings {});
}

// A null context is replaced by a default one, so m_context is never null and the pages use it
// without a check. What it points to, such as the settings and the bus, can still be null and is
// tested where used.
SettingsPageLogic::SettingsPageLogic(std::shared_ptr<const SettingsContext> context)
    : m_context(context ? std::move(context) : std::make_shared<const SettingsContext>())
{
}

SettingsPageLogic::~SettingsPageLogic() = default;

// Always gives a valid kind. Without a current server it is that of Subsonic, so the rows that
// depend on abilities then follow that kind.
const ServerKind& SettingsPageLogic::kind() const
{
    const ServerKind* current = m_context->server.kind();
    return current ? *current : serverKind(MusicServerType::subsonic);
}

// Does nothing without a bus. Callers fire it after saving, so listeners find the new values in
// the settings.
void SettingsPageLogic::fireAppearanceChanged() const
{
    if (m_context->bus)
        m_context->bus->fire(AppearanceChangedEvent {});
}

void SettingsPageLogic::toastSuccess(const QString& text) const
{
    m_context->prompts.showSuccessToast(text);
}

void SettingsPageLogic::toastText(const QString& text) const
{
    m_context->prompts.showTextToast(text);
}

void SettingsPageLogic::pushPath(const QString& path) const
{
    m_context->navigation.push(path);
}

void SettingsPageLogic::pushNamed(const QString& name, const QVariantMap& query) const
{
    m_context->navigation.pushNamed(name, query);
}

// On a TV the address goes to the viewer inside the program as the query value "url"; elsewhere it
// is handed to the navigation as a link. Whether the link opened is not reported, unlike for the
// feedback mail.
void SettingsPageLogic::openAddress(const QString& address) const
{
    if (tv())
        pushNamed(u"urlViewer"_s, { { u"url"_s, address } });
    else
        m_context->navigation.openLink(address);
}

// Names are compared exactly. Each branch that moves the context also returns, so the context is
// still whole when the chain reaches the look pages, which take it by reference.
std::unique_ptr<SettingsPageLogic> makeSettingsPage(const QString& name, std::shared_ptr<const SettingsContext> context)
{
    if (name == u"settings"_s)
        return std::make_unique<MainSettingsPage>(std::move(context));
    if (name == u"audioQuality"_s)
        return std::make_unique<AudioQualityPage>(std::move(context));
    if (name == u"autoDownload"_s)
        return std::make_unique<AutoDownloadPage>(std::move(context));
    if (name == u"personalization"_s)
        return std::make_unique<PersonalizationPage>(std::move(context));
    if (name == u"replayGain"_s)
        return std::make_unique<ReplayGainPage>(std::move(context));
    if (name == u"gesture"_s)
        return std::make_unique<GesturePage>(std::move(context));
    if (name == u"longAudio"_s)
        return std::make_unique<LongAudioPage>(std::move(context));
    if (name == u"developer"_s)
        return std::make_unique<DeveloperPage>(std::move(context));
    if (name == u"logViewer"_s)
        return std::make_unique<LogViewerPage>(std::move(context));
    if (name == u"about"_s)
        return std::make_unique<AboutPage>(std::move(context));
    if (name == u"feedback"_s)
        return std::make_unique<FeedbackPage>(std::move(context));
    if (name == u"help"_s)
        return std::make_unique<HelpPage>(std::move(context));
    if (name == u"shortcuts"_s)
        return std::make_unique<ShortcutsPage>(std::move(context));
    if (name == u"theme"_s)
        return std::make_unique<ThemePage>(std::move(context));
    // Asked last: the look pages know their own names and give null for others, so an unknown name
    // ends as null here too and the caller has to expect that.
    if (auto look = makeSettingsLookPage(name, context))
        return look;
    return nullptr;
}

// Both quality pages take their rows from here, so they offer the same choices in the same order.
QList<AudioQuality> qualityChoices()
{
    return selectableAudioQualities();
}

// Keeps the ASCII digits only, so "12a3" gives "123" and "-5" gives "5". Digits of other scripts,
// which QChar::isDigit would accept, are dropped. A text without digits gives an empty one.
QString digitsOnly(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

// Builds the mail link with a subject and an empty body. Version 1.2.0 and build 34 give
// "v1.2.0+34" within the subject's first brackets, and the label stands in the second.
QString feedbackMailLink(
    const QString& address, const QString& version, const QString& buildNumber, const QString& typeLabel)
{
    // The subject has to be percent-encoded as a whole: a bare "+" may be read as a space, and an
    // "&" in a label would end the subject. The plus sign becomes "%2B" and the brackets their
    // UTF-8 bytes. In the address "@" is exempted and stays as it is.
    const QString subject = u"【Tolvanev"_s + version + u"+"_s + buildNumber + u"】【"_s + typeLabel + u"】"_s;
    return u"mailto:"_s + QString::fromLatin1(QUrl::toPercentEncoding(address, "@")) + u"?subject="_s
        + QString::fromLatin1(QUrl::toPercentEncoding(subject)) + u"&body="_s;
}

// The numbers are those of the feedback page's rows. Type 2 and any number beyond the known ones
// fall to the default, so callers check the range themselves.
QString feedbackTypeLabel(int type)
{
    switch (type) {
    case 0:
        return QCoreApplication::translate("SettingsPages", "Problem Feedback");
    case 1:
        return QCoreApplication::translate("SettingsPages", "Feature Request");
    default:
        return QCoreApplication::translate("SettingsPages", "Other");
    }
}

// Only album is tested; any other value reads as a song.
QString homeSuggestionTypeLabel(HomeSuggestionType type)
{
    return type == HomeSuggestionType::album ? QCoreApplication::translate("SettingsPages", "Album")
                                             : QCoreApplication::translate("SettingsPages", "Song");
}

QString themeTypeName(ThemeType type)
{
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a theme type is added. The empty text after the switch covers values outside the enum.
    switch (type) {
    case ThemeType::defaultTheme:
        return QCoreApplication::translate("SettingsPages", "Default Theme");
    case ThemeType::lightTheme:
        return QCoreApplication::translate("SettingsPages", "Light Theme");
    case ThemeType::darkTheme:
        return QCoreApplication::translate("SettingsPages", "Dark Theme");
    case ThemeType::systemTheme:
        return QCoreApplication::translate("SettingsPages", "Follow System");
    }
    return {};
}

QString coverStyleName(AlbumCoverStyle style)
{
    return style == AlbumCoverStyle::square ? QCoreApplication::translate("SettingsPages", "Square")
                                            : QCoreApplication::translate("SettingsPages", "Circle");
}

// The default theme is a dark one and shares its mode with the dark theme; they differ elsewhere,
// as in the custom background that only the default theme offers.
ThemeMode themeModeFromSettings(ThemeType type)
{
    switch (type) {
    case ThemeType::defaultTheme:
    case ThemeType::darkTheme:
        return ThemeMode::dark;
    case ThemeType::lightTheme:
        return ThemeMode::light;
    case ThemeType::systemTheme:
        // Leaves the switch for the return below, which also serves values outside the enum: both
        // follow the system.
        break;
    }
    return ThemeMode::system;
}
