/*
 * Drives the settings pages from outside: a test asks a page for its sections, acts on a row by
 * its key, then checks the rebuilt rows, the fakes and the stored file. The fixture hands the
 * pages one shared context that points at the fakes and the live settings, so a change to either
 * shows the next time the sections are built. Storage is checked through a second settings object
 * loaded from the same file. Bus events and prompts finish in the event loop, so tests drain it
 * before they look at counters or answers. The text language is global state that the fixture sets
 * to English before each test.
 */
#include "settings/SettingsPages.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/LogFiles.h"
#include "core/Texts.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FakeLibraryClient.h"
#include "library/repository/LibraryRepository.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeNavigation.h"
#include "support/FakeOutputDevices.h"
#include "support/FakeSleepTimer.h"
#include "support/FakeThemeControl.h"
#include "support/FakeTvMode.h"
#include "support/FakeUpdateStatus.h"
#include "support/FakeUserPrompts.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Copies: the page builds its sections anew each time it is asked.
std::optional<SettingsRow> rowIn(const QList<SettingsSection>& sections, const QString& key)
{
    // A key without a row becomes an empty optional, which lets tests check that a row is hidden
    // with a plain EXPECT_FALSE.
    const SettingsRow* row = findRow(sections, key);
    return row ? std::optional<SettingsRow>(*row) : std::nullopt;
}

std::optional<SettingsSection> sectionIn(const QList<SettingsSection>& sections, const QString& key)
{
    const SettingsSection* section = findSection(sections, key);
    return section ? std::optional<SettingsSection>(*section) : std::nullopt;
}

// Keeps the order of the rows, so comparisons also check their order. A missing section and a
// section without rows both give an empty list; tests that need the difference look at sectionIn
// itself.
QStringList keysOf(const std::optional<SettingsSection>& section)
{
    QStringList keys;
    if (section) {
        for (const SettingsRow& row : section->rows)
            keys.append(row.key);
    }
    return keys;
}

// The settings of one temporary file, read again on demand as the next start would.
class SettingsPages : public testing::Test
{
protected:
    // The settings must be opened before the context is filled, because the context takes a plain
    // pointer to them. ASSERT_TRUE ends the setup early if there is no temporary folder to write
    // to.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The tests compare English texts. Setting the language here also protects a test from an
        // earlier one that ended before it could switch back from Chinese.
        setCurrentLanguage(AppLanguage::english);
        open();
        // These marks come before the text of a success or failure toast, so "ok:Timer canceled"
        // can be told from a plain message, which is recorded without a mark.
        prompts.successMark = u"ok:"_s;
        prompts.failureMark = u"fail:"_s;
        // Tests go on changing the fakes after this point and expect existing pages to follow, so
        // the context has to refer to these objects and not to copies of them.
        context = std::make_shared<SettingsContext>(SettingsContext {
            .server = server,
            .prompts = prompts,
            .navigation = navigation,
            .library = library,
            .connectivity = connectivity,
            .tvMode = tvMode,
            .sleepTimer = sleepTimer,
            .outputDevices = outputDevices,
            .update = update,
            .theme = rootTheme,
            .logs = logFiles,
        });
        // A non-owning pointer: calling open() again after this would destroy the object it points
        // to, and the context would have to be given the new one.
        context->settings = settings.get();
        context->bus = &bus;
        context->version = u"1.2.0"_s;
        context->buildNumber = u"31"_s;
        context->addresses = { u"https://site.example/"_s, u"https://docs.example/"_s, u"fb@example.org"_s,
            u"https://git.example/p"_s };
        // The counters rise when the bus delivers an event, not when a page publishes it, which is
        // why tests call drain() before comparing them.
        volumeEvents = bus.on<VolumeChangedEvent>([this](const VolumeChangedEvent&) { ++volumeChanges; });
        appearanceEvents
            = bus.on<AppearanceChangedEvent>([this](const AppearanceChangedEvent&) { ++appearanceChanges; });
    }

    // The old settings go first because they were built on the old store; replacing the store
    // before them would leave them referring to a destroyed object. runTask finishes the load
    // before a page can read a value.
    void open()
    {
        settings.reset();
        store = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*store, credentials);
        runTask(settings->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
    }

    // The groups as the next start reads them from the file.
    std::unique_ptr<AppSettings> reread()
    {
        // A second store on the same path makes the values come from the file and not from the
        // memory of the live settings. Each call replaces this store, so settings returned by an
        // earlier call must not be used after a later one. The credential store is shared with the
        // live settings.
        reopened = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        auto again = std::make_unique<AppSettings>(*reopened, credentials);
        runTask(again->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
        return again;
    }

    // Builds a new page on each call, over the same context. State kept in a page, such as the
    // number of taps on the version row, therefore starts afresh, while settings and fakes carry
    // over.
    std::unique_ptr<SettingsPageLogic> page(const QString& name) { return makeSettingsPage(name, context); }

    // Several rounds, because handling one event can queue another. It does not wait for work on
    // other threads; tests that depend on such work use qWaitFor with a time limit.
    void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Declared first and so destroyed last: the folder is removed after the stores that work on a
    // file inside it are gone.
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    // Stands before the settings so that, in the reverse order of destruction, the settings built
    // on it go first.
    std::unique_ptr<PreferencesStore> store;
    // Owned by the fixture because the settings returned by reread() are built on it and outlive
    // that call.
    std::unique_ptr<PreferencesStore> reopened;
    std::unique_ptr<AppSettings> settings;
    EventBus bus;
    FakeCurrentServer server;
    FakeUserPrompts prompts;
    FakeNavigation navigation;
    FakeCurrentLibrary library;
    FakeConnectivity connectivity;
    FakeTvMode tvMode;
    FakeSleepTimer sleepTimer;
    FakeOutputDevices outputDevices;
    FakeUpdateStatus update;
    FakeThemeControl rootTheme;
    // The log viewer reads the files of this folder; the test that reads logs writes them.
    LogFolder logFiles { dir.filePath(u"logs"_s) };
    std::shared_ptr<SettingsContext> context;
    // The references from here on are short names for fields inside the fakes above. Writing tv =
    // true, for example, changes tvMode.on, which the pages reach through the context.
    std::optional<MusicServerType>& serverType = server.type;
    bool& directMode = server.direct;
    bool& tv = tvMode.on;
    bool& linkOpens = navigation.linkOpens;
    QStringList& toasts = prompts.toasts;
    QStringList& pushed = navigation.pushed;
    QStringList& links = navigation.links;
    int& serverChecks = connectivity.serverChecks;
    int volumeChanges = 0;
    int appearanceChanges = 0;
    // The subscriptions are the last members, so they are destroyed before the counters their
    // handlers write to and before the bus itself.
    Subscription volumeEvents;
    Subscription appearanceEvents;
};

