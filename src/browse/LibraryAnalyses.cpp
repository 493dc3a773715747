/*
 * Finds an artist's songs that look duplicated or misplaced and prepares what is shown about them.
 * Titles are reduced to a key to group copies, copies are ranked by the summed weights of their
 * reasons, and paths are turned into shell lines or compared by depth. Both groupings go through
 * one container that remembers first-seen order, so equal input gives equal output order. The
 * functions work on their arguments alone and share nothing but patterns built once.
 */
#include "browse/LibraryAnalyses.h"

#include "core/Texts.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Matches half-width and full-width brackets alike, even when a note opens with one kind and
// closes with the other.
const QRegularExpression& bracketNotes()
{
    // The lazy match stops at the first closing bracket, so "A (x) B (y)" keeps its B; a greedy
    // one would drop it with the notes.
    static const QRegularExpression pattern(u"[(（].*?[)）]"_s);
    return pattern;
}

const QRegularExpression& whiteSpace()
{
    static const QRegularExpression pattern(u"\\s"_s);
    return pattern;
}

// Depths or keys in the order first seen, each with its items in input order.
template<typename Key> struct InsertionOrdered
{
    // A QHash has no dependable order, so this list carries it. Each key stands here once and has
    // its entry in `items`.
    QList<Key> keys;
    QHash<Key, QList<LibrarySong>> items;
    void add(const Key& key, const LibrarySong& song)
    {
        auto it = items.find(key);
        // Only a key's first song adds to `keys`; listing the key again would make callers that
        // walk the list output its songs twice.
        if (it == items.end()) {
            keys.append(key);
            items.insert(key, { song });
        } else {
            it->append(song);
        }
    }
};

} // namespace

QList<DuplicateSongGroup> groupDuplicateSongs(const QList<LibrarySong>& songs)
{
    InsertionOrdered<QString> byKey;
    for (const LibrarySong& song : songs) {
        // "My Song (Live)" and "mysong" both end up as the key "mysong". The key is used for
        // comparing only and is never shown.
        QString key = song.title;
        key.remove(bracketNotes());
        key.remove(whiteSpace());
        byKey.add(key.toLower(), song);
    }
    QList<DuplicateSongGroup> groups;
    for (const QString& key : byKey.keys) {
        const QList<LibrarySong>& members = byKey.items.value(key);
        if (members.size() < 2)
            continue;
        // The shown title comes from the first member, with its case and inner spaces kept. The
        // trim takes the blank left before a removed note: "My Song (Live)" gives "My Song".
        QString title = members.first().title;
        title.remove(bracketNotes());
        groups.append({ title.trimmed(), members });
    }
    // Stable, so groups of equal size stay in the order their keys were first seen.
    std::stable_sort(groups.begin(), groups.end(),
        [](const DuplicateSongGroup& a, const DuplicateSongGroup& b) { return a.songs.size() > b.songs.size(); });
    return groups;
}

// Strong reasons count 2 and weak ones 1. A changed weight reorders the rated copies, since their
// scores are sums of these.
int rateReasonWeight(RateReason reason)
{
    switch (reason) {
    case RateReason::maxBitrate:
    case RateReason::loved:
    case RateReason::sameAlbumName:
        return 2;
    case RateReason::earliestReleaseDate:
    case RateReason::inPlaylist:
        return 1;
    }
    return 0;
}

QString duplicateReasonText(RateReason reason, int playlistCount)
{
    switch (reason) {
    case RateReason::maxBitrate:
        return QCoreApplication::translate("LibraryAnalyses", "Higher bitrate");
    case RateReason::earliestReleaseDate:
        return QCoreApplication::translate("LibraryAnalyses", "Earlier release date");
    case RateReason::loved:
        return QCoreApplication::translate("LibraryAnalyses", "Starred");
    case RateReason::inPlaylist:
        // %n takes the count and lets the translation choose its plural form; the other reasons
        // ignore `playlistCount`.
        return QCoreApplication::translate("LibraryAnalyses", "Added to %n playlists", nullptr, playlistCount);
    case RateReason::sameAlbumName:
        return QCoreApplication::translate("LibraryAnalyses", "Same as album name");
    }
    return {};
}

