/*
 * Drives the lyric dialog and the lyric info page as plain models, with no window. Handing the
 * views to the dialog starts its first search, and the page loads after it gets the views and a
 * song id, so the tests wait for loading to end before they read anything. A saved choice is then
 * followed to each place it must reach: the library row, the queue entry, the shared views and the
 * confirmation request.
 */
#include "nowplaying/LyricsDialogs.h"
#include "lyrics/TextServicesFixture.h"
#include "nowplaying/LyricsViews.h"
#include "playback/CurrentLyricLine.h"
#include "playback/PlaybackTestSupport.h"
#include "playback/PlayerGlobals.h"
#include "support/FakeUserPrompts.h"
#include "support/ModelRows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace {

// Ties the queue entry to its library row. The fixture gives that entry the item id 7, and the two
// have to name the same song.
const QString rowId = u"subsonic_srv_default_7"_s;
// The first two lines share a time and so become one line with its translation. The third has a
// time of its own and no translation.
const QString chosenLyric = u"[00:01.00]故事的小黄花\n[00:01.00]The little yellow flower\n[00:03.00]从出生那年就飘着"_s;

// The dialog and the page over the running program's services: a library
// file, a current server whose client answers the test, the lyric interface
// on loopback, and a queue whose current song is song 7.
class LyricsScreens : public TextServicesTest
{
protected:
    void SetUp() override
    {
        TextServicesTest::SetUp();
        settings->customApiSettings.lyricUrl = url(u"/lyrics"_s);
        settings->customApiSettings.lyricConfirmUrl = url(u"/confirm"_s);
        // Makes the dialog start with the interface, whose answers the tests set. The server below
        // answers too, but with an empty list.
        settings->customApiSettings.preferServerApi = false;
        client->onLyrics = [](const LyricQuery&) { return QList<LyricsInfo> {}; };

        globals = std::make_unique<PlayerGlobals>(services.eventBus());
        globals->addPlayer(PlayerType::local, std::make_unique<playbacktest::IdlePlayer>(services.eventBus()));
        globals->setPlayersReady(true);
        AudioInfo song = playbacktest::entry(rowId);
        song.itemId = u"7"_s;
        song.title = u"晴天"_s;
        song.artist = u"周杰伦"_s;
        song.lyric = u"[00:01.00]old line"_s;
        // The lyric as text and its split form are separate fields, so both are filled to start
        // from a consistent entry; the second text is the empty translation.
        song.parsedLyrics = std::pair<QString, QString> { *song.lyric, QString() };
        PlayQueue queue({ song }, 0, {}, u"list"_s, PlayMode::all);
        globals->queueController().setQueue(queue);
        // The queue and the playback state hold the current song separately, so both are given the
        // same entry.
        globals->state().setCurrentEntry(song);

        // The marks go in front of the message, so a test can tell "success: Save Success" from a
        // failure or a neutral toast.
        prompts.successMark = u"success: "_s;
        prompts.failureMark = u"failure: "_s;
        LyricsViews::Sources sources { .prompts = prompts, .lyricServices = lyrics() };
        // The views get bare pointers to objects the fixture owns, which therefore have to live
        // longer than the views.
        sources.players = globals.get();
        sources.tracker = &tracker;
        sources.settings = settings.get();
        views = std::make_unique<LyricsViews>(sources);
    }

    // Takes things down in the reverse order of their making: the views point into the globals,
    // and the globals were built on the event bus of the services, which belong to the base.
    void TearDown() override
    {
        views.reset();
        globals.reset();
        TextServicesTest::TearDown();
    }

    void customFinds(const QByteArray& json) { server.on("GET", u"/lyrics"_s, jsonAnswer(json)); }
    // Counts one path only, since lyric searches and confirmations go to the same server.
    int requestsTo(const QString& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }
    // Gives none both when the song has no row and when its row holds no lyrics.
    std::optional<QString> savedLyrics()
    {
        const std::optional<LocalSongInfo> row = runTask(repository->findLocalSongInfo(rowId));
        return row ? row->savedLyrics : std::nullopt;
    }

    CurrentLyricLineTracker tracker { LyricTrackerContext {} };
    std::unique_ptr<PlayerGlobals> globals;
    std::unique_ptr<LyricsViews> views;
    FakeUserPrompts prompts;
    // Refers into prompts, so clearing it clears the list the prompts write to.
    QStringList& toasts = prompts.toasts;
};