// One combination of server kind, TV mode and cache switch, with the row keys expected in three
// sections of the main page, in order. An empty kind stands for no server.
struct MainRowsCase
{
    std::optional<MusicServerType> kind;
    bool tv;
    bool saveWhenStreaming;
    QStringList transmission;
    QStringList play;
    QStringList more;
};

// Joins the fixture with the parameter interface, so that each case runs with its own folder,
// fakes and settings.
class SettingsMainRows : public SettingsPages, public testing::WithParamInterface<MainRowsCase>
{
};

TEST_P(SettingsMainRows, FollowTheServerKindTvModeAndCacheSwitch)
{
    const MainRowsCase& c = GetParam();
    serverType = c.kind;
    tv = c.tv;
    // Written straight into the live settings, without act() and without saving: the page has to
    // read the current object when it builds its sections.
    settings->transformSettings.saveWhenStreaming = c.saveWhenStreaming;
    const QList<SettingsSection> sections = page(u"settings"_s)->sections();
    EXPECT_EQ(keysOf(sectionIn(sections, u"transmission"_s)), c.transmission);
    EXPECT_EQ(keysOf(sectionIn(sections, u"play"_s)), c.play);
    EXPECT_EQ(keysOf(sectionIn(sections, u"more"_s)), c.more);
}

// Differs from the next list by downloadLimit alone, the row that is shown while saving during
// streaming is on.
const QStringList withCache { u"forceOfflineMode"_s, u"saveWhenStreaming"_s, u"downloadLimit"_s, u"audioQuality"_s,
    u"autoDownload"_s };
const QStringList withoutCache { u"forceOfflineMode"_s, u"saveWhenStreaming"_s, u"audioQuality"_s, u"autoDownload"_s };
const QStringList playPlain { u"loopMode"_s, u"autoPlayOnStart"_s, u"sleepTimer"_s, u"longAudio"_s };
// Adds replayGain between the sleep timer and long audio; the cases below expect it for Navidrome,
// Audio Station and Plex.
const QStringList playGain { u"loopMode"_s, u"autoPlayOnStart"_s, u"sleepTimer"_s, u"replayGain"_s, u"longAudio"_s };
const QStringList moreDesktop { u"personalization"_s, u"theme"_s, u"lyrics"_s, u"customContent"_s, u"customApi"_s,
    u"storage"_s, u"help"_s, u"about"_s };
// The TV list lacks the lyrics and customContent rows of the desktop list.
const QStringList moreTv { u"personalization"_s, u"theme"_s, u"customApi"_s, u"storage"_s, u"help"_s, u"about"_s };

// The Subsonic case is the one with the cache switch off, and Emby and Plex run in TV mode. As
// Emby has no replay gain row and Plex has one, TV mode is seen not to decide about that row.
INSTANTIATE_TEST_SUITE_P(Kinds, SettingsMainRows,
    testing::Values(MainRowsCase { std::nullopt, false, true, withCache, playPlain, moreDesktop },
        MainRowsCase { MusicServerType::subsonic, false, false, withoutCache, playPlain, moreDesktop },
        MainRowsCase { MusicServerType::jellyfin, false, true, withCache, playPlain, moreDesktop },
        MainRowsCase { MusicServerType::emby, true, true, withCache, playPlain, moreTv },
        MainRowsCase { MusicServerType::navidrome, false, true, withCache, playGain, moreDesktop },
        MainRowsCase { MusicServerType::audioStation, false, true, withCache, playGain, moreDesktop },
        MainRowsCase { MusicServerType::plex, true, true, withCache, playGain, moreTv }));

// Covers the menu with its default of 2 GB, with a chosen size, and with a stored size that the
// menu does not offer.
TEST_F(SettingsPages, CacheLimitMenuOffersSevenSizesAndMarksOnlyAStoredOne)
{
    auto main = page(u"settings"_s);
    const std::optional<SettingsRow> limit = rowIn(main->sections(), u"downloadLimit"_s);
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->value, u"2 GB"_s);
    QStringList titles;
    for (const SettingsMenuItem& item : limit->menu) {
        titles.append(item.title);
        // The current size is checked and disabled, so it cannot be chosen again: with 2 GB
        // stored, the item of value 2 is the one marked and the other six stay open.
        EXPECT_EQ(item.checked, item.value.toInt() == 2) << item.title.toStdString();
        EXPECT_EQ(item.enabled, item.value.toInt() != 2) << item.title.toStdString();
    }
    EXPECT_EQ(
        titles, (QStringList { u"2 GB"_s, u"4 GB"_s, u"8 GB"_s, u"16 GB"_s, u"32 GB"_s, u"64 GB"_s, u"128 GB"_s }));

    main->act(u"downloadLimit"_s, 64);
    EXPECT_EQ(reread()->transformSettings.downloadLimit, 64);
    // The menu has no 5, so the value is set directly. The row must still show it as "5 GB", while
    // no item is checked and the seven sizes can all be chosen.
    settings->transformSettings.downloadLimit = 5;
    const std::optional<SettingsRow> odd = rowIn(main->sections(), u"downloadLimit"_s);
    EXPECT_EQ(odd->value, u"5 GB"_s);
    for (const SettingsMenuItem& item : odd->menu)
        EXPECT_TRUE(!item.checked && item.enabled) << item.title.toStdString();

    // Switching the cache off hides the limit but does not reset it: the 5 GB from above are back
    // once the switch is on again.
    main->act(u"saveWhenStreaming"_s, false);
    EXPECT_FALSE(rowIn(main->sections(), u"downloadLimit"_s));
    main->act(u"saveWhenStreaming"_s, true);
    EXPECT_EQ(rowIn(main->sections(), u"downloadLimit"_s)->value, u"5 GB"_s);
}