// A copy that has the highest bitrate, is starred and is in a playlist scores 2 + 2 + 1 = 5; one
// without reasons scores 0.
int duplicateCopyScore(const DuplicateCopyInfo& copy)
{
    int score = 0;
    for (RateReason reason : copy.reasons)
        score += rateReasonWeight(reason);
    return score;
}

QList<DuplicateCopyInfo> rateDuplicateCopies(const QList<LibrarySong>& songs, const QList<int>& playlistCounts)
{
    // A best mark counts only when no other copy ties with it.
    const LibrarySong* bestBitrate = nullptr;
    // Counts the copies that share the best value so far and restarts at 1 with each new best.
    // Bitrates 128, 320, 320 end at 2, so no copy gets the mark.
    int bitrateTies = 0;
    const LibrarySong* bestYear = nullptr;
    int yearTies = 0;
    for (const LibrarySong& song : songs) {
        if (!bestBitrate || song.bitRate > bestBitrate->bitRate) {
            bestBitrate = &song;
            bitrateTies = 1;
        } else if (song.bitRate == bestBitrate->bitRate) {
            ++bitrateTies;
        }
        // A missing or zero year is unknown and must not win as the earliest. This skip has to
        // come after the bitrate part, which applies to every song.
        if (!song.year || *song.year == 0)
            continue;
        if (!bestYear || *song.year < *bestYear->year) {
            bestYear = &song;
            yearTies = 1;
        } else if (*song.year == *bestYear->year) {
            ++yearTies;
        }
    }
    QList<DuplicateCopyInfo> rows;
    // By index, since the playlist counts are matched by position. `at` returns a reference into
    // the same list the first loop walked, so the address comparisons below identify the winning
    // copy.
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const LibrarySong& song = songs.at(i);
        DuplicateCopyInfo row;
        row.key = song.rowId;
        row.itemId = song.id;
        row.title = song.title;
        row.album = song.album;
        row.path = song.path;
        row.createTime = song.createTime;
        // A list of counts shorter than the songs reads as 0 playlists for the rest.
        row.playlistCount = playlistCounts.value(i, 0);
        if (&song == bestBitrate && bitrateTies == 1)
            row.reasons.append(RateReason::maxBitrate);
        if (song.starred)
            row.reasons.append(RateReason::loved);
        if (song.title == song.album)
            row.reasons.append(RateReason::sameAlbumName);
        if (&song == bestYear && yearTies == 1)
            row.reasons.append(RateReason::earliestReleaseDate);
        if (row.playlistCount > 0)
            row.reasons.append(RateReason::inPlaylist);
        rows.append(row);
    }
    // Stable, so copies with equal scores keep the order of `songs`.
    std::stable_sort(rows.begin(), rows.end(), [](const DuplicateCopyInfo& a, const DuplicateCopyInfo& b) {
        return duplicateCopyScore(a) > duplicateCopyScore(b);
    });
    return rows;
}

