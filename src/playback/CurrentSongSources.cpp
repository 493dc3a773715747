#include "playback/CurrentSongSources.h"

#include "covers/CoverLookup.h"
#include "lyrics/LyricSources.h"
#include "model/Lrc.h"
#include "playback/QueueController.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The queue's current entry while it is still the song asked for, else null:
// a load that the user skipped past must not write into the next song.
AudioInfo* currentEntryOf(QueueController& controller, const QString& songId)
{
    std::optional<PlayQueue>& queue = controller.queue();
    if (!queue || !queue->currentIndex)
        return nullptr;
    const std::optional<int> index = queueCurrentSongIndex(*queue);
    if (!index || *index < 0 || *index >= queue->songs.size())
        return nullptr;
    AudioInfo& current = queue->songs[*index];
    return current.id == songId ? &current : nullptr;
}

// The loader of the lyric sources sees the entry only through this; it is
// asked again after each wait, so a skip in between is noticed.
class QueueLyricEntry : public CurrentLyricEntry
{
public:
    explicit QueueLyricEntry(QueueController& controller)
        : m_controller(controller)
    {
    }

    std::optional<QString> currentSongId() const override
    {
        const std::optional<PlayQueue>& queue = m_controller.queue();
        if (!queue)
            return std::nullopt;
        const std::optional<AudioInfo> current = queueCurrentSong(*queue);
        return current ? std::optional<QString>(current->id) : std::nullopt;
    }
    std::optional<QString> currentLyric() const override
    {
        const std::optional<PlayQueue>& queue = m_controller.queue();
        if (!queue)
            return std::nullopt;
        const std::optional<AudioInfo> current = queueCurrentSong(*queue);
        return current ? current->lyric : std::nullopt;
    }
    void setCurrentLyric(const QString& lyric) override
    {
        if (AudioInfo* current = entry())
            current->lyric = lyric;
    }
    void setCurrentSplitLyric(std::optional<SplitLyric> split) override
    {
        AudioInfo* current = entry();
        if (!current)
            return;
        if (split)
            current->parsedLyrics = std::pair<QString, QString> { split->main, split->translation };
        else
            current->parsedLyrics.reset();
    }

private:
    AudioInfo* entry()
    {
        const std::optional<QString> id = currentSongId();
        return id ? currentEntryOf(m_controller, *id) : nullptr;
    }

    QueueController& m_controller;
};

} // namespace

bool hasTimedLyricLines(const QString& text)
{
    static const QRegularExpression timed(
        u"^\\s*\\[\\d{1,3}:\\d{1,2}(?:[.:]\\d{1,3})?\\]"_s, QRegularExpression::MultilineOption);
    return timed.match(text).hasMatch();
}

QCoro::Task<void> OwnLyricsOnly::load(QueueController& controller, LibrarySong, QString songId)
{
    AudioInfo* current = currentEntryOf(controller, songId);
    if (!current)
        co_return;
    if (current->lyric && !current->lyric->isEmpty())
        current->parsedLyrics = std::pair<QString, QString> { *current->lyric, QString() };
    else
        current->parsedLyrics.reset();
}

QCoro::Task<EntryCoverResult> ServerCoverLookup::fetchCover(EntryCoverRequest request)
{
    CoverRequest asked;
    asked.id = request.albumId;
    if (!request.coverArtId.isEmpty())
        asked.coverArtId = request.coverArtId;
    asked.album = request.album;
    asked.artist = request.artist;
    asked.type = CoverType::album;
    // A song of another server than the current one is asked of its own;
    // without it the lookup would ask the current server for a foreign id.
    const CoverServices covers = m_covers;
    if (MusicService* music = covers.music())
        asked.client = music->clientForServerId(request.serverId);
    if (!asked.client)
        co_return EntryCoverResult {};
    const CoverResult found = co_await ::fetchCover(covers, std::move(asked));
    EntryCoverResult result;
    if (found.url && !found.url->isEmpty())
        result.remoteUrl = QUrl(*found.url);
    result.file = found.file;
    co_return result;
}

QCoro::Task<void> SourcedLyrics::load(QueueController& controller, LibrarySong row, QString songId)
{
    QueueLyricEntry entry(controller);
    ServerLyricsLoader loader(entry, m_services);
    co_await loader.load(std::move(row), std::move(songId));
}
