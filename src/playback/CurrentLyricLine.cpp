/*
 * Follows the playback position to find the lyric line to show, and builds the media item that
 * carries this line to the media controls. On a position event the tracker collects the current
 * song, the settings and the next song's texts and gives them to LyricLineRule, which decides
 * whether there is something new. The free functions convert queue entries and settings into the
 * small values that this rule reads.
 */
#include "playback/CurrentLyricLine.h"

#include "playback/AudioInfo.h"
#include "playback/MediaSessionHandler.h"
#include "preferences/AppSettings.h"

using namespace Qt::StringLiterals;

LyricTrackerSongs& LyricTrackerSongs::none()
{
    class NoSongs final : public LyricTrackerSongs
    {
    public:
        std::optional<LyricLineSong> currentSong() const override { return std::nullopt; }
        std::optional<NextSongTexts> nextSong() const override { return std::nullopt; }
    };
    // One shared instance that lives until the program ends, so a context may keep the reference
    // as its default.
    static NoSongs songs;
    return songs;
}

LyricLineSettings lyricLineSettingsOf(const AppSettings* settings)
{
    LyricLineSettings read;
    if (settings) {
        read.ignoreShortLyrics = settings->lyricsSettings.ignoreShortLyrics;
        read.preferTranslationLyricBar = settings->gestureSettings.preferTranslationLyricBar;
        read.lyricEndingTips = settings->customContentSettings.lyricEndingTips;
        read.ignoreEmptyLine = settings->themeSettings.ignoreEmptyLine;
    }
    return read;
}

CurrentLyricLineTracker::CurrentLyricLineTracker(LyricTrackerContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{
}

void CurrentLyricLineTracker::trackLyricLine(const PositionInfo& position)
{
    const std::optional<LyricLineSong> song = m_context.songs.currentSong();
    // Settings are read afresh at each position, so a changed setting takes effect without
    // rebuilding the tracker.
    const LyricLineSettings settings = lyricLineSettingsOf(m_context.settings);
    const std::optional<NextSongTexts> next = m_context.songs.nextSong();
    std::optional<LyricLineRule::Publication> published
        = m_rule.onPosition(song, position.position.count(), settings, next);
    // No publication means that the line stands as it is; m_line is kept and no signal goes out.
    if (!published)
        return;
    // Stored before the signal, so a slot that calls line() already sees the new one.
    m_line = std::move(published->line);
    Q_EMIT lyricLineChanged();
}

LyricLineSong lyricLineSongOf(const AudioInfo& entry)
{
    return LyricLineSong { entry.id, entry.mainLyric(), entry.extraLyric(), entry.lyricOffset };
}

NextSongTexts nextSongTextsOf(const AudioInfo& entry)
{
    // A queue entry stores a missing tag as an empty text; the ending names it "无" then.
    const auto present
        = [](const QString& text) { return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text); };
    return NextSongTexts { present(entry.title), present(entry.artist), present(entry.album) };
}

MediaItem lyricMediaItem(
    const MediaItem& item, const AudioInfo& song, const std::optional<LyricLine>& line, LyricMediaSettings settings)
{
    MediaItem shown = item;
    // Title and artist joined by " - " when both are there, else whichever is.
    const bool both = !song.title.trimmed().isEmpty() && !song.artist.trimmed().isEmpty();
    const QString songText = both ? song.title + u" - "_s + song.artist : song.title + song.artist;
    // Without a line the title, artist and extras below fall back to the song's own texts.
    const std::optional<QString> current = line ? line->current : std::nullopt;
    if (settings.enableLockLyric) {
        shown.title = current.value_or(song.title);
        shown.artist = current ? songText : song.artist;
    } else {
        shown.title = song.title;
        shown.artist = song.artist;
    }
    // An invalid QVariant keeps the key present when the status-bar lyric is off. With it on but
    // no line, the value is the joined text, such as "Title - Artist".
    shown.extras.insert(
        u"current_lyrics"_s, settings.enableSystemStatusBarLyric ? QVariant(current.value_or(songText)) : QVariant());
    return shown;
}