TEST_F(SettingsPages, SwitchesOfTheMainPageAreStoredAndTellTheirListeners)
{
    auto main = page(u"settings"_s);
    main->act(u"forceOfflineMode"_s, true);
    main->act(u"forceOfflineMode"_s, false);
    // Going offline and coming back each ask for a server check, so on followed by off makes two.
    EXPECT_EQ(serverChecks, 2);
    main->act(u"loopMode"_s, true);
    main->act(u"autoPlayOnStart"_s, true);
    drain();
    // One appearance event in total for the four switch actions above; a second one would mean
    // that another of these switches has started to publish it.
    EXPECT_EQ(appearanceChanges, 1);
    const auto again = reread();
    EXPECT_FALSE(again->transformSettings.forceOfflineMode);
    EXPECT_TRUE(again->playModeSettings.loopMode);
    EXPECT_TRUE(again->playerSettings.autoPlayOnStart);
    // These rows hold no value. Acting on them with an empty value opens their page, which the
    // navigation fake records as a route.
    main->act(u"about"_s, {});
    main->act(u"autoDownload"_s, {});
    EXPECT_EQ(pushed, (QStringList { u"/settings/about"_s, u"/settings/transform/auto_download"_s }));
}

TEST_F(SettingsPages, SleepTimerRowAsksBeforeCancellingARunningTimer)
{
    bool& running = sleepTimer.running;
    running = true;
    sleepTimer.remaining = u"Remaining 5 minutes"_s;
    QStringList panels;
    std::optional<QVariant> answer;
    // Stands in for the user: it records which panel was asked for and returns the current answer.
    // The parameters are taken by value so that the coroutine owns them, while panels and answer
    // are captured by reference and must live until the prompt has finished.
    prompts.panel = [&](QString view, QVariantMap properties, bool dialog) -> QCoro::Task<std::optional<QVariant>> {
        panels.append(view + (dialog ? u":dialog:"_s : u":"_s) + properties.value(u"text"_s).toString());
        co_return answer;
    };
    auto main = page(u"settings"_s);
    EXPECT_EQ(rowIn(main->sections(), u"sleepTimer"_s)->value, u"Remaining 5 minutes"_s);
    // The answer is still empty, as after a dialog that was closed or declined, so the timer must
    // go on running.
    main->act(u"sleepTimer"_s, {});
    drain();
    EXPECT_TRUE(running) << "answering No cancelled the timer";
    // From here the question is answered with Yes; the lambda sees the change because it holds a
    // reference to this variable.
    answer = true;
    main->act(u"sleepTimer"_s, {});
    drain();
    EXPECT_FALSE(running);
    EXPECT_EQ(toasts, QStringList { u"ok:Timer canceled"_s });
    // The timer is stopped by now, so the third tap goes straight to the panel for setting one. It
    // is not opened as a dialog and has no text, hence the bare "SleepTimerPanel:" as the last
    // entry.
    main->act(u"sleepTimer"_s, {});
    drain();
    EXPECT_EQ(panels,
        (QStringList { u"ConfirmQuestion:dialog:The timer is currently running, do you want to cancel it?"_s,
            u"ConfirmQuestion:dialog:The timer is currently running, do you want to cancel it?"_s,
            u"SleepTimerPanel:"_s }));
}

// A server kind and the keys of the transcoding formats its audio quality page offers, in the
// order of the rows.
struct FormatCase
{
    MusicServerType kind;
    QStringList keys;
};

class SettingsTranscodeFormats : public SettingsPages, public testing::WithParamInterface<FormatCase>
{
};

TEST_P(SettingsTranscodeFormats, FollowTheServerKind)
{
    serverType = GetParam().kind;
    EXPECT_EQ(keysOf(sectionIn(page(u"audioQuality"_s)->sections(), u"transcode"_s)), GetParam().keys);
}

// MP3 comes first in each case. Audio Station and Plex stop there, the others add AAC, and
// Navidrome has Opus between the two.
INSTANTIATE_TEST_SUITE_P(Kinds, SettingsTranscodeFormats,
    testing::Values(FormatCase { MusicServerType::audioStation, { u"format.mp3"_s } },
        FormatCase { MusicServerType::plex, { u"format.mp3"_s } },
        FormatCase { MusicServerType::subsonic, { u"format.mp3"_s, u"format.aac"_s } },
        FormatCase { MusicServerType::jellyfin, { u"format.mp3"_s, u"format.aac"_s } },
        FormatCase { MusicServerType::emby, { u"format.mp3"_s, u"format.aac"_s } },
        FormatCase { MusicServerType::navidrome, { u"format.mp3"_s, u"format.opus"_s, u"format.aac"_s } }));

