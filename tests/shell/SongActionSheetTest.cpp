/*
 * Tests the model behind a song's action sheet: which entries it offers, what each one does when
 * triggered, and how ratings, favourites and play counts follow the server. Most tests build the
 * model over a fake that records calls as lines of text, trigger an entry by its key, let pending
 * work settle and compare the recorded list. That comparison is exact, so a changed order of steps
 * fails even if the same calls are made. Changes from outside reach the sheet as events on the
 * fake's bus. The last two tests swap the fake for a real queue and for the program's own wiring.
 */
#include "FakeSongActions.h"

#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/Stages.h"
#include "servers/MusicService.h"

#include "core/Events.h"
#include "core/PageInfo.h"
#include "core/Texts.h"
#include "library/CurrentLibrary.h"
#include "playback/PlaybackControl.h"
#include "playback/PlayerGlobals.h"
#include "playback/SleepTimer.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "shell/RouteTable.h"
#include "shell/Shell.h"
#include "shell/SongActionSheetModel.h"
#include "support/TestLog.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The condition is never true, so the wait runs its full time instead of ending early. Tests use
// it after trigger() or a fired event, since the effects they look for need not be there when
// those calls return.
void settle(std::chrono::milliseconds time = 20ms)
{
    waitUntil([] { return false; }, time);
}

// A real queue controller behind the playback interface, as the program's
// playback hands its queue to the sheet.
class ControllerPlayback final : public PlaybackControl
{
public:
    // Keeps references into the given globals and owns nothing, so the PlayerGlobals object must
    // outlive this one.
    explicit ControllerPlayback(PlayerGlobals& players)
        : m_queues(players.queueController())
        , m_state(players.state())
    {
    }
    void playQueue(PlayQueue queue) override { m_queues.playQueue(std::move(queue)); }
    QCoro::Task<void> playQueueSong(QString rowId) override { return m_queues.playQueueSong(std::move(rowId)); }
    // Finishes at once without starting anything: these tests look at the order of the queue, not
    // at sound.
    QCoro::Task<void> play() override { co_return; }
    bool hasQueue() const override { return m_queues.queue().has_value(); }
    // An absent queue gives an empty string here, while queuePosition() gives nullopt.
    QString currentQueueId() const override { return m_queues.queue() ? m_queues.queue()->id : QString(); }
    QList<AudioInfo> queueSongs() const override { return m_queues.currentQueueSongs(); }
    // Empty in two cases: there is no queue, or there is one without a current index.
    std::optional<int> queuePosition() const override
    {
        return m_queues.queue() ? m_queues.queue()->currentIndex : std::nullopt;
    }
    void removeFromQueue(int position) override { m_queues.removeFromQueue(position); }
    void insertIntoQueue(int position, AudioInfo entry) override
    {
        m_queues.insertIntoQueue(position, std::move(entry));
    }
    PlaybackState& state() override { return m_state; }

private:
    QueueController& m_queues;
    PlaybackState& m_state;
};

// One row of the table below: the song and server the sheet is built from, then what it must show
// for them.
struct EntryCase
{
    // Becomes the last part of the test's name, so it must be unique within the suite and use only
    // letters, digits and underscores.
    const char* name;
    // nullopt stands for having no current server.
    std::optional<MusicServerType> server;
    int playCount;
    bool showRemove;
    bool cached;
    // Compared as a whole list, so the order of the entries counts as well as their presence.
    QStringList keys;
    bool showRating;
    bool halfStars;
};

class SheetEntries : public testing::TestWithParam<EntryCase>
{
};

} // namespace

