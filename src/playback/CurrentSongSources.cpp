#include "playback/CurrentSongSources.h"

#include "playback/QueueController.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

bool hasTimedLyricLines(const QString& text)
{
    static const QRegularExpression timed(
        u"^\\s*\\[\\d{1,3}:\\d{1,2}(?:[.:]\\d{1,3})?\\]"_s, QRegularExpression::MultilineOption);
    return timed.match(text).hasMatch();
}

QCoro::Task<void> OwnLyricsOnly::load(QueueController& controller, LibrarySong, QString songId)
{
    std::optional<PlayQueue>& queue = controller.queue();
    if (!queue || !queue->currentIndex)
        co_return;
    const std::optional<int> index = queueCurrentSongIndex(*queue);
    if (!index || *index < 0 || *index >= queue->songs.size())
        co_return;
    AudioInfo& current = queue->songs[*index];
    if (current.id != songId)
        co_return;
    if (current.lyric && !current.lyric->isEmpty())
        current.parsedLyrics = std::pair<QString, QString> { *current.lyric, QString() };
    else
        current.parsedLyrics.reset();
}