// Checks the order of the quality rows, from lossless down to the lowest rate, and that choices
// made on two different pages land in their own settings.
TEST_F(SettingsPages, QualityPagesStoreTheirChoicesInTheOrderOfTheRank)
{
    auto quality = page(u"audioQuality"_s);
    QStringList titles;
    const std::optional<SettingsSection> wifi = sectionIn(quality->sections(), u"wifi"_s);
    // The check mark is added to the title so that one comparison covers order, wording and the
    // default choice.
    for (const SettingsRow& row : wifi->rows)
        titles.append(row.title + (row.checkMark ? u" ✓"_s : QString()));
    EXPECT_EQ(titles,
        (QStringList { u"Lossless (No transcoding) ✓"_s, u"Very High (320K)"_s, u"High (256K)"_s, u"Standard (192K)"_s,
            u"Low (128K)"_s }));
    // Row keys carry the index of the enum value after the section's prefix, so the test builds
    // them from the enum and does not depend on its numbering.
    quality->act(u"wifi."_s + QString::number(enumIndex(AudioQuality::low)), {});
    quality->act(u"format.aac"_s, {});
    // AAC was chosen while no server was set, and Plex offers MP3 only. No row is marked then, but
    // the stored choice stays AAC, as the reread below shows.
    serverType = MusicServerType::plex;
    const std::optional<SettingsSection> formats = sectionIn(quality->sections(), u"transcode"_s);
    for (const SettingsRow& row : formats->rows)
        EXPECT_FALSE(row.checkMark) << "a format the server does not offer is marked";

    auto download = page(u"autoDownload"_s);
    download->act(u"quality."_s + QString::number(enumIndex(AudioQuality::higher)), {});
    const auto again = reread();
    EXPECT_EQ(again->transformSettings.wifiOnlineAudioQuality, AudioQuality::low);
    EXPECT_EQ(again->transformSettings.transcodeFormats, AudioFormat::aac);
    EXPECT_EQ(again->transformSettings.autoDownloadAudioQuality, AudioQuality::higher);
}

// Uses a real library database with one playlist, because the page builds its playlist rows from
// the library. The database, the repository and the client are declared before the page and so
// outlive it.
TEST_F(SettingsPages, AutoDownloadListsKeepTheOrderSwitchedOnAndEntriesWithoutARow)
{
    // The current server's playlists as its library file holds them.
    const std::shared_ptr<LibraryDatabase> db
        = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
    ASSERT_NE(db, nullptr);
    LibraryRepository repository(db, bus);
    auto client = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
    // The playlist carries the server id and section of the fake client, which becomes the current
    // client below, so that it belongs to the library the page shows.
    Playlist road(u"subsonic"_s, client->server().id, client->section);
    road.itemId = u"p7"_s;
    road.name = u"Road Trip"_s;
    runTask(repository.savePlaylistRows({ libraryPlaylistFromPlaylist(road) }));
    library.library = &repository;
    server.currentClient = client;
    // Refers to a playlist that the library does not hold. It gets no row on the page, yet it must
    // survive the changes made through the other rows.
    settings->transformSettings.autoDownloadSongTypes = QStringList { u"song_list=gone"_s };
    auto download = page(u"autoDownload"_s);
    // The library is read on its own thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return keysOf(sectionIn(download->sections(), u"playlist"_s)).contains(u"list:song_list=p7"_s); },
        10000));
    // The two fixed lists come first and the library's playlists follow. The entry for "gone" is
    // absent although it is switched on.
    const std::optional<SettingsSection> lists = sectionIn(download->sections(), u"playlist"_s);
    EXPECT_EQ(
        keysOf(lists), (QStringList { u"list:starred_music"_s, u"list:frequently_song"_s, u"list:song_list=p7"_s }));
    EXPECT_TRUE(lists->rows.first().description.isEmpty());
    EXPECT_FALSE(lists->rows.last().description.isEmpty());
    // Entries are added at the end: from "gone" the list grows to gone, p7, starred_music and then
    // frequently_song. Removing p7 later leaves gone, starred_music, frequently_song, which is the
    // order expected in the file.
    download->act(u"list:song_list=p7"_s, true);
    download->act(u"list:starred_music"_s, true);
    // Audio Station has no row for frequently played songs, but acting on its key still stores the
    // entry: hiding a row does not make its key invalid.
    serverType = MusicServerType::audioStation;
    download->act(u"list:frequently_song"_s, true);
    EXPECT_EQ(keysOf(sectionIn(download->sections(), u"playlist"_s)),
        (QStringList { u"list:starred_music"_s, u"list:song_list=p7"_s }));
    download->act(u"list:song_list=p7"_s, false);
    EXPECT_EQ(reread()->transformSettings.autoDownloadSongTypes,
        (QStringList { u"song_list=gone"_s, u"starred_music"_s, u"frequently_song"_s }));
}

// The suggestion row is disabled for Subsonic in direct mode, but stays enabled without a server
// and for Navidrome in the same direct mode.
TEST_F(SettingsPages, PersonalizationRowsAreStoredAndTheSuggestionRowFollowsDirectMode)
{
    auto personal = page(u"personalization"_s);
    EXPECT_TRUE(rowIn(personal->sections(), u"homeSuggestionType"_s)->enabled) << "no server";
    serverType = MusicServerType::subsonic;
    directMode = true;
    EXPECT_FALSE(rowIn(personal->sections(), u"homeSuggestionType"_s)->enabled);
    serverType = MusicServerType::navidrome;
    EXPECT_TRUE(rowIn(personal->sections(), u"homeSuggestionType"_s)->enabled);
    // The action takes the index of the enum value, while the row shows its translated title.
    personal->act(u"homeSuggestionType"_s, enumIndex(HomeSuggestionType::album));
    personal->act(u"showTitleInControlBar"_s, true);
    personal->act(u"autoOpenPlayingPage"_s, false);
    personal->act(u"doubleClickToPlay"_s, true);
    EXPECT_EQ(rowIn(personal->sections(), u"homeSuggestionType"_s)->value, u"Album"_s);
    // TV mode drops the control bar section from the page; the values set before are still read
    // back from the file.
    tv = true;
    EXPECT_FALSE(sectionIn(personal->sections(), u"controlBar"_s));
    const PersonalizationSettings stored = reread()->personalizationSettings;
    EXPECT_EQ(stored.homeSuggestionType, HomeSuggestionType::album);
    EXPECT_TRUE(stored.showTitleInControlBar);
    EXPECT_FALSE(stored.autoOpenPlayingPage);
    EXPECT_TRUE(stored.doubleClickToPlay);
}