TEST_P(SheetEntries, FollowTheServerKindAndTheSong)
{
    const EntryCase& c = GetParam();
    FakeSongActions actions;
    actions.serverType = c.server;
    // The rating stays at 3 in each row, so a difference in stars() comes from the server kind
    // alone.
    LibrarySong song = sheetSong();
    song.playCount = c.playCount;
    song.rating = 3;
    // A cached file path is what makes the song count as downloaded; without local info the sheet
    // offers "download".
    if (c.cached) {
        LocalSongInfo info;
        info.id = song.rowId;
        info.cachedFilePath = u"/music/s1.flac"_s;
        song.localSongInfo = info;
    }
    SongActionSheetModel sheet(&actions, song, c.showRemove);
    EXPECT_EQ(sheet.entryKeys(), c.keys);
    EXPECT_EQ(sheet.showRating(), c.showRating);
    EXPECT_EQ(sheet.halfStars(), c.halfStars);
    // Where the stars are hidden, the artists and the album must be in the subtitle instead.
    if (!c.showRating) {
        EXPECT_EQ(sheet.subtitle(), u"周杰伦/Guest - 叶惠美"_s);
    }
    // Rated out of 10 on Jellyfin, Emby and Plex.
    const bool outOfTen = c.server
        && (*c.server == MusicServerType::plex || *c.server == MusicServerType::jellyfin
            || *c.server == MusicServerType::emby);
    // A stored 3 is 3 / 2 = 1.5 stars on a ten-point server and 3.0 otherwise, also with no
    // server. jellyfin and emby are halved too, though their rating isn't shown.
    EXPECT_DOUBLE_EQ(sheet.stars(), outOfTen ? 1.5 : 3.0);
}

