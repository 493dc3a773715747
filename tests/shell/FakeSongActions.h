/*
 * Stands in for the song actions of the shell, so that code written against that interface can run
 * with no server, queue or window behind it. A test sets the public fields, the getters hand them
 * out, and each action appends one line to `calls`, which lets a test compare the order of actions
 * as a plain list of strings. Removing or inserting a queue entry and cancelling the timer also
 * change the fields, so later getters see the effect. The tasks finish without waiting, except a
 * rating save that was given a delay.
 */
#pragma once

#include "core/EventBus.h"
#include "shell/SongActions.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>

using namespace Qt::StringLiterals;

// Song actions whose state the test sets and whose calls it reads back, as
// one line each ("removeFromQueue 2", "showPanel AddToPlaylistSheet").
class FakeSongActions : public SongActions
{
public:
    EventBus bus;
    std::optional<MusicServerType> serverType = MusicServerType::subsonic;
    bool hasClient = true;
    std::optional<QString> currentEntry;
    QList<AudioInfo> queue;
    std::optional<int> position;
    // When false, insertIntoQueue still records its call but leaves `inserted` and `queue` as they
    // were.
    bool queueExists = true;
    bool timerRunning = false;
    QString timerClock = u"00:45"_s;
    // What the rating save answers, after `ratingDelay`.
    RatingSaveResult ratingAnswer { true, std::nullopt };
    std::chrono::milliseconds ratingDelay { 0 };
    // Answers of showPanel by view name; none otherwise.
    QMap<QString, QVariant> panelAnswers;
    qint64 now = 1'700'000'000'000;

    QStringList calls;
    QList<LocalSongInfo> savedInfos;
    QList<LibrarySong> updatedRows;
    QList<std::pair<int, AudioInfo>> inserted;
    QList<QVariantMap> panelProperties;
    // Two levels: the outer optional is empty until hidePanel has run, the inner one is empty when
    // the panel was closed without a result.
    std::optional<std::optional<QVariant>> hiddenWith;

    EventBus& eventBus() override { return bus; }
    std::optional<MusicServerType> currentServerType() const override { return serverType; }
    // The pointer is this object's own address under an unrelated type. It says no more than
    // "there is a client"; calling through it would be undefined behaviour.
    MusicServerClient* currentClient() const override
    {
        // Only ever compared with null by the sheet.
        return hasClient ? reinterpret_cast<MusicServerClient*>(const_cast<FakeSongActions*>(this)) : nullptr;
    }
    std::optional<QString> currentEntryId() const override { return currentEntry; }
    QList<AudioInfo> queueSongs() const override { return queue; }
    std::optional<int> queuePosition() const override { return position; }
    void removeFromQueue(int p) override
    {
        calls.append(u"removeFromQueue %1"_s.arg(p));
        // QList::removeAt needs an index inside the list, so a test must fill `queue` before it
        // lets an entry be removed.
        queue.removeAt(p);
        // Keeps the position on the same entry: with position 2, removing 0 gives 1, while
        // removing 2 or 3 leaves 2.
        if (position && p < *position)
            *position -= 1;
    }
    void insertIntoQueue(int p, AudioInfo entry) override
    {
        calls.append(u"insertIntoQueue %1 %2"_s.arg(p).arg(entry.id));
        if (!queueExists)
            return;
        // Keeps the index as it was asked for, while the queue clamps it: p = 5 on two entries is
        // recorded as 5 but lands at index 2.
        inserted.append({ p, entry });
        queue.insert(std::min<qsizetype>(p, queue.size()), entry);
    }
    QCoro::Task<void> saveLocalSongInfo(LocalSongInfo info) override
    {
        calls.append(u"saveLocalSongInfo "_s + info.id);
        savedInfos.append(info);
        co_return;
    }
    QCoro::Task<void> updateSongRow(LibrarySong song) override
    {
        calls.append(u"updateSongRow %1 %2"_s.arg(song.id).arg(song.playCount));
        updatedRows.append(song);
        co_return;
    }
    QCoro::Task<RatingSaveResult> saveRating(QString songId, int rating) override
    {
        calls.append(u"saveRating %1 %2"_s.arg(songId).arg(rating));
        // Without a delay the coroutine never suspends, so the answer is there when the call
        // returns. With one, `ratingAnswer` is read after the wait, so a test may still change it
        // meanwhile.
        if (ratingDelay.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(ratingDelay);
            co_await timer;
        }
        co_return ratingAnswer;
    }
    void toggleFavourite(bool makeFavourite, QStringList songIds) override
    {
        calls.append(u"toggleFavourite %1 %2"_s.arg(makeFavourite ? u"on"_s : u"off"_s, songIds.join(u',')));
    }
    void scrobble(QString songId, qint64 timeMs) override { calls.append(u"scrobble %1 %2"_s.arg(songId).arg(timeMs)); }
    bool sleepTimerRunning() const override { return timerRunning; }
    std::optional<QString> sleepTimerRemainingClock() const override
    {
        return timerRunning ? std::optional<QString>(timerClock) : std::nullopt;
    }
    void cancelSleepTimer() override
    {
        calls.append(u"cancelSleepTimer"_s);
        timerRunning = false;
    }
    QCoro::Task<std::optional<QVariant>> showPanel(QString view, QVariantMap properties, bool asDialog) override
    {
        calls.append(u"showPanel %1%2"_s.arg(view, asDialog ? u" dialog"_s : QString()));
        panelProperties.append(properties);
        // The lookup goes by contains, so an invalid QVariant stored for a view still counts as an
        // answer and differs from no answer.
        co_return panelAnswers.contains(view) ? std::optional<QVariant>(panelAnswers.value(view)) : std::nullopt;
    }
    QCoro::Task<void> hidePanel(std::optional<QVariant> result) override
    {
        calls.append(u"hidePanel"_s);
        hiddenWith = result;
        co_return;
    }
    void showSuccessToast(const QString& text) override { calls.append(u"toast "_s + text); }
    void closeNowPlayingPanel() override { calls.append(u"closeNowPlaying"_s); }
    void pushRoute(const QString& location) override { calls.append(u"push "_s + location); }
    void openArtistOfSong(const QString& songId) override { calls.append(u"openArtist "_s + songId); }
    qint64 nowMs() const override { return now; }
};

// A stored song of the library, without local data unless given.
inline LibrarySong sheetSong(const QString& id = u"s1"_s)
{
    LibrarySong song(u"subsonic"_s, u"srv"_s, u"default"_s);
    song.id = id;
    // Repeats the three constructor values before the id: "s1" becomes "subsonic_srv_default_s1".
    song.rowId = u"subsonic_srv_default_"_s + id;
    song.title = u"晴天 (Sunny Day)"_s;
    song.artists = { u"周杰伦"_s, u"Guest"_s };
    song.album = u"叶惠美"_s;
    song.albumId = u"al1"_s;
    song.year = 2003;
    return song;
}

inline AudioInfo queueEntry(const QString& rowId)
{
    AudioInfo entry;
    entry.id = rowId;
    return entry;
}