// Follows the page from off to on and back, and counts the volume events on the way: two before
// the drag, none during it, one at its end and one for the reset.
TEST_F(SettingsPages, ReplayGainSectionsFollowTheSwitchAndEveryChangeRecomputesTheVolume)
{
    auto gain = page(u"replayGain"_s);
    EXPECT_EQ(gain->sections().size(), 1);
    gain->act(u"enable"_s, true);
    QList<SettingsSection> sections = gain->sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_TRUE(rowIn(sections, u"preferAlbumGain"_s)->on);
    EXPECT_FALSE(rowIn(sections, u"preferTrackGain"_s)->on);
    // The two preferences are the two sides of one choice, so switching album gain off turns track
    // gain on.
    gain->act(u"preferAlbumGain"_s, false);
    EXPECT_TRUE(rowIn(gain->sections(), u"preferTrackGain"_s)->on);
    // A drag changes the value on every move, and saves and tells the players at its end.
    gain->act(u"preAmplification"_s, 2.54);
    gain->act(u"preAmplification"_s, -3.0);
    drain();
    // The two events come from enabling replay gain and from changing the preference; the two
    // moves of the drag add none.
    EXPECT_EQ(volumeChanges, 2);
    EXPECT_EQ(rowIn(gain->sections(), u"preAmplification"_s)->value, u"-3.0 dB"_s);
    // The row already shows -3.0 dB from the live settings while the file still holds 0.0, until
    // preAmplificationEnd saves it.
    EXPECT_EQ(reread()->replayGainSettings.preAmplification, 0.0);
    gain->act(u"preAmplificationEnd"_s, {});
    EXPECT_EQ(reread()->replayGainSettings.preAmplification, -3.0);
    gain->act(u"resetPreamp"_s, {});
    drain();
    // Two more than before: the end of the drag and the reset each tell the players once.
    EXPECT_EQ(volumeChanges, 4);
    EXPECT_EQ(rowIn(gain->sections(), u"preAmplification"_s)->value, u"0.0 dB"_s);
    tv = true;
    EXPECT_FALSE(sectionIn(gain->sections(), u"preamp"_s));
    gain->act(u"enable"_s, false);
    EXPECT_EQ(gain->sections().size(), 1);
    const ReplayGainSettings stored = reread()->replayGainSettings;
    EXPECT_FALSE(stored.enable);
    EXPECT_FALSE(stored.preferAlbumGain) << "the values stay stored while replay gain is off";
}

// What is typed, the minutes expected in the file afterwards and whether the toast about the
// minimum appears.
struct DurationCase
{
    QString typed;
    int stored;
    bool toast;
};

TEST_F(SettingsPages, LongAudioDurationIsStoredFromThreeMinutesAndTheOtherRowsAreKept)
{
    // The order matters, since the cases share one page and a refused input leaves the value of
    // the case before it: "1" keeps the default 7, and "0" keeps the 12 stored just above. Below 3
    // there is a toast; empty text, numbers above 9999 and numbers too large for an integer are
    // refused silently.
    const DurationCase cases[] = {
        { u"1"_s, 7, true },
        { u"12"_s, 12, false },
        { u""_s, 12, false },
        { u"0"_s, 12, true },
        { u"03"_s, 3, false },
        { u"99999999999999999999"_s, 3, false },
        { u"9999"_s, 9999, false },
        { u"10000"_s, 9999, false },
        { u"35791395"_s, 9999, false },
    };
    auto longAudio = page(u"longAudio"_s);
    for (const DurationCase& c : cases) {
        // Cleared for each case, so that a toast from one input is not counted for the next.
        toasts.clear();
        longAudio->act(u"longAudioMinDuration"_s, c.typed);
        EXPECT_EQ(reread()->playerSettings.longAudioMinDuration, c.stored) << c.typed.toStdString();
        EXPECT_EQ(toasts, c.toast ? QStringList { u"Duration cannot be less than 3 minutes"_s } : QStringList())
            << c.typed.toStdString();
    }
    EXPECT_EQ(digitsOnly(u"1a2b 3"_s), u"123"_s);
    // The settings file is read with the page's bounds.
    for (const auto& [written, read] : { std::pair { 35791395, 7 }, std::pair { 10000, 7 }, std::pair { 2, 7 },
             std::pair { -60, 7 }, std::pair { 9999, 9999 }, std::pair { 3, 3 } }) {
        // A value out of range in the file is replaced by the default and not moved to the nearest
        // bound: 10000 is read as 7, not as 9999, and 2 as 7, not as 3. The bounds 3 and 9999
        // themselves are accepted.
        const QJsonObject object { { u"longAudioMinDuration"_s, written } };
        EXPECT_EQ(PlayerSettings::fromJson(object).longAudioMinDuration, read) << written;
    }
    const std::optional<SettingsRow> rewind = rowIn(longAudio->sections(), u"rewindSeconds"_s);
    EXPECT_EQ(rewind->value, u"15 s"_s);
    ASSERT_EQ(rewind->menu.size(), 2);
    EXPECT_TRUE(rewind->menu.at(1).checked && !rewind->menu.at(1).enabled);
    // The menu has two choices and 20 is not taken: after 10 and then 20 the file holds 10.
    longAudio->act(u"rewindSeconds"_s, 10);
    longAudio->act(u"rewindSeconds"_s, 20);
    longAudio->act(u"excludeLongAudio"_s, true);
    longAudio->act(u"saveLongAudioProgress"_s, true);
    drain();
    // One appearance event for everything this test does on the page, including the typed
    // durations and the rewind choices.
    EXPECT_EQ(appearanceChanges, 1);
    const auto again = reread();
    EXPECT_EQ(again->personalizationSettings.rewindSeconds, 10);
    EXPECT_TRUE(again->playerSettings.excludeLongAudio);
    EXPECT_TRUE(again->playerSettings.saveLongAudioProgress);
}