// The rows pin these rules: "played" needs a play count of 0 and is missing for audioStation and
// without a server even then; "remove" follows showRemove; "download" goes once the song is
// cached, while "deleteFile" stays either way. Half stars appear for plex alone.
INSTANTIATE_TEST_SUITE_P(Kinds, SheetEntries,
    testing::Values(
        EntryCase { "subsonicUnplayed", MusicServerType::subsonic, 0, false, false,
            { u"playNext"_s, u"played"_s, u"add"_s, u"download"_s, u"deleteFile"_s, u"timer"_s, u"speed"_s }, true,
            false },
        EntryCase { "navidromePlayedRemovable", MusicServerType::navidrome, 3, true, false,
            { u"playNext"_s, u"add"_s, u"remove"_s, u"download"_s, u"deleteFile"_s, u"timer"_s, u"speed"_s }, true,
            false },
        EntryCase { "audioStationNeverPlayed", MusicServerType::audioStation, 0, false, true,
            { u"playNext"_s, u"add"_s, u"deleteFile"_s, u"timer"_s, u"speed"_s }, true, false },
        EntryCase { "plexHalfStars", MusicServerType::plex, 0, false, true,
            { u"playNext"_s, u"played"_s, u"add"_s, u"deleteFile"_s, u"timer"_s, u"speed"_s }, true, true },
        EntryCase { "jellyfinShowsArtists", MusicServerType::jellyfin, 0, true, false,
            { u"playNext"_s, u"played"_s, u"add"_s, u"remove"_s, u"download"_s, u"deleteFile"_s, u"timer"_s,
                u"speed"_s },
            false, false },
        EntryCase { "embyShowsArtists", MusicServerType::emby, 1, false, false,
            { u"playNext"_s, u"add"_s, u"download"_s, u"deleteFile"_s, u"timer"_s, u"speed"_s }, false, false },
        EntryCase { "noServer", std::nullopt, 0, false, false,
            { u"playNext"_s, u"add"_s, u"download"_s, u"deleteFile"_s, u"timer"_s, u"speed"_s }, false, false }),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// The song is already queued ahead of the current one, which is the case where indexes shift. From
// a, song, b, c with b current at 2, removing index 1 leaves a, b, c with b at 1, so the song goes
// in at 2. Inserting at the old position plus one would put it behind c.
TEST(SongActionSheet, PlayNextMovesTheSongBehindTheCurrentOneOnceAndSavesLocalData)
{
    FakeSongActions actions;
    const LibrarySong song = sheetSong();
    actions.queue = { queueEntry(u"a"_s), queueEntry(song.rowId), queueEntry(u"b"_s), queueEntry(u"c"_s) };
    actions.position = 2;
    SongActionSheetModel sheet(&actions, song, false);
    sheet.trigger(u"playNext"_s);
    settle();
    // The local record is saved before the song is inserted, and the toast comes last, after the
    // queue has been changed.
    EXPECT_EQ(actions.calls,
        (QStringList { u"hidePanel"_s, u"removeFromQueue 1"_s, u"saveLocalSongInfo "_s + song.rowId,
            u"insertIntoQueue 2 "_s + song.rowId, u"toast Operation successful"_s }));
    QStringList order;
    for (const AudioInfo& entry : actions.queue)
        order.append(entry.id);
    EXPECT_EQ(order, (QStringList { u"a"_s, u"b"_s, song.rowId, u"c"_s }));
    // The song came without local data, so a record is made for it that holds its id and no cached
    // path.
    ASSERT_EQ(actions.savedInfos.size(), 1);
    EXPECT_EQ(actions.savedInfos.first().id, song.rowId);
    EXPECT_FALSE(actions.savedInfos.first().cachedFilePath.has_value());

    // A song with local data, no current position: second place, nothing saved.
    FakeSongActions fresh;
    LibrarySong known = sheetSong(u"s2"_s);
    LocalSongInfo knownInfo;
    knownInfo.id = known.rowId;
    known.localSongInfo = knownInfo;
    SongActionSheetModel other(&fresh, known, false);
    other.trigger(u"playNext"_s);
    settle();
    EXPECT_EQ(fresh.calls,
        (QStringList { u"hidePanel"_s, u"insertIntoQueue 1 "_s + known.rowId, u"toast Operation successful"_s }));
}

// trigger() is called directly here, past the disabled look of the entry, so the model itself has
// to refuse. Going on would take the playing song out of the queue and put it back.
TEST(SongActionSheet, PlayNextIsDisabledForTheSongThatPlays)
{
    FakeSongActions actions;
    const LibrarySong song = sheetSong();
    actions.currentEntry = song.rowId;
    SongActionSheetModel sheet(&actions, song, false);
    const SongActionSheetModel::Entry first = sheet.entryList().first();
    EXPECT_EQ(first.key, u"playNext"_s);
    EXPECT_FALSE(first.enabled);
    sheet.trigger(u"playNext"_s);
    settle();
    EXPECT_TRUE(actions.calls.isEmpty()) << actions.calls.join(u", "_s).toStdString();
}

TEST(SongActionSheet, PlayedCountsLocallyAnnouncesAndCloses)
{
    FakeSongActions actions;
    std::shared_ptr<LibrarySong> announced;
    // Declared after the pointer its handler writes to, so it is destroyed first and the handler's
    // reference stays valid for as long as the subscription lives.
    Subscription heard
        = actions.bus.on<SongUpdatedEvent>([&](const SongUpdatedEvent& event) { announced = event.song; });
    SongActionSheetModel sheet(&actions, sheetSong(), false);
    sheet.trigger(u"played"_s);
    settle();
    // The play time comes from the fake's clock, so the same number can be expected in the
    // scrobble and in the announced song. The sheet closes at the end here, whereas "playNext"
    // closes it first.
    EXPECT_EQ(actions.calls,
        (QStringList { u"scrobble s1 %1"_s.arg(actions.now), u"updateSongRow s1 1"_s, u"toast Operation successful"_s,
            u"hidePanel"_s }));
    // Stops the test if no event came, as the next lines dereference the song.
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(announced->playCount, 1);
    EXPECT_EQ(announced->lastPlayTime->toMSecsSinceEpoch(), actions.now);
    // The sheet's own copy has to move from 0 to 1 as well; that is what takes the "played" entry
    // away.
    EXPECT_EQ(sheet.song().playCount, 1);
    EXPECT_FALSE(sheet.entryKeys().contains(u"played"_s));

    // Without a client nothing happens and the sheet stays.
    FakeSongActions offline;
    offline.hasClient = false;
    SongActionSheetModel idle(&offline, sheetSong(), false);
    idle.trigger(u"played"_s);
    settle();
    EXPECT_TRUE(offline.calls.isEmpty());
}

namespace {

// One save: the stars tapped, the number that must go to the server, the server's reply and the
// rating left on the song.
struct RatingCase
{
    const char* name;
    MusicServerType server;
    // Counted in stars as the user sees them, with halves possible. The sent value is on the
    // server's scale, so 3.5 stars become 7 on plex.
    double stars;
    int sent;
    // First whether the server took the rating, then the song as reloaded afterwards, which can be
    // missing even after a success.
    RatingSaveResult answer;
    int shown; // the song's rating afterwards
};

class SheetRating : public testing::TestWithParam<RatingCase>
{
};

LibrarySong rated(int rating)
{
    LibrarySong song = sheetSong();
    song.rating = rating;
    return song;
}

} // namespace

// Starts from a rating of 2, so a refused save can be told apart from one that went through.
TEST_P(SheetRating, SendsTheServerScaleAndKeepsWhatTheServerTook)
{
    const RatingCase& c = GetParam();
    FakeSongActions actions;
    actions.serverType = c.server;
    actions.ratingAnswer = c.answer;
    // Holds the answer back, so that saving() is still true when the second tap arrives.
    actions.ratingDelay = 30ms;
    SongActionSheetModel sheet(&actions, rated(2), false);
    sheet.rate(c.stars);
    EXPECT_TRUE(sheet.saving());
    // The new rating shows at once, before the server has answered.
    EXPECT_EQ(sheet.song().rating, c.sent);
    // A second tap while saving is ignored.
    sheet.rate(1);
    // The long limit only matters on failure; the wait ends as soon as the save does.
    ASSERT_TRUE(waitUntil([&] { return !sheet.saving(); }, 20s));
    // Exactly one call may be recorded, which also proves that the second tap sent nothing.
    EXPECT_EQ(actions.calls, QStringList { u"saveRating s1 %1"_s.arg(c.sent) });
    EXPECT_EQ(sheet.song().rating, c.shown);
}

// A refusal brings back the starting 2. A success without a reloaded song keeps the sent value,
// and a reloaded song overrides it: 4 plex stars send 8, but the reply says 9, so 9 stays.
INSTANTIATE_TEST_SUITE_P(Saves, SheetRating,
    testing::Values(RatingCase { "plexHalfStar", MusicServerType::plex, 3.5, 7, { true, rated(7) }, 7 },
        RatingCase { "subsonicWhole", MusicServerType::subsonic, 4, 4, { true, rated(4) }, 4 },
        RatingCase { "refusedPutsTheOldBack", MusicServerType::navidrome, 5, 5, { false, std::nullopt }, 2 },
        RatingCase { "takenButReloadEmptyStaysShown", MusicServerType::subsonic, 4, 4, { true, std::nullopt }, 4 },
        RatingCase { "serverValueWins", MusicServerType::plex, 4, 8, { true, rated(9) }, 9 }),
    [](const testing::TestParamInfo<RatingCase>& info) { return std::string(info.param.name); });

TEST(SongActionSheet, RatingThatEndsAfterTheSheetWentTouchesNothing)
{
    FakeSongActions actions;
    actions.ratingDelay = 50ms;
    // Held by pointer so it can be destroyed while its save is still waiting for an answer.
    auto sheet = std::make_unique<SongActionSheetModel>(&actions, sheetSong(), false);
    sheet->rate(3);
    sheet.reset();
    // What the gone sheet listened to no longer reaches it.
    actions.bus.fire(SongUpdatedEvent { std::make_shared<LibrarySong>(sheetSong()), std::nullopt, nullptr, nullptr });
    actions.bus.fire(SleepTimerChangedEvent {});
    // Longer than the 50ms delay, so the answer arrives after the sheet has been destroyed and
    // would reach freed memory if the save still used it.
    settle(120ms);
    EXPECT_EQ(actions.calls, QStringList { u"saveRating s1 3"_s });
}

// Tapping the heart only passes the request on. The sheet's own state changes when a
// SongUpdatedEvent brings the song back, which is why favourite() is still false after the first
// toggle.
TEST(SongActionSheet, FollowsSongUpdatesAndTheHeart)
{
    FakeSongActions actions;
    SongActionSheetModel sheet(&actions, sheetSong(), false);
    sheet.toggleFavourite();
    EXPECT_EQ(actions.calls.last(), u"toggleFavourite on s1"_s);

    auto starred = std::make_shared<LibrarySong>(sheetSong());
    starred->starred = QDateTime::currentDateTimeUtc();
    auto stranger = std::make_shared<LibrarySong>(sheetSong(u"s9"_s));
    stranger->title = u"Other"_s;
    // Another id, so the title must not change to "Other".
    actions.bus.fire(SongUpdatedEvent { stranger, std::nullopt, nullptr, nullptr });
    settle();
    EXPECT_EQ(sheet.title(), u"晴天 (Sunny Day)"_s);
    EXPECT_FALSE(sheet.favourite());
    // The event may carry a list instead of a single song. The sheet has to find its own id in it,
    // here behind the stranger.
    actions.bus.fire(SongUpdatedEvent { nullptr, QList { stranger, starred }, nullptr, nullptr });
    settle();
    EXPECT_TRUE(sheet.favourite());
    sheet.toggleFavourite();
    EXPECT_EQ(actions.calls.last(), u"toggleFavourite off s1"_s);

    // Copied from the starred song, so only the play count differs from what the sheet already
    // holds.
    auto played = std::make_shared<LibrarySong>(*starred);
    played->playCount = 4;
    actions.bus.fire(SongUpdatedEvent { played, std::nullopt, nullptr, nullptr });
    settle();
    EXPECT_FALSE(sheet.entryKeys().contains(u"played"_s));
}

TEST(SongActionSheet, SleepTimerEntryStartsOrAsksToCancel)
{
    FakeSongActions actions;
    SongActionSheetModel sheet(&actions, sheetSong(), false);
    sheet.trigger(u"timer"_s);
    settle();
    EXPECT_EQ(actions.calls, QStringList { u"showPanel SleepTimerPanel"_s });
    EXPECT_TRUE(actions.panelProperties.last().value(u"confirmWithToast"_s).toBool());

    // Setting the flag on the fake tells nobody; the event is what makes the sheet show the
    // remaining time as the entry's label.
    actions.timerRunning = true;
    actions.calls.clear();
    actions.bus.fire(SleepTimerChangedEvent {});
    settle();
    EXPECT_EQ(sheet.entryList().at(sheet.entryKeys().indexOf(u"timer"_s)).label, u"00:45"_s);
    // "No" closes the question without a result: nothing changes.
    sheet.trigger(u"timer"_s);
    settle();
    EXPECT_EQ(actions.calls, QStringList { u"showPanel ConfirmQuestion dialog"_s });
    EXPECT_EQ(actions.panelProperties.last().value(u"text"_s).toString(), u"Is counting, do you want to cancel?"_s);
    EXPECT_EQ(actions.panelProperties.last().value(u"cancelText"_s).toString(), u"No"_s);
    EXPECT_TRUE(actions.timerRunning);

    // Answers the question ahead of time: the fake returns this value for the panel of that name,
    // which stands for pressing yes. Only then may the timer be cancelled.
    actions.panelAnswers.insert(u"ConfirmQuestion"_s, true);
    actions.calls.clear();
    sheet.trigger(u"timer"_s);
    settle();
    EXPECT_EQ(actions.calls,
        (QStringList { u"showPanel ConfirmQuestion dialog"_s, u"cancelSleepTimer"_s, u"toast Cancel Timer"_s }));
}

TEST(SongActionSheet, PanelsAndLinksCallWhatTheyName)
{
    FakeSongActions actions;
    LibrarySong song = sheetSong();
    SongActionSheetModel sheet(&actions, song, true);
    for (const QString& key : { u"add"_s, u"download"_s, u"deleteFile"_s, u"speed"_s, u"remove"_s })
        sheet.trigger(key);
    settle();
    EXPECT_EQ(actions.calls,
        (QStringList { u"showPanel AddToPlaylistSheet"_s, u"showPanel DownloadSettingsDialog"_s,
            u"showPanel DeleteLocalFilesDialog dialog"_s, u"showPanel PlaybackSpeedDialog"_s, u"hidePanel"_s }));
    EXPECT_EQ(actions.panelProperties.at(0).value(u"songIds"_s).toStringList(), QStringList { u"s1"_s });
    EXPECT_EQ(actions.panelProperties.at(1).value(u"songs"_s).toList().first().value<LibrarySong>().id, u"s1"_s);
    // Two optionals are nested here, and both must hold something before the result can be read.
    // "remove" doesn't touch any list itself: it closes the sheet with removeFromSongList as the
    // result and leaves the removal to whoever opened it.
    ASSERT_TRUE(actions.hiddenWith.has_value() && actions.hiddenWith->has_value());
    EXPECT_EQ(actions.hiddenWith->value().value<PopupMenuType>(), PopupMenuType::removeFromSongList);

    actions.calls.clear();
    sheet.trigger(u"artist"_s);
    sheet.trigger(u"info"_s);
    settle(300ms);
    EXPECT_EQ(actions.calls,
        (QStringList {
            u"hidePanel"_s, u"openArtist s1"_s, u"closeNowPlaying"_s, u"hidePanel"_s, u"push /song_info?id=s1"_s }));

    // The album page: its title, the year line (1970 without a year) and its id.
    for (const std::optional<int> year : { std::optional<int>(2003), std::optional<int>() }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            // Set before the sheet is built and used, because the subtitle text depends on the
            // current language.
            setCurrentLanguage(language);
            FakeSongActions links;
            LibrarySong withYear = song;
            withYear.year = year;
            SongActionSheetModel albumSheet(&links, withYear, false);
            albumSheet.trigger(u"album"_s);
            settle();
            // Stops before last() is called on a list that might be empty.
            ASSERT_EQ(links.calls.size(), 3);
            EXPECT_EQ(links.calls.mid(0, 2), (QStringList { u"closeNowPlaying"_s, u"hidePanel"_s }));
            // Drops the five characters of "push " to get the bare location, then splits it so the
            // query can be read back into a PageInfo.
            const auto [path, query] = splitLocation(links.calls.last().mid(5));
            EXPECT_EQ(path, u"/songs"_s);
            const PageInfo info = pageInfoFromQuery(query);
            EXPECT_EQ(info.type, u"album"_s);
            EXPECT_EQ(info.pageTitle, u"叶惠美"_s);
            EXPECT_EQ(info.id, u"al1"_s);
            EXPECT_FALSE(info.isSmartPlaylist);
            const QString number = QString::number(year.value_or(1970));
            EXPECT_EQ(
                info.pageSubTitle, language == AppLanguage::chinese ? u"年代: "_s + number : u"year: "_s + number);
        }
    }
    // The language is shared by the whole process, so it is put back for the tests that follow.
    setCurrentLanguage(AppLanguage::english);
}

