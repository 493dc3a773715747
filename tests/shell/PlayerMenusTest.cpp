/*
 * Drives the path from a menu entry to the player, first through a shell's menu bar model and then
 * through the menu commands on their own. The fixture pairs a queue controller with a player that
 * counts calls, so an action is judged by those counts and by the queue's current index. Player
 * work runs in coroutines, so the event loop is pumped after an action before its effect is read.
 * The shell's entries take effect once the players are both bound and marked ready, and the first
 * test walks through those states in that order.
 */
#include "shell/PlayerMenus.h"
#include "app/AppWiring.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/EventBus.h"
#include "core/Texts.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "servers/MusicService.h"
#include "shell/Shell.h"
#include "support/FakeConnectivity.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A resumed coroutine may post further work to the event loop, so one pass could stop half way
// through a chain. Ten passes let short chains finish; there is no check that they did, so callers
// assert on the outcome.
void flush()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Counts what the menus ask of it.
class CountingPlayer : public Player
{
public:
    using Player::Player;

    QCoro::Task<void> play() override
    {
        ++plays;
        co_return;
    }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> togglePlayPause() override
    {
        ++toggles;
        co_return;
    }
    QCoro::Task<void> seek(std::chrono::milliseconds) override { co_return; }
    QCoro::Task<void> setRate(double) override { co_return; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> fadeOut(bool) override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    QList<PlayableDevice> playableDevices() const override { return {}; }
    double effectiveVolume() const override { return 1.0; }

    int plays = 0;
    int toggles = 0;
};

// Row ids ("row0") and item ids ("item0") differ, so a check on the ids sent to the library can
// tell which kind was used. The second constructor argument makes index 0 current.
PlayQueue threeSongs(bool currentStarred)
{
    QList<AudioInfo> songs;
    for (int i = 0; i < 3; ++i) {
        AudioInfo song;
        song.id = u"row"_s + QString::number(i);
        song.itemId = u"item"_s + QString::number(i);
        song.title = u"Song "_s + QString::number(i);
        song.suffix = u"mp3"_s;
        songs.append(song);
    }
    // Song 0 is the current one, so this is the mark the like entry flips; the other two keep
    // their default.
    songs[0].starred = currentStarred;
    return PlayQueue(songs, 0, {}, u"list"_s, PlayMode::all);
}

class PlayerMenus : public testing::Test
{
protected:
    PlayerMenus()
        : globals(bus, PlayerGlobalsContext { { .connectivity = network } })
    {
        auto made = std::make_unique<CountingPlayer>(bus);
        // Taken before the move in the next statement empties the unique pointer. The globals own
        // the player from then on, and this pointer is for reading the counters.
        player = made.get();
        globals.addPlayer(PlayerType::local, std::move(made));
        globals.queueController().setQueue(threeSongs(false));
        // The label checks compare English text, so the language must not depend on what an
        // earlier test left set.
        setCurrentLanguage(AppLanguage::english);
    }

    std::optional<int> position() { return globals.queueController().queue()->currentIndex; }

    // The globals are built from the bus and the network, so both are declared first and are
    // destroyed after them.
    EventBus bus;
    FakeConnectivity network;
    PlayerGlobals globals;
    CountingPlayer* player = nullptr;
};

} // namespace