// Each of the three switches publishes its own appearance event. The fourth gesture setting is
// left alone and must still be off in the file.
TEST_F(SettingsPages, GestureSwitchesAreStoredAndRedrawTheControlBar)
{
    auto gestures = page(u"gesture"_s);
    for (const QString& key : { u"doubleTapBarCover"_s, u"doubleTapBarLyric"_s, u"doubleTapNowPlayingList"_s })
        gestures->act(key, true);
    drain();
    EXPECT_EQ(appearanceChanges, 3);
    const GestureSettings stored = reread()->gestureSettings;
    EXPECT_TRUE(stored.doubleTapBarCover && stored.doubleTapBarLyric && stored.doubleTapNowPlayingList);
    EXPECT_FALSE(stored.preferTranslationLyricBar);
}

// A number of taps on the version row and the last toast they leave; an empty string means that no
// toast appeared.
struct TapCase
{
    int taps;
    QString lastToast;
};

// The countdown starts at the fourth tap, with 7 - 4 = 3 taps to go, and the seventh switches the
// mode on. Taps after that repeat the same message.
TEST_F(SettingsPages, SevenTapsOnTheVersionSwitchDeveloperModeOnOnce)
{
    const TapCase cases[] = {
        { 3, QString() },
        { 4, u"Tap 3 more times to enter developer mode"_s },
        { 6, u"Tap 1 more times to enter developer mode"_s },
        { 7, u"Already in developer mode"_s },
        { 9, u"Already in developer mode"_s },
    };
    for (const TapCase& c : cases) {
        // Both the stored mode and the page are renewed for each case, since the mode lives in the
        // settings and the count of taps in the page.
        settings->otherSettings.debugMode.reset();
        toasts.clear();
        auto about = page(u"about"_s);
        for (int i = 0; i < c.taps; ++i)
            about->act(u"version"_s, {});
        EXPECT_EQ(toasts.isEmpty() ? QString() : toasts.last(), c.lastToast) << c.taps;
        // An optional with three states: empty hides the developer row, while false and true both
        // show it. The seventh tap has to fill it without turning debug logging on.
        EXPECT_EQ(settings->otherSettings.debugMode.has_value(), c.taps >= 7) << c.taps;
        EXPECT_EQ(rowIn(about->sections(), u"developer"_s).has_value(), c.taps >= 7) << c.taps;
    }
    EXPECT_EQ(reread()->otherSettings.debugMode, std::optional<bool>(false));
    // With a value already present, seven more taps must leave it alone; writing false again would
    // undo the user's choice of log level.
    settings->otherSettings.debugMode = true;
    auto about = page(u"about"_s);
    for (int i = 0; i < 7; ++i)
        about->act(u"version"_s, {});
    EXPECT_EQ(settings->otherSettings.debugMode, std::optional<bool>(true));
}

// Walks the update row through three states of the fake: up to date, no update address, and a
// newer version.
TEST_F(SettingsPages, AboutUpdateRowAndWebsiteFollowTheCheckAndTvMode)
{
    int& dialogs = update.dialogs;
    auto about = page(u"about"_s);
    EXPECT_EQ(rowIn(about->sections(), u"checkUpdate"_s)->value, u"Already the latest version"_s);
    about->act(u"checkUpdate"_s, {});
    // With nothing newer a tap opens no dialog. It shows no toast either, because the list
    // compared below holds just the one from the later tap.
    EXPECT_EQ(dialogs, 0);
    // Without a manifest the row keeps its text and a tap says why.
    update.reason = u"No update address is set for this build"_s;
    about->act(u"checkUpdate"_s, {});
    EXPECT_EQ(toasts, QStringList { u"No update address is set for this build"_s });
    update.latestKnown = true;
    update.newer = true;
    EXPECT_EQ(rowIn(about->sections(), u"checkUpdate"_s)->value, u"New version available"_s);
    about->act(u"checkUpdate"_s, {});
    EXPECT_EQ(dialogs, 1);
    // Tapped once on the desktop and once in TV mode. The first opens the link outside the
    // application, the second pushes the built-in viewer with the same address, so each list ends
    // with one entry.
    about->act(u"website"_s, {});
    tv = true;
    EXPECT_FALSE(rowIn(about->sections(), u"feedback"_s));
    about->act(u"website"_s, {});
    EXPECT_EQ(links, QStringList { u"https://site.example/"_s });
    EXPECT_EQ(pushed, QStringList { u"urlViewer?url=https://site.example/"_s });
}

