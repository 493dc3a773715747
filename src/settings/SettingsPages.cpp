#include "settings/SettingsPages.h"

#include "core/EventBus.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "home/LocalFileActions.h"
#include "preferences/AppSettings.h"
#include "servers/ServerKinds.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsLookPages.h"

#include <QUrl>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

SettingsMenuItem item(QString title, QVariant value)
{
    SettingsMenuItem entry;
    entry.title = std::move(title);
    entry.value = std::move(value);
    return entry;
}

SettingsRow checkRow(QString key, QString title, bool checked)
{
    SettingsRow row = simpleRow(std::move(key), std::move(title));
    row.checkMark = checked;
    return row;
}

// The key's part after the prefix: "quality.2" gives 2.
std::optional<int> indexAfter(const QString& key, const QString& prefix)
{
    if (!key.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const int index = key.mid(prefix.size()).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

// ---------------------------------------------------------------- settings

class MainSettingsPage : public SettingsPageLogic
{
public:
    explicit MainSettingsPage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        if (m_context->bus)
            m_subscriptions.push_back(
                m_context->bus->on<SleepTimerChangedEvent>([this](const SleepTimerChangedEvent&) { changed(); }));
    }

    QString title() const override { return pickText(u"Settings"_s, u"设置"_s); }

    QList<SettingsSection> sections() const override
    {
        const AppSettings* s = m_context->settings;
        const TransformSettings transform = s ? s->transformSettings : TransformSettings::groupAbsent();
        SettingsSection transmission { u"transmission"_s, pickText(u"Transmission"_s, u"传输与下载"_s), {}, {}, {} };
        transmission.rows.append(
            toggleRow(u"forceOfflineMode"_s, pickText(u"Offline Mode"_s, u"离线模式"_s), transform.forceOfflineMode));
        transmission.rows.append(toggleRow(
            u"saveWhenStreaming"_s, pickText(u"Cache When Playing"_s, u"边听边存"_s), transform.saveWhenStreaming));
        if (transform.saveWhenStreaming) {
            QList<SettingsMenuItem> limits;
            for (int i = 0; i <= 6; ++i) {
                const int n = 1 << (i + 1);
                limits.append(item(QString::number(n) + u" GB"_s, n));
            }
            transmission.rows.append(menuRow(u"downloadLimit"_s, pickText(u"Max Cache Size"_s, u"音乐缓存限额"_s),
                QString::number(transform.downloadLimit) + u" GB"_s, limits, transform.downloadLimit));
        }
        transmission.rows.append(
            navigationRow(u"audioQuality"_s, pickText(u"Online Music Quality"_s, u"在线音乐音质"_s)));
        transmission.rows.append(
            navigationRow(u"autoDownload"_s, pickText(u"Download When Launched"_s, u"自动下载"_s)));

        SettingsSection play { u"play"_s, pickText(u"Play"_s, u"播放"_s), {}, {}, {} };
        play.rows.append(toggleRow(
            u"loopMode"_s, pickText(u"Loop Playback"_s, u"循环播放"_s), s ? s->playModeSettings.loopMode : false));
        play.rows.append(toggleRow(u"autoPlayOnStart"_s, pickText(u"Play When Launched"_s, u"启动后自动播放"_s),
            s ? s->playerSettings.autoPlayOnStart : false));
        SettingsRow sleep = simpleRow(u"sleepTimer"_s, pickText(u"Sleep Timer"_s, u"定时停止播放"_s),
            m_context->sleepTimerText ? m_context->sleepTimerText() : QString());
        sleep.arrow = true;
        play.rows.append(sleep);
        if (kind().abilities.replayGain)
            play.rows.append(navigationRow(u"replayGain"_s, pickText(u"Replay Gain"_s, u"回放增益"_s)));
        play.rows.append(navigationRow(u"longAudio"_s, pickText(u"Long Audio"_s, u"长音频"_s)));

        SettingsSection more { u"more"_s, pickText(u"More"_s, u"更多"_s), {}, {}, {} };
        more.rows.append(navigationRow(u"personalization"_s, pickText(u"Personalization"_s, u"个性化"_s)));
        more.rows.append(navigationRow(u"theme"_s, pickText(u"Theme"_s, u"主题"_s)));
        if (!tv()) {
            more.rows.append(navigationRow(u"lyrics"_s, pickText(u"Lyrics"_s, u"歌词"_s)));
            more.rows.append(navigationRow(u"customContent"_s, pickText(u"Custom Content"_s, u"自定义内容"_s)));
        }
        more.rows.append(navigationRow(u"customApi"_s, pickText(u"Custom API"_s, u"自定义 API"_s)));
        more.rows.append(navigationRow(u"storage"_s, pickText(u"Storage Management"_s, u"存储空间管理"_s)));
        more.rows.append(navigationRow(u"help"_s, pickText(u"Help"_s, u"帮助"_s)));
        more.rows.append(navigationRow(u"about"_s, pickText(u"About"_s, u"关于"_s)));
        return { transmission, play, more };
    }

    void act(const QString& key, const QVariant& value) override
    {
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
            s->transformSettings.forceOfflineMode = value.toBool();
            s->saveTransformSettings();
            if (m_context->checkServerConnection)
                m_context->checkServerConnection();
        } else if (key == u"saveWhenStreaming"_s) {
            s->transformSettings.saveWhenStreaming = value.toBool();
            s->saveTransformSettings();
        } else if (key == u"downloadLimit"_s) {
            setCacheLimit(value.toInt());
        } else if (key == u"loopMode"_s) {
            s->playModeSettings.loopMode = value.toBool();
            s->savePlayModeSettings();
            fireAppearanceChanged();
        } else if (key == u"autoPlayOnStart"_s) {
            s->playerSettings.autoPlayOnStart = value.toBool();
            s->savePlayerSettings();
        }
    }

    void setCacheLimit(int gigabytes)
    {
        AppSettings* s = m_context->settings;
        if (!s || gigabytes <= 0)
            return;
        logInfo(u"修改缓存限额为："_s + QString::number(gigabytes) + u" GB"_s);
        s->transformSettings.downloadLimit = gigabytes;
        s->saveTransformSettings();
    }

    void openSleepTimer()
    {
        const SettingsContext& c = *m_context;
        if (!(c.sleepTimerRunning && c.sleepTimerRunning())) {
            startTask(m_life, c.prompts.showPanel(u"SleepTimerPanel"_s, {}, false),
                std::function<void(std::optional<QVariant>)>([this](std::optional<QVariant>) { changed(); }));
            return;
        }
        QVariantMap question {
            { u"text"_s,
                pickText(
                    u"The timer is currently running, do you want to cancel it?"_s, u"当前正在计时，是否要取消？"_s) },
            { u"confirmText"_s, pickText(u"Yes"_s, u"是"_s) },
            { u"cancelText"_s, pickText(u"No"_s, u"否"_s) },
            { u"confirmColor"_s, QColor(0xE5, 0x39, 0x35) },
            { u"confirmTextColor"_s, QColor(Qt::white) },
            { u"showCancel"_s, true },
        };
        std::shared_ptr<const SettingsContext> context = m_context;
        startTask(m_life, c.prompts.showPanel(u"ConfirmQuestion"_s, std::move(question), true),
            std::function<void(std::optional<QVariant>)>([this, context](std::optional<QVariant> answer) {
                if (answer && answer->toBool()) {
                    if (context->cancelSleepTimer)
                        context->cancelSleepTimer();
                    toastSuccess(pickText(u"Timer canceled"_s, u"已取消计时"_s));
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

    QString title() const override { return pickText(u"Online Music Quality"_s, u"在线音乐音质"_s); }

    QList<SettingsSection> sections() const override
    {
        const TransformSettings t
            = m_context->settings ? m_context->settings->transformSettings : TransformSettings::groupAbsent();
        SettingsSection wifi { u"wifi"_s, pickText(u"Wifi network Audio Quality"_s, u"Wi-Fi 网络下播放音质"_s), {}, {},
            {} };
        for (AudioQuality quality : qualityChoices())
            wifi.rows.append(checkRow(u"wifi."_s + QString::number(enumIndex(quality)), audioQualityLabel(quality),
                quality == t.wifiOnlineAudioQuality));
        SettingsSection formats { u"transcode"_s, pickText(u"Transcode Format"_s, u"转码格式"_s), {}, {}, {} };
        const ServerAbilities& can = kind().abilities;
        formats.rows.append(checkRow(u"format.mp3"_s, u"MP3"_s, t.transcodeFormats == AudioFormat::mp3));
        if (can.transcodesToOpus)
            formats.rows.append(checkRow(u"format.opus"_s, u"OPUS"_s, t.transcodeFormats == AudioFormat::opus));
        if (can.transcodesToAac) {
            SettingsRow aac = checkRow(u"format.aac"_s, u"AAC"_s, t.transcodeFormats == AudioFormat::aac);
            aac.description
                = pickText(u"The AAC format may require additional server configuration to play properly."_s,
                    u"AAC 格式可能需要服务端添加配置才能正常播放。"_s);
            formats.rows.append(aac);
        }
        return { wifi, formats };
    }

    void act(const QString& key, const QVariant&) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        if (const std::optional<int> index = indexAfter(key, u"wifi."_s)) {
            if (const auto quality = enumFromIndex<AudioQuality>(*index)) {
                s->transformSettings.wifiOnlineAudioQuality = *quality;
                s->saveTransformSettings();
            }
            return;
        }
        const QString format = key.startsWith(u"format."_s) ? key.mid(7) : QString();
        if (const auto value = enumFromName<AudioFormat>(format); value && *value != AudioFormat::origin) {
            s->transformSettings.transcodeFormats = *value;
            s->saveTransformSettings();
        }
    }
};

class AutoDownloadPage : public SettingsPageLogic
{
public:
    explicit AutoDownloadPage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        if (!m_context->fetchPlaylists)
            return;
        startTask(m_life, m_context->fetchPlaylists(),
            std::function<void(QList<LibraryPlaylist>)>([this](QList<LibraryPlaylist> playlists) {
                m_playlists = std::move(playlists);
                changed();
            }),
            [](const TaskFailure& failure) { logError(u"加载歌单失败："_s + failure.text); });
    }

    QString title() const override { return pickText(u"Download When Launched"_s, u"自动下载"_s); }

    struct Choice
    {
        QString key;
        QString title;
        QString icon;
    };

    QList<Choice> autoDownloadChoices() const
    {
        QList<Choice> choices { { u"starred_music"_s, pickText(u"Favorite Songs"_s, u"我喜欢的音乐"_s),
            u"favorite"_s } };
        if (kind().abilities.frequentlyPlayed)
            choices.append({ u"frequently_song"_s, pickText(u"Frequently Played"_s, u"最常播放"_s), u"frequent"_s });
        for (const LibraryPlaylist& playlist : m_playlists)
            choices.append({ u"song_list="_s + playlist.id, playlist.name, u"playlist"_s });
        return choices;
    }

    QStringList stored() const
    {
        const AppSettings* s = m_context->settings;
        return s ? s->transformSettings.autoDownloadSongTypes.value_or(QStringList()) : QStringList();
    }

    QList<SettingsSection> sections() const override
    {
        const QStringList on = stored();
        SettingsSection lists { u"playlist"_s, pickText(u"Playlist"_s, u"歌单"_s), {}, {}, {} };
        for (const Choice& choice : autoDownloadChoices()) {
            SettingsRow row = toggleRow(u"list:"_s + choice.key, choice.title, on.contains(choice.key));
            row.icon = choice.icon;
            lists.rows.append(row);
        }
        if (!lists.rows.isEmpty())
            lists.rows.last().description = pickText(
                u"After the application starts, if it is on a Wi-Fi network, it will automatically download the songs in the playlist."_s,
                u"应用启动后，如果处于 Wi-Fi 网络，则会自动下载歌单内的歌曲。"_s);
        const AudioQuality current = m_context->settings
            ? m_context->settings->transformSettings.autoDownloadAudioQuality
            : AudioQuality::origin;
        SettingsSection quality { u"quality"_s, pickText(u"Download Audio Quality"_s, u"下载音质"_s), {}, {}, {} };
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
        if (key.startsWith(u"list:"_s)) {
            const QString listKey = key.mid(5);
            QStringList list = stored();
            if (value.toBool())
                list.append(listKey);
            else
                list.removeOne(listKey);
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
    QList<LibraryPlaylist> m_playlists;
};

// ---------------------------------------------------------------- personalization

class PersonalizationPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return pickText(u"Personalization"_s, u"个性化"_s); }

    QList<SettingsSection> sections() const override
    {
        const PersonalizationSettings p = m_context->settings ? m_context->settings->personalizationSettings
                                                              : PersonalizationSettings::groupAbsent();
        SettingsSection home { u"home"_s, pickText(u"Home Page"_s, u"首页"_s), {}, {}, {} };
        QList<SettingsMenuItem> types;
        for (HomeSuggestionType type : enumValues<HomeSuggestionType>())
            types.append(item(homeSuggestionTypeLabel(type), enumIndex(type)));
        SettingsRow suggestion
            = menuRow(u"homeSuggestionType"_s, pickText(u"Recently and Frequently Played"_s, u"最近播放与最常播放"_s),
                homeSuggestionTypeLabel(p.homeSuggestionType), types, enumIndex(p.homeSuggestionType));
        const bool direct = m_context->server.directMode();
        suggestion.enabled = !(direct && kind().directModeHomeSuggestion);
        home.rows.append(suggestion);
        QList<SettingsSection> list { home };
        if (!tv()) {
            SettingsSection bar { u"controlBar"_s, pickText(u"Control Bar"_s, u"控制栏"_s), {}, {}, {} };
            bar.rows.append(toggleRow(u"showTitleInControlBar"_s, pickText(u"Always Show Title"_s, u"始终显示标题"_s),
                p.showTitleInControlBar));
            list.append(bar);
        }
        SettingsSection play { u"play"_s, pickText(u"Play"_s, u"播放"_s), {}, {}, {} };
        play.rows.append(toggleRow(u"autoOpenPlayingPage"_s, pickText(u"Auto Open Playing Page"_s, u"自动打开播放页"_s),
            p.autoOpenPlayingPage));
        play.rows.append(toggleRow(
            u"doubleClickToPlay"_s, pickText(u"Double Click to Play"_s, u"双击播放歌曲"_s), p.doubleClickToPlay));
        list.append(play);
        return list;
    }

    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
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

class ReplayGainPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return pickText(u"Replay Gain"_s, u"回放增益"_s); }

    QList<SettingsSection> sections() const override
    {
        const ReplayGainSettings g
            = m_context->settings ? m_context->settings->replayGainSettings : ReplayGainSettings::groupAbsent();
        SettingsSection main { u"enable"_s, {}, {}, {}, {} };
        main.rows.append(toggleRow(u"enable"_s, pickText(u"Enable Replay Gain"_s, u"启用回放增益"_s), g.enable,
            pickText(
                u"Enabling replay gain can make the volume more balanced. Replay gain tags can be added through software like foobar2000."_s,
                u"启用回放增益，可以让音量更加平衡。\n回放增益标签可通过 foobar2000 等软件添加。"_s)));
        QList<SettingsSection> list { main };
        if (!g.enable)
            return list;
        SettingsSection prefer { u"prefer"_s, pickText(u"Prefer Settings"_s, u"偏好设置"_s), {}, {}, {} };
        prefer.rows.append(toggleRow(u"preferAlbumGain"_s,
            pickText(u"Prefer Album Replay Gain"_s, u"优先应用专辑回放增益"_s), g.preferAlbumGain));
        prefer.rows.append(toggleRow(u"preferTrackGain"_s,
            pickText(u"Prefer Track Replay Gain"_s, u"优先应用音轨回放增益"_s), !g.preferAlbumGain,
            pickText(
                u"Album replay gain can better restore the emotions that the creator wants to express.\nWhen software like foobar2000 scans for album replay gain, it analyzes by merging all tracks in the album into one audio file. Therefore, if the album data in your music library is incomplete, the analysis results may not be accurate."_s,
                u"专辑回放增益可以更好地还原创作者想要表达的情感。\nfoobar2000 等软件扫描专辑回放增益时是将专辑内所有音轨合并为一个音频文件分析的，因此若您的曲库中专辑数据不全，则分析结果可能并不准确。"_s)));
        list.append(prefer);
        if (tv())
            return list;
        SettingsSection preamp { u"preamp"_s, pickText(u"Preamplifier"_s, u"前置放大器"_s), {},
            pickText(u"Reset"_s, u"重置"_s), u"resetPreamp"_s };
        SettingsRow slider;
        slider.kind = SettingsRowKind::slider;
        slider.key = u"preAmplification"_s;
        slider.title = pickText(u"Value"_s, u"预设值"_s);
        slider.value = QString::number(g.preAmplification, 'f', 1) + u" dB"_s;
        slider.number = g.preAmplification;
        slider.from = -15.0;
        slider.to = 15.0;
        slider.step = 0.1;
        slider.description = pickText(
            u"Replay gain will increase the volume of quiet music and decrease the volume of pop music. You can fine-tune the volume through the preamplifier."_s,
            u"回放增益会使安静的音乐音量变大，流行音乐的音量变小，您可通过前置放大器微调音量大小。"_s);
        preamp.rows.append(slider);
        list.append(preamp);
        return list;
    }

    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        ReplayGainSettings& g = s->replayGainSettings;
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

    QString title() const override { return pickText(u"Enhanced Gestures"_s, u"增强手势"_s); }

    QList<SettingsSection> sections() const override
    {
        const GestureSettings g
            = m_context->settings ? m_context->settings->gestureSettings : GestureSettings::groupAbsent();
        SettingsSection bar { u"controlBar"_s, pickText(u"Control Bar"_s, u"控制栏"_s), {}, {}, {} };
        bar.rows.append(toggleRow(u"doubleTapBarCover"_s,
            pickText(u"Double Tap Cover to Favorite Song"_s, u"双击封面收藏歌曲"_s), g.doubleTapBarCover));
        bar.rows.append(toggleRow(u"doubleTapBarLyric"_s,
            pickText(u"Double Tap Lyric to Toggle Translation/Next Line"_s, u"双击歌词切换翻译/下一句"_s),
            g.doubleTapBarLyric));
        bar.rows.append(toggleRow(u"doubleTapNowPlayingList"_s,
            pickText(u"Double Tap List Icon to Jump to Playing List"_s, u"双击列表图标跳转播放列表"_s),
            g.doubleTapNowPlayingList));
        return { bar };
    }

    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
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

class LongAudioPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return pickText(u"Long Audio"_s, u"长音频"_s); }

    QList<SettingsSection> sections() const override
    {
        const PlayerSettings p
            = m_context->settings ? m_context->settings->playerSettings : PlayerSettings::groupAbsent();
        const int rewind = m_context->settings ? m_context->settings->personalizationSettings.rewindSeconds : 15;
        SettingsSection condition { u"condition"_s,
            pickText(u"Long Audio Determination Condition"_s, u"长音频判定条件"_s), {}, {}, {} };
        SettingsRow field;
        field.kind = SettingsRowKind::field;
        field.key = u"longAudioMinDuration"_s;
        field.title = pickText(u"Duration longer than "_s, u"时长大于 "_s);
        field.value = QString::number(p.longAudioMinDuration);
        field.suffix = pickText(u" minutes"_s, u" 分钟"_s);
        field.hint = pickText(u"Please enter duration"_s, u"请输入时长"_s);
        condition.rows.append(field);
        SettingsSection handling { u"handling"_s, {}, {}, {}, {} };
        handling.rows.append(toggleRow(u"excludeLongAudio"_s,
            pickText(u"Ignore long audio during playback"_s, u"播放时忽略长音频"_s), p.excludeLongAudio));
        handling.rows.append(toggleRow(u"saveLongAudioProgress"_s,
            pickText(u"Save playback progress of long audio separately"_s, u"单独保存长音频的播放进度"_s),
            p.saveLongAudioProgress));
        const QString unit = pickText(u" s"_s, u" 秒"_s);
        handling.rows.append(menuRow(u"rewindSeconds"_s, pickText(u"Rewind Duration"_s, u"快退时长"_s),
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
            const int seconds = value.toInt();
            if (seconds != 10 && seconds != 15)
                return;
            s->personalizationSettings.rewindSeconds = seconds;
            s->savePersonalizationSettings();
            fireAppearanceChanged();
        }
    }

    void setLongAudioMinDuration(const QString& text)
    {
        if (text.isEmpty())
            return;
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // A number too long to read, or beyond what the setting holds, is not stored.
        if (!ok || n > longAudioMinDurationMost)
            return;
        if (n >= longAudioMinDurationLeast) {
            m_context->settings->playerSettings.longAudioMinDuration = int(n);
            m_context->settings->savePlayerSettings();
            return;
        }
        toastText(pickText(u"Duration cannot be less than 3 minutes"_s, u"时长不能低于3分钟"_s));
    }
};

// ---------------------------------------------------------------- developer, log

class DeveloperPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return pickText(u"Developer"_s, u"开发者"_s); }

    QList<SettingsSection> sections() const override
    {
        const bool debug = m_context->settings && m_context->settings->otherSettings.debugMode.value_or(false);
        const QString level = debug ? u"DEBUG"_s : u"INFO"_s;
        SettingsSection main { u"main"_s, {}, {}, {}, {} };
        main.rows.append(menuRow(u"logLevel"_s, pickText(u"Log Level"_s, u"日志级别"_s), level,
            { item(u"INFO"_s, u"INFO"_s), item(u"DEBUG"_s, u"DEBUG"_s) }, level, false));
        main.rows.last().arrow = false;
        main.rows.append(navigationRow(u"log"_s, pickText(u"Log"_s, u"日志"_s)));
        QList<SettingsSection> list { main };
        const QList<AudioOutputDevice> devices
            = m_context->outputDevices ? m_context->outputDevices() : QList<AudioOutputDevice>();
        if (devices.isEmpty())
            return list;
        const QString current = m_context->currentOutputDevice ? m_context->currentOutputDevice() : QString();
        SettingsSection output { u"devices"_s, pickText(u"Audio Output Device"_s, u"音频输出设备"_s), {}, {}, {} };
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
            s->otherSettings.debugMode = value.toString() == u"DEBUG"_s;
            s->saveOtherSettings();
            toastSuccess(pickText(u"Saved successfully, effective on next launch"_s, u"保存成功，重启应用后生效"_s));
        } else if (key.startsWith(u"device:"_s)) {
            if (m_context->useOutputDevice)
                m_context->useOutputDevice(key.mid(7));
        }
    }
};

