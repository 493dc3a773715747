#pragma once

#include "core/Subscription.h"
#include "library/LibraryRows.h"
#include "playback/AudioInfo.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class Connectivity;
class CurrentLibrary;
class CurrentServer;
class EventBus;
class LibraryRepository;
class MusicServerClient;
class PlaybackControl;
struct SongUpdatedEvent;

// One suggestion as the suggestion lists show it.
struct SuggestedSongRow
{
    QString rowId;
    QString id;
    QString title;
    // The artists joined by "/".
    QString artist;
    // "artists - album", or whichever of the two is there.
    QString subtitle;
    QString albumId;
    QString coverArtId;
    QString album;
    // The album artists, else the artists, joined by "/".
    QString coverArtist;
    // The year for the album link; 0 when unknown.
    int year = 0;
    // The song stands in the current play queue.
    bool queued = false;
};

// The suggestions for the song now playing: up to 20 songs the server finds
// similar to it, and up to 30 songs of its first artist, best rated first.
// Made once by the application frame; it follows the current song once the
// player side is attached.
class SimilarSongsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int hotSongCount READ hotSongCount NOTIFY changed)
    Q_PROPERTY(int similarSongCount READ similarSongCount NOTIFY changed)
    // Audio Station has no similar songs: the section is left out there.
    Q_PROPERTY(bool showSimilarSection READ showSimilarSection NOTIFY changed)
    // The first 3 similar songs and the first 10 hot songs, as the now-playing
    // views list them, and every similar song for the TV list.
    Q_PROPERTY(ListModelBase* similarRows READ similarRows CONSTANT)
    Q_PROPERTY(ListModelBase* hotRows READ hotRows CONSTANT)
    Q_PROPERTY(ListModelBase* allSimilarRows READ allSimilarRows CONSTANT)
    // The row id of the first similar song; empty without one.
    Q_PROPERTY(QString firstSimilarRowId READ firstSimilarRowId NOTIFY changed)
public:
    static constexpr int similarCount = 20;
    static constexpr int hotCount = 30;
    static constexpr int shownSimilar = 3;
    static constexpr int shownHot = 10;

    // The suggestions are asked of the current server and its library for the
    // entry the playback state holds, and queued through the playback.
    SimilarSongsViewModel(EventBus& bus, CurrentServer& server, CurrentLibrary& library, Connectivity& connectivity,
        PlaybackControl& playback, QObject* parent = nullptr);
    ~SimilarSongsViewModel() override;

    // The player side now exists: a song playing already is refreshed at once.
    void attach();
    // The current entry changed: another song than the stored one is stored
    // and refreshed.
    void currentSongChanged();
    // The queue changed: the rows' queued marks are read again.
    void queueChanged();

    bool loading() const { return m_loading; }
    int hotSongCount() const { return static_cast<int>(m_hotSongs.size()); }
    int similarSongCount() const { return static_cast<int>(m_similarSongs.size()); }
    bool showSimilarSection() const;
    const std::optional<AudioInfo>& song() const { return m_song; }
    const QList<std::shared_ptr<LibrarySong>>& hotSongs() const { return m_hotSongs; }
    const QList<std::shared_ptr<LibrarySong>>& similarSongs() const { return m_similarSongs; }
    void setLists(QList<std::shared_ptr<LibrarySong>> hotSongs, QList<std::shared_ptr<LibrarySong>> similarSongs);
    ListModelBase* similarRows() const { return m_similarRows; }
    ListModelBase* hotRows() const { return m_hotRows; }
    ListModelBase* allSimilarRows() const { return m_allSimilarRows; }
    QString firstSimilarRowId() const
    {
        return m_similarSongs.isEmpty() || !m_similarSongs.first() ? QString() : m_similarSongs.first()->rowId;
    }

    // Fills both lists for the stored song. A later refresh supersedes an
    // earlier one: the earlier one's answers are dropped when they come.
    QCoro::Task<void> refreshSimilarSongs();
    // Plays the suggestion at once, queueing it after the current song first
    // when the queue does not hold it.
    QCoro::Task<void> playSuggestedSong(LibrarySong song);
    // Queues the suggestion to play after the current song.
    QCoro::Task<void> insertAfterCurrentSong(LibrarySong song);
    static bool matchesSongId(const AudioInfo& entry, const LibrarySong& song);

    // The list rows' actions: `similar` picks the similar songs, else the hot
    // songs; the index counts in that list.
    Q_INVOKABLE void playSuggestion(bool similar, int index);
    Q_INVOKABLE void queueSuggestion(bool similar, int index);

    // A changed song takes the place of its first entry in each list.
    void apply(const SongUpdatedEvent& event);

Q_SIGNALS:
    void changed();

private:
    std::optional<LibrarySong> suggestionAt(bool similar, int index) const;
    std::optional<QString> playingRowId() const;
    void setLoading(bool loading);
    void readRows();

    CurrentServer& m_server;
    CurrentLibrary& m_library;
    Connectivity& m_connectivity;
    PlaybackControl& m_playback;
    std::optional<AudioInfo> m_song;
    bool m_loading = false;
    quint64 m_refreshes = 0;
    QList<std::shared_ptr<LibrarySong>> m_hotSongs;
    QList<std::shared_ptr<LibrarySong>> m_similarSongs;
    RowListModel<SuggestedSongRow>* m_similarRows;
    RowListModel<SuggestedSongRow>* m_hotRows;
    RowListModel<SuggestedSongRow>* m_allSimilarRows;
    Subscription m_songs;
};