// The log level row shows what is stored for the next launch, and the device rows follow the list
// the engine has announced.
TEST_F(SettingsPages, DeveloperPageSetsTheNextLevelAndAsksTheEngineForADevice)
{
    QList<AudioOutputDevice>& devices = outputDevices.announced;
    outputDevices.current = u"pulse"_s;
    const QStringList& asked = outputDevices.chosen;
    settings->otherSettings.debugMode = false;
    auto developer = page(u"developer"_s);
    EXPECT_FALSE(sectionIn(developer->sections(), u"devices"_s));
    const std::optional<SettingsRow> level = rowIn(developer->sections(), u"logLevel"_s);
    EXPECT_EQ(level->value, u"INFO"_s);
    // The item of the current level is recognised by being disabled, unlike the menus that also
    // check it.
    EXPECT_FALSE(level->menu.at(0).enabled);
    EXPECT_FALSE(level->menu.at(0).checked || level->menu.at(1).checked) << "no item carries a check mark";
    // DEBUG is stored as debugMode true and INFO as false. The row changes at once, although the
    // toast says that the level takes effect at the next launch.
    developer->act(u"logLevel"_s, u"DEBUG"_s);
    EXPECT_EQ(rowIn(developer->sections(), u"logLevel"_s)->value, u"DEBUG"_s);
    EXPECT_EQ(toasts, QStringList { u"ok:Saved successfully, effective on next launch"_s });
    EXPECT_EQ(reread()->otherSettings.debugMode, std::optional<bool>(true));
    // The device section was absent while this list was empty. Filling it is enough for the
    // existing page to show the section, with the mark on "pulse", the device set as current
    // above.
    devices = { { u"auto"_s, u"Autoselect device"_s }, { u"pulse"_s, u"PulseAudio"_s } };
    const std::optional<SettingsSection> output = sectionIn(developer->sections(), u"devices"_s);
    ASSERT_TRUE(output);
    EXPECT_EQ(keysOf(output), (QStringList { u"device:auto"_s, u"device:pulse"_s }));
    EXPECT_FALSE(output->rows.at(0).checkMark);
    EXPECT_TRUE(output->rows.at(1).checkMark);
    developer->act(u"device:auto"_s, {});
    developer->act(u"log"_s, {});
    EXPECT_EQ(asked, QStringList { u"auto"_s });
    EXPECT_EQ(pushed, QStringList { u"logViewer"_s });
}

// Fills the folder with entries whose names look newer than the real log, then checks which file
// is read, how much of it is shown and what is masked.
TEST_F(SettingsPages, LogViewerReadsOnlyLogFilesAndMasksSecrets)
{
    const QString logs = dir.filePath(u"logs"_s);
    QDir().mkpath(logs + u"/tolvane-2099-12-31.log"_s); // a folder named like a log
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines.append(u"line %1"_s.arg(i));
    // The last two lines carry a token, a salt and a bearer value. They stand at the end so that
    // they fall within the part of the log that is shown.
    lines.append(u"GET http://127.0.0.1:4040/rest/ping?u=alice&t=abcdef0123&s=saltsalt"_s);
    lines.append(u"Authorization: Bearer sekrit-token"_s);
    QFile file(logs + u"/tolvane-2026-01-02.log"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written with CRLF line ends, while the shown text is split at a bare line feed; the first
    // line compares equal below only if the carriage return was removed.
    file.write(lines.join(u"\r\n"_s).toUtf8());
    file.close();
    QFile older(logs + u"/tolvane-2026-01-01.log"_s);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("old\n");
    older.close();
    // A link with a later date in its name than the real log. Following it would show "old" in
    // place of the numbered lines.
    ASSERT_TRUE(QFile::link(logs + u"/tolvane-2026-01-01.log"_s, logs + u"/tolvane-2098-01-01.log"_s));
    auto viewer = page(u"logViewer"_s);
    // The file is read asynchronously, so the test waits for the loaded flag before it takes the
    // text.
    viewer->act(u"load"_s, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->extras().value(u"loaded"_s).toBool(); }, 10000));
    const QString text = viewer->extras().value(u"logText"_s).toString();
    const QStringList shown = text.split(u'\n');
    // The file has 5000 + 2 lines and the last 1000 are shown, so the first of them has the index
    // 5002 - 1000 = 4002.
    EXPECT_EQ(shown.size(), 1000);
    EXPECT_EQ(shown.first(), u"line 4002"_s);
    EXPECT_FALSE(text.contains(u"abcdef0123"_s) || text.contains(u"saltsalt"_s) || text.contains(u"sekrit"_s))
        << shown.mid(998).join(u'\n').toStdString();
    EXPECT_TRUE(toasts.isEmpty());

    // A folder whose one entry is a directory named like a log counts as having no log: the text
    // stays empty and a toast says so.
    const QString empty = dir.filePath(u"empty"_s);
    QDir().mkpath(empty + u"/tolvane-2026-01-03.log"_s);
    LogFolder emptyLogs(empty);
    // The log viewer needs no more of the context than the prompts and the log folder, so the
    // other fields keep their defaults.
    auto none = makeSettingsPage(
        u"logViewer"_s, std::make_shared<SettingsContext>(SettingsContext { .prompts = prompts, .logs = emptyLogs }));
    none->act(u"load"_s, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return none->extras().value(u"loaded"_s).toBool(); }, 10000));
    EXPECT_EQ(none->extras().value(u"logText"_s).toString(), QString());
    EXPECT_EQ(toasts, QStringList { u"No log file"_s });
}

// Counts the attempts to send without a chosen type: each shows a toast and opens no link, and the
// third makes the log action appear.
TEST_F(SettingsPages, FeedbackMailNeedsATypeAndTheThirdMissShowsTheLogAction)
{
    auto feedback = page(u"feedback"_s);
    feedback->act(u"sendMail"_s, {});
    feedback->act(u"sendMail"_s, {});
    EXPECT_FALSE(feedback->extras().value(u"showLogAction"_s).toBool());
    feedback->act(u"sendMail"_s, {});
    EXPECT_TRUE(feedback->extras().value(u"showLogAction"_s).toBool());
    EXPECT_EQ(toasts.size(), 3);
    EXPECT_TRUE(links.isEmpty());
    feedback->act(u"type.0"_s, {});
    EXPECT_TRUE(rowIn(feedback->sections(), u"type.0"_s)->checkMark);
    feedback->act(u"sendMail"_s, {});
    EXPECT_TRUE(feedback->extras().value(u"showLogAction"_s).toBool()) << "choosing a type keeps the action";
    ASSERT_EQ(links.size(), 1);
    // Parsed and decoded before comparing, because the brackets and spaces of the subject are
    // percent-encoded in the link. The subject takes its version and build number, 1.2.0 and 31,
    // from the context.
    const QUrl mail(links.first());
    EXPECT_EQ(mail.scheme(), u"mailto"_s);
    EXPECT_EQ(mail.path(), u"fb@example.org"_s);
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(u"subject"_s, QUrl::FullyDecoded),
        u"【Tolvanev1.2.0+31】【Problem Feedback】"_s);
    EXPECT_TRUE(QUrlQuery(mail).hasQueryItem(u"body"_s));
    // The language changes while the page is open, and the next mail has to use it for the name of
    // the feedback type.
    setCurrentLanguage(AppLanguage::chinese);
    feedback->act(u"type.1"_s, {});
    // Makes the fake report that the link could not be opened. The attempt is still recorded in
    // links, and the page answers with a failure toast.
    linkOpens = false;
    feedback->act(u"sendMail"_s, {});
    EXPECT_EQ(QUrlQuery(QUrl(links.last())).queryItemValue(u"subject"_s, QUrl::FullyDecoded),
        u"【Tolvanev1.2.0+31】【功能建议】"_s);
    EXPECT_EQ(toasts.last(), u"fail:"_s + currentTexts().cannotOpenEmailApp);
    feedback->act(u"latestLog"_s, {});
    EXPECT_EQ(pushed, QStringList { u"logViewer"_s });
    // Put back for the tests that run later in the same process.
    setCurrentLanguage(AppLanguage::english);
}