// The same move as with the fake, but on the real controller, which has to shift its current index
// by itself: b goes from 2 to 1 when the song ahead of it is removed, and stays the current song
// throughout.
TEST(SongActionSheet, PlayNextOnTheRealQueueLandsRightAfterTheCurrentSong)
{
    EventBus bus;
    PlayerGlobals player(bus);
    const LibrarySong song = sheetSong();
    QList<AudioInfo> songs { queueEntry(u"a"_s), queueEntry(song.rowId), queueEntry(u"b"_s), queueEntry(u"c"_s) };
    player.queueController().setQueue(PlayQueue(songs, 2, { 0, 1, 2, 3 }, u"q"_s, PlayMode::all));
    ControllerPlayback playback(player);
    ServiceSongActions actions({ .bus = bus,
                                   .server = CurrentServer::none(),
                                   .library = CurrentLibrary::none(),
                                   .connectivity = Connectivity::none(),
                                   .playback = playback,
                                   .sleepTimer = SleepTimerControl::none() },
        {});
    EXPECT_EQ(actions.currentEntryId(), std::optional<QString>(u"b"_s));

    SongActionSheetModel sheet(&actions, song, false);
    sheet.trigger(u"playNext"_s);
    settle();
    QStringList order;
    for (const AudioInfo& entry : player.queueController().currentQueueSongs())
        order.append(entry.id);
    EXPECT_EQ(order, (QStringList { u"a"_s, u"b"_s, song.rowId, u"c"_s }));
    EXPECT_EQ(player.queueController().queue()->currentIndex, std::optional<int>(1));
    EXPECT_EQ(actions.currentEntryId(), std::optional<QString>(u"b"_s));

    // Once it plays, its own entry is disabled.
    player.queueController().queue()->currentIndex = 2;
    EXPECT_FALSE(sheet.entryList().first().enabled);
}