namespace {

// Characters a terminal or a shell acts on, or that make the line read
// differently from what it runs: controls (a pasted ESC[201~ ends bracketed
// paste), line separators and the bidirectional marks and overrides.
bool mustBeEscaped(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
        || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::optional<QString> deleteCommandText(const std::optional<QString>& path)
{
    if (!path || path->isEmpty() || !path->startsWith(u'/') || *path == u"/"_s)
        return std::nullopt;
    // No shell string can hold a NUL, so no line could name this file.
    if (path->contains(QChar(0)))
        return std::nullopt;
    // Whole code points rather than UTF-16 units, so a character outside the basic plane is tested
    // and written as one.
    const QList<uint> characters = path->toUcs4();
    if (std::none_of(characters.begin(), characters.end(), [](uint c) { return mustBeEscaped(c); })) {
        QString quoted = *path;
        // Nothing is special inside single quotes except the quote itself, so it closes the
        // string, adds an escaped quote and reopens: a'b becomes 'a'\''b'.
        quoted.replace(u"'"_s, u"'\\''"_s);
        return u"rm -f -- '"_s + quoted + u"'"_s;
    }
    // Bash's $'...' form: every such character as the \xNN escapes of its
    // UTF-8 bytes, so the line shows and pastes as plain text.
    QString quoted;
    for (const uint c : characters) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        if (mustBeEscaped(c)) {
            // U+202E becomes \xE2\x80\xAE. Bash reads at most two digits after \x, so padding to
            // two keeps a following letter or digit out of the escape. The cast to quint8 keeps
            // bytes above 0x7F from turning negative.
            for (const char byte : character.toUtf8())
                quoted += u"\\x"_s + QString::number(quint8(byte), 16).rightJustified(2, u'0').toUpper();
        } else if (c == u'\\' || c == u'\'') {
            quoted += u'\\' + character;
        } else {
            quoted += character;
        }
    }
    return u"rm -f -- $'"_s + quoted + u"'"_s;
}

// "a1.mp3" and "a12.mp3" share "a1" and ".mp3", so the second has "2" highlighted and the first an
// empty middle.
QList<CommandTextSpans> commandTextSpans(const QStringList& texts)
{
    // Bounds both scans, so that neither index leaves the shortest text; no texts give 0 and an
    // empty result.
    qsizetype shortest = texts.isEmpty() ? 0 : texts.first().size();
    for (const QString& text : texts)
        shortest = std::min(shortest, text.size());
    qsizetype sharedStart = 0;
    while (sharedStart < shortest) {
        const QChar c = texts.first().at(sharedStart);
        if (!std::all_of(texts.begin(), texts.end(), [&](const QString& t) { return t.at(sharedStart) == c; }))
            break;
        ++sharedStart;
    }
    qsizetype sharedEnd = 0;
    while (sharedEnd < shortest) {
        const QChar c = texts.first().at(texts.first().size() - 1 - sharedEnd);
        if (!std::all_of(
                texts.begin(), texts.end(), [&](const QString& t) { return t.at(t.size() - 1 - sharedEnd) == c; }))
            break;
        ++sharedEnd;
    }
    QList<CommandTextSpans> spans;
    for (const QString& text : texts) {
        const qsizetype endStart = text.size() - sharedEnd;
        // The shared end covers this whole text, as with a single text or identical ones; it goes
        // into `before` undivided.
        if (endStart <= 0) {
            spans.append({ text, {}, {} });
            continue;
        }
        // The two scans run independently and can overlap: "aa" and "aaa" share 2 at both ends.
        // Cutting the start at `endStart` splits "aaa" into "a", nothing and "aa", so no character
        // appears twice.
        const qsizetype start = std::min(sharedStart, endStart);
        spans.append({ text.left(start), text.mid(start, endStart - start), text.mid(endStart) });
    }
    return spans;
}

// Counts the parts between slashes, file name included: "/a/b.mp3" gives 3, for the empty part
// before the first slash, "a" and "b.mp3". Backslashes count as slashes, so both path styles
// compare alike.
int folderDepth(const QString& path)
{
    QString slashes = path;
    slashes.replace(u'\\', u'/');
    return int(slashes.split(u'/').size());
}

QList<LibrarySong> findUnorganizedSongs(const QList<LibrarySong>& songs)
{
    // Counts all songs, including those without a path, which are skipped below.
    if (songs.size() <= 9)
        return {};
    InsertionOrdered<int> byDepth;
    for (const LibrarySong& song : songs) {
        if (!song.path || song.path->trimmed().isEmpty())
            continue;
        byDepth.add(folderDepth(*song.path), song);
    }
    if (byDepth.keys.size() <= 1)
        return {};
    // Sizes are compared, not depths: with 7 songs at depth 4, 2 at 5 and 1 at 3, the last three
    // are returned. Depths that tie for the largest size are all left out, so 5 and 5 return
    // nothing.
    qsizetype most = 0;
    for (int depth : byDepth.keys)
        most = std::max(most, byDepth.items.value(depth).size());
    QList<LibrarySong> outliers;
    for (int depth : byDepth.keys) {
        if (byDepth.items.value(depth).size() != most)
            outliers.append(byDepth.items.value(depth));
    }
    return outliers;
}

std::optional<QString> stripHtmlTags(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // `Born <a href="x">here</a>.` becomes "Born .". The lazy middle ends at the nearest closing
    // tag with a one-character name, so text between two links stays.
    static const QRegularExpression elements(u"<\\b[^>]*>.*?</\\b[^>]>"_s);
    QString stripped = *text;
    stripped.remove(elements);
    return stripped;
}