TEST_F(LyricsScreens, TheDialogSearchesPreviewsAndSavesTheChosenLyric)
{
    const QJsonArray found {
        QJsonObject { { u"title"_s, u"晴天 (Live)"_s }, { u"artist"_s, u"周杰伦"_s }, { u"lyrics"_s, chosenLyric },
            { u"id"_s, u"c2"_s } },
        QJsonObject { { u"title"_s, u"晴天"_s }, { u"artist"_s, u"周杰伦"_s }, { u"lyrics"_s, u"   "_s },
            { u"id"_s, u"blank"_s } },
    };
    customFinds(QJsonDocument(found).toJson(QJsonDocument::Compact));
    server.on("POST", u"/confirm"_s, jsonAnswer("{}"));
    SwitchLyricsModel dialog;
    // Starts the first search by itself; the test never has to ask for it.
    dialog.setLyrics(views.get());
    EXPECT_EQ(dialog.title(), u"晴天"_s);
    EXPECT_EQ(dialog.artist(), u"周杰伦"_s);
    // A second press while the first search runs asks nothing more.
    dialog.search();
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_EQ(requestsTo(u"/lyrics"_s), 1);
    // The blank candidate is listed as well. It is refused only when it is saved.
    ASSERT_EQ(dialog.count(), 2);
    EXPECT_EQ(dialog.source(), DataSourceType::custom);
    // The link names the other source, the one a switch would lead to, not the one in use.
    EXPECT_EQ(dialog.sourceLinkText(), u"Use music service's lyrics interface"_s);
    EXPECT_EQ(server.requests().first().queryValue(u"limit"_s), u"10"_s);
    // The previews run at the playing song's position, each on its own line.
    EXPECT_EQ(dialog.candidateList().at(0).model.size(), 2);
    // Each candidate lists its own lines, the translation beside its line.
    const auto linesOf = [&](int row) {
        // The "lines" value of a candidate's row is itself a list model, handed out as an object
        // pointer, so it has to be cast back before its rows can be read.
        return rowsOf(qobject_cast<QAbstractItemModel*>(
            rowsOf(dialog.candidates()).value(row).toMap().value(u"lines"_s).value<QObject*>()));
    };
    const QVariantList lines = linesOf(0);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).toMap().value(u"text"_s), u"故事的小黄花"_s);
    EXPECT_EQ(lines.at(0).toMap().value(u"translation"_s), u"The little yellow flower"_s);
    EXPECT_EQ(lines.at(1).toMap().value(u"timeMs"_s).toLongLong(), 3000);
    EXPECT_EQ(lines.at(1).toMap().value(u"translation"_s), QString());
    EXPECT_TRUE(linesOf(1).isEmpty());
    // 3.5 seconds lies past the second line, which starts at 3.0, so the preview must stand on
    // index 1.
    globals->state().setPosition(PositionInfo { 3500ms });
    EXPECT_EQ(rowsOf(dialog.candidates()).value(0).toMap().value(u"previewIndex"_s).toInt(), 1);

    // The blank candidate is refused and nothing is written.
    dialog.setSelectedIndex(1);
    EXPECT_FALSE(dialog.save());
    EXPECT_EQ(toasts.last(), u"No lyrics found"_s);
    EXPECT_EQ(savedLyrics(), std::nullopt);

    dialog.setSelectedIndex(0);
    ASSERT_TRUE(dialog.save());
    // The save returns before its confirmation has been sent, so the request has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(u"/confirm"_s) == 1; }));
    EXPECT_EQ(savedLyrics(), chosenLyric);
    const AudioInfo& entry = globals->queueController().queue()->songs.first();
    EXPECT_EQ(entry.lyric, chosenLyric);
    // The split that fits the chosen lyric must be in the entry as well, not only the new text:
    // main lines here, translations in the next check, times with three decimals.
    EXPECT_EQ(entry.mainLyric(), u"[00:01.000]故事的小黄花\n[00:03.000]从出生那年就飘着"_s);
    EXPECT_EQ(entry.extraLyric(), u"[00:01.000]The little yellow flower"_s);
    // The views show the new lines at once.
    ASSERT_EQ(views->model().size(), 2);
    EXPECT_EQ(views->model().lines().first().translation, u"The little yellow flower"_s);
    // The last request is the confirmation, as the wait above has seen it arrive after the search.
    const QJsonObject confirmation = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(confirmation.value(u"lyricsId"_s).toString(), u"c2"_s);
    EXPECT_EQ(confirmation.value(u"lyrics"_s).toString(), chosenLyric);
}