TEST_F(PlayerMenus, TheShellsEntriesActOnlyOnceThePlayersAreReady)
{
    AppServices services;
    ServersStage servers(services, std::make_shared<MusicService>());
    std::unique_ptr<Shell> shell = shellForServices(services, servers, nullptr, nullptr);
    MenuBarModel* menus = shell->menus();

    // Unbound, then bound but not ready: every entry does nothing.
    for (const bool bound : { false, true }) {
        if (bound)
            shell->setPlayers(&globals);
        menus->playPause();
        menus->next();
        menus->likeSong();
        flush();
        EXPECT_EQ(player->toggles, 0) << "bound " << bound;
        EXPECT_EQ(position(), 0) << "bound " << bound;
    }

    globals.setPlayersReady(true);
    menus->playPause();
    flush();
    EXPECT_EQ(player->toggles, 1);
    // The index goes from 0 to 1, and the counting player sees one play call because its toggle
    // only counts and never starts playback.
    menus->next();
    flush();
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(player->plays, 1) << "next resumes a paused player";
    menus->previous();
    flush();
    EXPECT_EQ(position(), 0);

    // The marks follow the queue; choosing a mode changes the queue and the
    // change rebuilds the labels.
    EXPECT_EQ(menus->playModeLabels().at(0), u"✓ Sequential Play"_s);
    // Created after the labels were first read, so it records just the signals that the mode
    // choice below causes.
    QSignalSpy marked(menus, &MenuBarModel::playModeChanged);
    menus->choosePlayMode(2);
    EXPECT_EQ(globals.queueController().queue()->playMode, PlayMode::one);
    EXPECT_EQ(menus->playModeLabels().at(2), u"✓ Single Loop"_s);
    EXPECT_GT(marked.count(), 0);

    // Without a library the like entry changes nothing and shows nothing.
    menus->likeSong();
    flush();
    EXPECT_EQ(shell->toasts()->rowCount(), 0);

    shell->setPlayers(nullptr);
    menus->playPause();
    flush();
    EXPECT_EQ(player->toggles, 1) << "unbound again";
}

TEST_F(PlayerMenus, LikeFlipsTheCurrentSongsMarkThroughTheLibrary)
{
    struct Case
    {
        // The mark before the call, the library's reply, and the expected result: an accepted call
        // returns the flipped mark, a refused one returns no value.
        bool starred;
        bool accepted;
        std::optional<bool> answer;
    };
    const Case cases[] = {
        { false, true, true },
        { true, true, false },
        { false, false, std::nullopt },
    };
    globals.setPlayersReady(true);
    for (const Case& c : cases) {
        globals.queueController().setQueue(threeSongs(c.starred));
        QList<std::pair<bool, QStringList>> calls;
        PlayerMenuCommands actions(std::make_shared<PlayerGlobals*>(&globals),
            [&calls, c](bool favourite, QStringList ids) -> QCoro::Task<bool> {
                calls.append({ favourite, ids });
                co_return c.accepted;
            });
        std::optional<bool> answer = std::nullopt;
        bool done = false;
        // The coroutine reads its captures through this lambda object, so the lambda has to stay
        // alive until the task is done. Calling a temporary lambda instead would leave the
        // references dangling at the first suspension.
        auto run = [&]() -> QCoro::Task<void> {
            const std::optional<bool> got = co_await actions.toggleLikeCurrentSong();
            answer = got;
            done = true;
        };
        auto task = run();
        flush();
        ASSERT_TRUE(done);
        EXPECT_EQ(answer, c.answer) << "starred " << c.starred << " accepted " << c.accepted;
        ASSERT_EQ(calls.size(), 1);
        // The library is asked for the opposite of the present mark: a starred song sends false,
        // an unstarred one true, whether or not the call is then accepted.
        EXPECT_EQ(calls[0].first, !c.starred);
        EXPECT_EQ(calls[0].second, QStringList { u"item0"_s }) << "the server's item id, not the row id";
    }

    // Without a queue there is no song to like.
    globals.queueController().setQueue(std::nullopt);
    int calls = 0;
    PlayerMenuCommands actions(
        std::make_shared<PlayerGlobals*>(&globals), [&calls](bool, QStringList) -> QCoro::Task<bool> {
            ++calls;
            co_return true;
        });
    // Starts as true so that an empty value at the end proves the coroutine ran through and
    // assigned it.
    std::optional<bool> answer = true;
    auto run = [&]() -> QCoro::Task<void> {
        const std::optional<bool> got = co_await actions.toggleLikeCurrentSong();
        answer = got;
    };
    auto task = run();
    flush();
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(calls, 0);
}