// Two of the four help rows open documentation links and two push pages inside the application. In
// TV mode the documentation goes to the built-in viewer as well, which gives two links and three
// pushes in total.
TEST_F(SettingsPages, HelpPagesOpenTheDocumentationAndTheShortcutsAreReadOnly)
{
    auto help = page(u"help"_s);
    for (const QString& key : { u"syncData"_s, u"operations"_s, u"faq"_s, u"shortcuts"_s })
        help->act(key, {});
    tv = true;
    EXPECT_FALSE(rowIn(help->sections(), u"shortcuts"_s));
    help->act(u"faq"_s, {});
    EXPECT_EQ(links,
        (QStringList { u"https://docs.example/docs/guides/operations"_s, u"https://docs.example/docs/problems"_s }));
    EXPECT_EQ(pushed,
        (QStringList { u"qrcodeServices"_s, u"/settings/helps/shortcuts"_s,
            u"urlViewer?url=https://docs.example/docs/problems"_s }));

    // The rows show key combinations and cannot be acted on, so each must be disabled. Values are
    // collected across the sections to check their order as a whole.
    const QList<SettingsSection> shortcuts = page(u"shortcuts"_s)->sections();
    QStringList values;
    for (const SettingsSection& section : shortcuts) {
        for (const SettingsRow& row : section.rows) {
            values.append(row.value);
            EXPECT_FALSE(row.enabled) << row.key.toStdString();
        }
    }
    EXPECT_EQ(values,
        (QStringList { u"Space"_s, u"Ctrl + ←"_s, u"Ctrl + →"_s, u"Ctrl + ↑"_s, u"Ctrl + ↓"_s, u"Ctrl + L"_s,
            u"Alt + Space"_s, u"Alt + ←"_s, u"🔍"_s }));
    // A page built after the switch translates the name of the space bar but keeps "Alt" as it is.
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(rowIn(page(u"shortcuts"_s)->sections(), u"playingPage"_s)->value, u"Alt + 空格键"_s);
    setCurrentLanguage(AppLanguage::english);
}

// The theme type and the colour go to the root through the theme fake, and the test checks after
// each of these four actions what the root was given.
TEST_F(SettingsPages, ThemeTypeAndColourAreHandedToTheRootAndStored)
{
    const ThemeSelection& applied = rootTheme.applied;
    const int& applies = rootTheme.applies;
    const int& notified = rootTheme.notified;
    auto theme = page(u"theme"_s);
    EXPECT_TRUE(rowIn(theme->sections(), u"customBackground"_s));
    theme->act(u"themeType"_s, enumIndex(ThemeType::lightTheme));
    EXPECT_EQ(applied.themeMode, ThemeMode::light);
    EXPECT_EQ(notified, 1);
    // The custom background row disappears with the light theme, although it was there before the
    // choice.
    EXPECT_FALSE(rowIn(theme->sections(), u"customBackground"_s));
    // The value is a position in the colour menu: item 1 is a fixed colour, and item 0 returns to
    // the default.
    theme->act(u"primaryColor"_s, 1);
    EXPECT_EQ(applied.primaryColor, 0xFFF44336u);
    const std::optional<SettingsRow> colour = rowIn(theme->sections(), u"primaryColor"_s);
    EXPECT_TRUE(colour->menu.at(1).checked && !colour->menu.at(1).enabled);
    EXPECT_EQ(reread()->themeSettings.primaryColor, std::optional<quint32>(0xFFF44336u));
    // The default is handed to the root as a real colour but stored as no value, as the empty
    // optional at the end shows.
    theme->act(u"primaryColor"_s, 0);
    EXPECT_EQ(applied.primaryColor, ThemeSelection::defaultPrimaryColor);
    theme->act(u"themeType"_s, enumIndex(ThemeType::systemTheme));
    EXPECT_EQ(applied.themeMode, ThemeMode::system);
    theme->act(u"albumCoverStyle"_s, enumIndex(AlbumCoverStyle::square));
    theme->act(u"powerSaveMode"_s, false);
    drain();
    // Four applies for two theme types and two colours; the cover style and the power save switch
    // are stored without handing the root a new selection.
    EXPECT_EQ(applies, 4);
    EXPECT_EQ(appearanceChanges, 2);
    const ThemeSettings stored = reread()->themeSettings;
    EXPECT_EQ(stored.themeType, ThemeType::systemTheme);
    EXPECT_EQ(stored.primaryColor, std::nullopt);
    EXPECT_EQ(stored.albumCoverStyle, AlbumCoverStyle::square);
    EXPECT_FALSE(stored.powerSaveMode);
}

} // namespace