TEST_F(LyricsScreens, DisablingStoresNoLyricsAndAFailedSourceOverwritesNothing)
{
    customFinds("[]");
    SwitchLyricsModel dialog;
    dialog.setLyrics(views.get());
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_EQ(dialog.count(), 0);

    // An empty title field takes the title of the song's details.
    dialog.setTitle(u" "_s);
    // Put in place before the switch, so that the interface can only fail from here on.
    server.on("GET", u"/lyrics"_s, htmlAnswer("<html>500</html>", 500));
    dialog.switchSource();
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    // The title comes from the song's details and not from the queue entry, whose title is a
    // different one.
    EXPECT_EQ(dialog.title(), u"Song 7"_s);
    EXPECT_EQ(dialog.count(), 0);
    // Neither the empty search nor the failed one may reach the library or the queue; only a save
    // or disabling writes.
    EXPECT_EQ(savedLyrics(), std::nullopt);
    EXPECT_EQ(globals->queueController().queue()->songs.first().lyric, u"[00:01.00]old line"_s);

    server.on("POST", u"/confirm"_s, htmlAnswer("<html>no</html>", 403));
    dialog.disable();
    // Waits for the failure toast, since the confirmation is answered only after disable() has
    // returned.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(u"failure: Confirmation Failed"_s); }));
    // The refused confirmation does not undo the local change. The marker is stored as the lyric
    // text itself, so it differs from a song that has nothing saved.
    EXPECT_EQ(savedLyrics(), u"No lyrics"_s);
    const QJsonObject confirmation = QJsonDocument::fromJson(server.requests().last().body).object();
    // Disabling picks no candidate, so there is no id to send.
    EXPECT_FALSE(confirmation.contains(u"lyricsId"_s));
    EXPECT_EQ(confirmation.value(u"lyrics"_s).toString(), u"No lyrics"_s);
    // Untimed: the views show it as text.
    EXPECT_FALSE(views->hasTimedLines());
    EXPECT_TRUE(views->lyricText().startsWith(u"No lyrics"_s));
}

TEST_F(LyricsScreens, TheInfoPageSwitchesAreSavedAndReadBack)
{
    // The song is in the library with its saved lyrics and an offset of 500 ms.
    runTask(repository->fetchSongDetail(*client, u"7"_s));
    LocalSongInfo local;
    local.id = rowId;
    local.savedLyrics = u"[00:01.00]Hello world 你好世界\n[00:02.50]Good night 晚安"_s;
    local.lyricOffset = 500;
    runTask(repository->saveLocalSongInfo(local));

    LyricsInfoPageModel page;
    page.setLyrics(views.get());
    page.setSongId(u"7"_s);
    ASSERT_TRUE(waitUntil([&] { return page.loaded(); }));
    // The offset is taken off each time: 1.00 less 500 ms is 0.500, and 2.50 becomes 2.000.
    EXPECT_EQ(page.text(), u"[00:00.500]Hello world 你好世界\n[00:02.000]Good night 晚安"_s);
    page.setOffsetApplied(false);
    // With the offset off, the text is exactly the stored one, down to the two decimals of its
    // times.
    EXPECT_EQ(page.text(), *local.savedLyrics);
    page.setSeparated(true);
    // Each mixed line is cut into its two languages. Both halves keep the time of the line, now
    // with three decimals, so they can be paired again.
    EXPECT_EQ(page.text(), u"[00:01.000]Hello world\n[00:01.000]你好世界\n[00:02.500]Good night\n[00:02.500]晚安"_s);

    // Without a translation service only the toast.
    page.translate();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.last(), u"Please configure the translation service to use"_s);
    EXPECT_FALSE(page.translated());

    // Saved unshifted, the offset stays; saved shifted, it goes.
    page.save();
    ASSERT_TRUE(waitUntil([&] { return toasts.last() == u"success: Save Success"_s; }));
    std::optional<LocalSongInfo> stored = runTask(repository->findLocalSongInfo(rowId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->savedLyrics, page.text());
    EXPECT_EQ(stored->lyricOffset, 500);

    page.setSeparated(false);
    page.setOffsetApplied(true);
    // Kept from before the save, because saving changes the stored text the page works from.
    const QString shifted = page.text();
    // The toast expected next reads the same as the last one, so without clearing the wait would
    // end on the old one.
    toasts.clear();
    page.save();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    stored = runTask(repository->findLocalSongInfo(rowId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->savedLyrics, shifted);
    // The saved times already contain the offset. Were it kept, the next reading would take off
    // another 500 ms.
    EXPECT_EQ(stored->lyricOffset, std::nullopt);
    // What shows now is not shifted a second time.
    EXPECT_EQ(page.text(), shifted);
    page.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shifted);
    EXPECT_EQ(toasts.last(), u"success: Copy Success"_s);
}

} // namespace