// The sheet's panel and link entries on the program's own wiring: each one
// shows the panel it names, or is one of the panels listed as not built yet,
// which the program logs and does not show.
TEST(SongActionSheet, EntriesOfTheRealWiringOpenWhatTheyNameOrAreListedAsNotBuilt)
{
    // Empty means each panel below must exist. A name added here turns the expectations round: the
    // page must be absent, and triggering its entry must log a line and show nothing.
    const QStringList notBuiltYet;
    initLogging(true);
    AppServices services;
    ServersStage servers(services, std::make_shared<MusicService>());
    std::unique_ptr<Shell> shell = shellForServices(services, servers, nullptr, nullptr, {});
    OverlayPanelViewModel* panel = shell->frame()->overlayPanel();
    Router* router = shell->router();
    router->go(u"/"_s);
    struct Entry
    {
        QString key;
        QString view;
    };
    for (const Entry& entry :
        { Entry { u"add"_s, u"AddToPlaylistSheet"_s }, Entry { u"download"_s, u"DownloadSettingsDialog"_s },
            Entry { u"deleteFile"_s, u"DeleteLocalFilesDialog"_s }, Entry { u"speed"_s, u"PlaybackSpeedDialog"_s },
            Entry { u"timer"_s, u"SleepTimerPanel"_s } }) {
        const bool built = !notBuiltYet.contains(entry.view);
        EXPECT_EQ(Shell::pageExists(entry.view), built)
            << entry.view.toStdString() << ": the list of panels not built yet is out of date";
        // Limits the later log check to lines written from here on, so an earlier entry's message
        // can't satisfy it.
        LogMark mark;
        SongActionSheetModel sheet(shell->songActions(), sheetSong(), true);
        sheet.trigger(entry.key);
        settle(260ms);
        if (built) {
            EXPECT_EQ(panel->contentUrl(), QUrl(u"qrc:/Tolvane/"_s + entry.view + u".qml"_s))
                << entry.key.toStdString();
            // Runs the closing to its end, so the next entry starts without this panel in the way.
            runTask(panel->hidePanel());
        } else {
            EXPECT_FALSE(panel->isPresent()) << entry.key.toStdString();
            EXPECT_TRUE(mark.since().contains(u"面板尚未提供："_s + entry.view)) << entry.key.toStdString();
        }
    }

    // The links push the pages they name on the real router.
    SongActionSheetModel sheet(shell->songActions(), sheetSong(), false);
    sheet.trigger(u"info"_s);
    settle(300ms);
    EXPECT_EQ(router->currentLocation(), u"/song_info?id=s1"_s);
    sheet.trigger(u"album"_s);
    settle(300ms);
    EXPECT_EQ(router->currentName(), u"songs"_s);
    // Looks for the id alone, as the query also carries the title and the year line.
    EXPECT_TRUE(router->currentLocation().contains(u"id=al1"_s)) << router->currentLocation().toStdString();
    // Without a current server the artist link logs why and goes nowhere.
    const int depth = router->depth();
    LogMark mark;
    sheet.trigger(u"artist"_s);
    settle(300ms);
    EXPECT_EQ(router->depth(), depth);
    EXPECT_TRUE(mark.since().contains(u"当前歌曲不存在，禁止跳转歌手页面"_s));
}