class LogViewerPage : public SettingsPageLogic
{
public:
    explicit LogViewerPage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
    }

    QString title() const override { return pickText(u"Latest Log"_s, u"最新日志"_s); }
    QList<SettingsSection> sections() const override { return {}; }
    QVariantMap extras() const override { return { { u"logText"_s, m_text }, { u"loaded"_s, m_loaded } }; }

    void act(const QString& key, const QVariant&) override
    {
        if (key != u"load"_s || !m_context->readLatestLog)
            return;
        startTask(m_life, m_context->readLatestLog(),
            std::function<void(std::optional<QString>)>([this](std::optional<QString> text) {
                m_loaded = true;
                if (!text) {
                    toastText(pickText(u"No log file"_s, u"没有日志文件"_s));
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

    QString title() const override { return pickText(u"About"_s, u"关于"_s); }

    QString updateStatusText() const
    {
        return m_context->updateAvailable && m_context->updateAvailable()
            ? pickText(u"New version available"_s, u"有新版本"_s)
            : pickText(u"Already the latest version"_s, u"已是最新版本"_s);
    }

    QList<SettingsSection> sections() const override
    {
        SettingsSection header { u"header"_s, {}, {}, {}, {} };
        SettingsRow identity;
        identity.kind = SettingsRowKind::header;
        identity.key = u"header"_s;
        identity.title = u"Tolvane"_s;
        identity.description = pickText(u"Connect your music"_s, u"连接你的音乐"_s);
        header.rows.append(identity);
        SettingsSection main { u"main"_s, {}, {}, {}, {} };
        main.rows.append(simpleRow(u"version"_s, pickText(u"Current Version"_s, u"当前版本"_s), m_context->version));
        main.rows.append(
            navigationRow(u"checkUpdate"_s, pickText(u"Check for Updates"_s, u"检查更新"_s), updateStatusText()));
        if (m_context->settings && m_context->settings->otherSettings.debugMode.has_value())
            main.rows.append(navigationRow(u"developer"_s, pickText(u"Developer"_s, u"开发者"_s)));
        if (!tv())
            main.rows.append(navigationRow(u"feedback"_s, pickText(u"Feedback and Suggestions"_s, u"反馈与建议"_s)));
        main.rows.append(navigationRow(u"website"_s, pickText(u"Official Website"_s, u"官网"_s)));
        return { header, main };
    }

    void act(const QString& key, const QVariant&) override
    {
        if (key == u"version"_s) {
            developerTapCounter();
        } else if (key == u"checkUpdate"_s) {
            if (m_context->updateKnown && m_context->updateKnown() && m_context->openUpdateDialog)
                m_context->openUpdateDialog();
        } else if (key == u"developer"_s) {
            pushPath(u"/settings/developer"_s);
        } else if (key == u"feedback"_s) {
            pushPath(u"/settings/feedback"_s);
        } else if (key == u"website"_s) {
            openAddress(m_context->addresses.website);
        }
    }

    void developerTapCounter()
    {
        const int n = ++m_versionTapCount;
        if (n > 6) {
            AppSettings* s = m_context->settings;
            if (s && !s->otherSettings.debugMode.has_value()) {
                s->otherSettings.debugMode = false;
                s->saveOtherSettings();
            }
            toastText(pickText(u"Already in developer mode"_s, u"已经处于开发者模式"_s));
        } else if (n > 3) {
            toastText(pickText(u"Tap "_s + QString::number(7 - n) + u" more times to enter developer mode"_s,
                u"再点"_s + QString::number(7 - n) + u"次进入开发者模式"_s));
        }
    }

private:
    int m_versionTapCount = 0;
};

class FeedbackPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return pickText(u"Feedback and Suggestions"_s, u"反馈与建议"_s); }

    QVariantMap extras() const override { return { { u"showLogAction"_s, m_missingTypeCount > 2 } }; }

    QList<SettingsSection> sections() const override
    {
        SettingsSection type { u"type"_s, pickText(u"Type"_s, u"类型"_s), {}, {}, {} };
        for (int i = 0; i < 3; ++i)
            type.rows.append(checkRow(u"type."_s + QString::number(i), feedbackTypeLabel(i), m_type == i));
        SettingsSection buttons { u"buttons"_s, {}, {}, {}, {} };
        SettingsRow mail = simpleRow(u"sendMail"_s, pickText(u"Send by Email"_s, u"通过邮件发送"_s));
        mail.kind = SettingsRowKind::button;
        SettingsRow issue = simpleRow(u"github"_s, pickText(u"Issue on Github"_s, u"在 Github 上提 Issue"_s));
        issue.kind = SettingsRowKind::button;
        buttons.rows = { mail, issue };
        return { type, buttons };
    }

    void act(const QString& key, const QVariant&) override
    {
        if (const std::optional<int> index = indexAfter(key, u"type."_s)) {
            if (*index >= 0 && *index < 3)
                m_type = *index;
        } else if (key == u"sendMail"_s) {
            sendFeedbackMail();
        } else if (key == u"github"_s) {
            m_context->navigation.openLink(m_context->addresses.github);
        } else if (key == u"latestLog"_s) {
            pushNamed(u"logViewer"_s);
        }
    }

    void sendFeedbackMail()
    {
        if (!m_type) {
            toastText(pickText(u"Please select feedback type"_s, u"请选择反馈类型"_s));
            ++m_missingTypeCount;
            return;
        }
        const QString link = feedbackMailLink(
            m_context->addresses.feedbackMail, m_context->version, m_context->buildNumber, feedbackTypeLabel(*m_type));
        if (!m_context->navigation.openLink(link))
            m_context->prompts.showFailureToast(currentTexts().cannotOpenEmailApp);
    }

private:
    std::optional<int> m_type;
    int m_missingTypeCount = 0;
};

class HelpPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return pickText(u"Help"_s, u"帮助"_s); }

    QList<SettingsSection> sections() const override
    {
        SettingsSection sync { u"sync"_s, {}, {}, {}, {} };
        sync.rows.append(navigationRow(u"syncData"_s, pickText(u"Sync Data"_s, u"同步数据"_s)));
        SettingsSection docs { u"docs"_s, {}, {}, {}, {} };
        docs.rows.append(navigationRow(u"operations"_s, pickText(u"Operation Guide"_s, u"操作说明"_s)));
        docs.rows.append(navigationRow(u"faq"_s, pickText(u"FAQ"_s, u"常见问题"_s)));
        if (!tv())
            docs.rows.append(navigationRow(u"shortcuts"_s, pickText(u"Shortcuts"_s, u"快捷键"_s)));
        return { sync, docs };
    }

    void act(const QString& key, const QVariant&) override
    {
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

class ShortcutsPage : public SettingsPageLogic
{
public:
    using SettingsPageLogic::SettingsPageLogic;

    QString title() const override { return pickText(u"Shortcuts"_s, u"快捷键"_s); }

    QList<SettingsSection> sections() const override
    {
        // The keys this build binds: Ctrl and Alt where the menus of a Mac say ⌘ and ⌥.
        const QString space = pickText(u"Space"_s, u"空格键"_s);
        SettingsSection app { u"app"_s, pickText(u"App Shortcuts"_s, u"应用内快捷键"_s), {}, {}, {} };
        app.rows = {
            simpleRow(u"playPause"_s, pickText(u"Play/Pause"_s, u"播放/暂停"_s), space),
            simpleRow(u"previous"_s, pickText(u"Previous"_s, u"上一首"_s), u"Ctrl + ←"_s),
            simpleRow(u"next"_s, pickText(u"Next"_s, u"下一首"_s), u"Ctrl + →"_s),
            simpleRow(u"volumeUp"_s, pickText(u"Volume Up"_s, u"音量加"_s), u"Ctrl + ↑"_s),
            simpleRow(u"volumeDown"_s, pickText(u"Volume Down"_s, u"音量减"_s), u"Ctrl + ↓"_s),
            simpleRow(u"favorite"_s, pickText(u"Favorite/Unfavorite"_s, u"收藏/取消收藏"_s), u"Ctrl + L"_s),
            simpleRow(
                u"playingPage"_s, pickText(u"Enter Playing Page"_s, u"进入播放页面"_s), u"Alt"_s + u" + "_s + space),
            simpleRow(u"back"_s, pickText(u"Back to Previous Page"_s, u"返回上级页面"_s), u"Alt + ←"_s),
        };
        app.rows.last().description
            = pickText(u"Note: The space key may not work when the virtual keyboard pops up in the app."_s,
                u"请注意：应用内弹出虚拟键盘后，空格键可能不会生效。"_s);
        SettingsSection home { u"home"_s, pickText(u"Home Shortcuts"_s, u"主页快捷键"_s), {}, {}, {} };
        home.rows = { simpleRow(u"search"_s, pickText(u"Enter Search Page"_s, u"进入搜索页面"_s), u"🔍"_s) };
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

    QString title() const override { return pickText(u"Theme"_s, u"主题"_s); }

    QList<SettingsSection> sections() const override
    {
        const ThemeSettings t = m_context->settings ? m_context->settings->themeSettings : ThemeSettings::groupAbsent();
        const quint32 applied
            = m_context->currentTheme ? m_context->currentTheme().primaryColor : ThemeSelection::defaultPrimaryColor;
        SettingsSection global { u"global"_s, pickText(u"Global"_s, u"全局"_s), {}, {}, {} };
        if (!tv()) {
            QList<SettingsMenuItem> types;
            for (ThemeType type : enumValues<ThemeType>())
                types.append(item(themeTypeName(type), enumIndex(type)));
            global.rows.append(menuRow(u"themeType"_s, pickText(u"Theme Type"_s, u"类型"_s), themeTypeName(t.themeType),
                types, enumIndex(t.themeType)));
        }
        QList<SettingsMenuItem> colors;
        int current = 0;
        const QList<ColorChoice>& options = primaryColorChoices();
        for (int i = 0; i < options.size(); ++i) {
            const ColorChoice& option = options.at(i);
            SettingsMenuItem entry = item(option.name(), i);
            entry.dot = QColor::fromRgba(option.color.value_or(applied));
            colors.append(entry);
            if (option.color == t.primaryColor)
                current = i;
        }
        SettingsRow color = menuRow(u"primaryColor"_s, pickText(u"Primary Color"_s, u"主题色"_s), {}, colors, current);
        color.swatch = QColor::fromRgba(t.primaryColor.value_or(applied));
        global.rows.append(color);
        if (!tv() && t.themeType == ThemeType::defaultTheme)
            global.rows.append(navigationRow(u"customBackground"_s, pickText(u"Custom Background"_s, u"自定义背景"_s)));
        SettingsSection playing { u"nowPlaying"_s, pickText(u"Now Playing Page"_s, u"播放页"_s), {}, {}, {} };
        if (!tv()) {
            QList<SettingsMenuItem> styles;
            for (AlbumCoverStyle style : enumValues<AlbumCoverStyle>())
                styles.append(item(coverStyleName(style), enumIndex(style)));
            playing.rows.append(menuRow(u"albumCoverStyle"_s, pickText(u"Cover Style"_s, u"封面"_s),
                coverStyleName(t.albumCoverStyle), styles, enumIndex(t.albumCoverStyle)));
        }
        playing.rows.append(navigationRow(u"lyricsStyle"_s, pickText(u"Lyrics Style"_s, u"歌词"_s)));
        SettingsSection power { u"power"_s, {}, {}, {}, {} };
        power.rows.append(toggleRow(u"powerSaveMode"_s, pickText(u"Battery Save Mode"_s, u"省电模式"_s),
            t.powerSaveMode,
            pickText(
                u"In power saving mode, the looping animations of components such as covers will be disabled to reduce CPU usage."_s,
                u"省电模式下将禁用封面等组件的循环动画以降低 CPU 占用。"_s)));
        return { global, playing, power };
    }

    void act(const QString& key, const QVariant& value) override
    {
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
            ThemeSelection selection = m_context->currentTheme ? m_context->currentTheme() : ThemeSelection {};
            selection.themeMode = themeModeFromSettings(*type);
            if (m_context->applyTheme)
                m_context->applyTheme(selection);
            if (m_context->notifyThemeViewModel)
                m_context->notifyThemeViewModel();
        } else if (key == u"primaryColor"_s) {
            const int index = value.toInt();
            if (index < 0 || index >= primaryColorChoices().size())
                return;
            t.primaryColor = primaryColorChoices().at(index).color;
            s->saveThemeSettings();
            ThemeSelection selection;
            selection.primaryColor = t.primaryColor.value_or(ThemeSelection::defaultPrimaryColor);
            selection.themeMode = themeModeFromSettings(t.themeType);
            if (m_context->applyTheme)
                m_context->applyTheme(selection);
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

SettingsAddresses SettingsAddresses::of(const TextServiceSettings& settings)
{
    return { settings.websiteUrl, settings.docsBaseUrl, settings.feedbackMail, settings.repositoryUrl };
}

SettingsAddresses SettingsAddresses::builtIn()
{
    return of(TextServiceSettings {});
}

SettingsPageLogic::SettingsPageLogic(std::shared_ptr<const SettingsContext> context)
    : m_context(context ? std::move(context) : std::make_shared<const SettingsContext>())
{
}

SettingsPageLogic::~SettingsPageLogic() = default;

const ServerKind& SettingsPageLogic::kind() const
{
    const ServerKind* current = m_context->server.kind();
    return current ? *current : serverKind(MusicServerType::subsonic);
}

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

void SettingsPageLogic::openAddress(const QString& address) const
{
    if (tv())
        pushNamed(u"urlViewer"_s, { { u"url"_s, address } });
    else
        m_context->navigation.openLink(address);
}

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
    if (auto look = makeSettingsLookPage(name, context))
        return look;
    return nullptr;
}

QList<AudioQuality> qualityChoices()
{
    return selectableAudioQualities();
}

QString digitsOnly(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

QString feedbackMailLink(
    const QString& address, const QString& version, const QString& buildNumber, const QString& typeLabel)
{
    const QString subject = u"【Tolvanev"_s + version + u"+"_s + buildNumber + u"】【"_s + typeLabel + u"】"_s;
    return u"mailto:"_s + QString::fromLatin1(QUrl::toPercentEncoding(address, "@")) + u"?subject="_s
        + QString::fromLatin1(QUrl::toPercentEncoding(subject)) + u"&body="_s;
}

QString feedbackTypeLabel(int type)
{
    switch (type) {
    case 0:
        return pickText(u"Problem Feedback"_s, u"问题反馈"_s);
    case 1:
        return pickText(u"Feature Request"_s, u"功能建议"_s);
    default:
        return pickText(u"Other"_s, u"其他"_s);
    }
}

QString homeSuggestionTypeLabel(HomeSuggestionType type)
{
    return type == HomeSuggestionType::album ? pickText(u"Album"_s, u"专辑"_s) : pickText(u"Song"_s, u"歌曲"_s);
}

QString themeTypeName(ThemeType type)
{
    switch (type) {
    case ThemeType::defaultTheme:
        return pickText(u"Default Theme"_s, u"默认主题"_s);
    case ThemeType::lightTheme:
        return pickText(u"Light Theme"_s, u"浅色主题"_s);
    case ThemeType::darkTheme:
        return pickText(u"Dark Theme"_s, u"深色主题"_s);
    case ThemeType::systemTheme:
        return pickText(u"Follow System"_s, u"跟随系统"_s);
    }
    return {};
}

QString coverStyleName(AlbumCoverStyle style)
{
    return style == AlbumCoverStyle::square ? pickText(u"Square"_s, u"方形"_s) : pickText(u"Circle"_s, u"圆形"_s);
}

ThemeMode themeModeFromSettings(ThemeType type)
{
    switch (type) {
    case ThemeType::defaultTheme:
    case ThemeType::darkTheme:
        return ThemeMode::dark;
    case ThemeType::lightTheme:
        return ThemeMode::light;
    case ThemeType::systemTheme:
        break;
    }
    return ThemeMode::system;
}
