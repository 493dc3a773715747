#include "library/LibraryRows.h"

#include "library/db/SqlRowBuffer.h"
#include "model/EntityReaders.h"
#include "model/SortKeys.h"
#include "servers/ServerKinds.h"

#include <QJsonValue>

#include <ctime>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QVariant optionalValue(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

template<typename T> QVariant optionalValue(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// A text column that may not be NULL (SQLite keeps it NOT NULL, but a read must
// not trust the file).
QVariant requiredTextValue(const QString& text)
{
    return text.isNull() ? QVariant(u""_s) : QVariant(text);
}

bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isReal(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Reads the columns of one row with the type rules of the library tables.
class RowReader
{
public:
    RowReader(const SqlRow& row, QStringView table)
        : m_row(row)
        , m_table(table)
    {
    }

    bool has(QStringView column) const { return m_row.has(column); }

    QString text(QStringView column) const
    {
        const QVariant v = m_row.value(column);
        if (v.isNull() || v.typeId() != QMetaType::QString)
            fail(column, u"is not a text");
        return v.toString();
    }

    std::optional<QString> optionalText(QStringView column) const
    {
        const QVariant v = m_row.value(column);
        if (v.isNull())
            return std::nullopt;
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        if (isIntegral(v) || isReal(v))
            return v.toString();
        fail(column, u"is not a text");
    }

    qint64 integer(QStringView column) const
    {
        const std::optional<qint64> value = optionalInteger(column);
        if (!value)
            fail(column, u"is not an integer");
        return *value;
    }

    std::optional<qint64> optionalInteger(QStringView column) const
    {
        const QVariant v = m_row.value(column);
        if (v.isNull())
            return std::nullopt;
        if (isIntegral(v))
            return v.toLongLong();
        if (isReal(v)) {
            const double d = v.toDouble();
            if (d == double(qint64(d)))
                return qint64(d);
        }
        fail(column, u"is not an integer");
    }

    std::optional<int> optionalInt(QStringView column) const
    {
        const std::optional<qint64> value = optionalInteger(column);
        return value ? std::optional<int>(int(*value)) : std::nullopt;
    }

    int integerOr(QStringView column, int fallback) const { return optionalInt(column).value_or(fallback); }

    std::optional<double> optionalReal(QStringView column) const
    {
        const QVariant v = m_row.value(column);
        if (v.isNull())
            return std::nullopt;
        if (isReal(v) || isIntegral(v))
            return v.toDouble();
        fail(column, u"is not a number");
    }

    double realOr(QStringView column, double fallback) const { return optionalReal(column).value_or(fallback); }

    std::optional<QDateTime> date(QStringView column) const { return parseStoredDate(m_row.value(column)); }

    QDateTime dateOrNow(QStringView column) const
    {
        const std::optional<QDateTime> value = date(column);
        return value ? *value : QDateTime::currentDateTime();
    }

    QStringList multiValue(QStringView column) const { return parseMultiValue(m_row.value(column)); }

private:
    [[noreturn]] void fail(QStringView column, QStringView problem) const
    {
        throw EntityReadError(m_table.toString() + u" row: \""_s + column.toString() + u"\" "_s + problem.toString());
    }

    const SqlRow& m_row;
    QStringView m_table;
};

void putDigits(char16_t*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// The text QDateTime::toString(Qt::ISODateWithMs) gives for a UTC value, without
// its general formatting machinery: a sync writes several dates per song.
QString isoUtcText(const QDateTime& utc)
{
    int year = 0;
    int month = 0;
    int day = 0;
    utc.date().getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return utc.toString(Qt::ISODateWithMs);
    const QTime time = utc.time();
    char16_t text[24];
    char16_t* out = text;
    putDigits(out, year, 4);
    *out++ = u'-';
    putDigits(out, month, 2);
    *out++ = u'-';
    putDigits(out, day, 2);
    *out++ = u'T';
    putDigits(out, time.hour(), 2);
    *out++ = u':';
    putDigits(out, time.minute(), 2);
    *out++ = u':';
    putDigits(out, time.second(), 2);
    *out++ = u'.';
    putDigits(out, time.msec(), 3);
    *out++ = u'Z';
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(std::size(text)));
}

constexpr qint64 unixEpochJulianDay = 2440588;
constexpr qint64 secondsPerDay = 86'400;
constexpr qint64 msecsPerDay = secondsPerDay * 1000;
// Local times between these wall times (1971 to 2037) take the short way below;
// the C library's time_t covers them everywhere.
constexpr qint64 shortWayFirst = 365 * msecsPerDay;
constexpr qint64 shortWayLast = 24'837 * msecsPerDay;

// Seconds east of UTC in effect at the instant, by the C library's zone.
std::optional<qint64> zoneOffsetAt(qint64 seconds)
{
    const time_t instant = time_t(seconds);
    tm local {};
    if (!localtime_r(&instant, &local))
        return std::nullopt;
    return qint64(local.tm_gmtoff);
}

// The instant of a local time, in milliseconds since the epoch, as
// QDateTime::toUTC finds it. Qt goes back from a local time with mktime, which
// reads the zone again (a stat of /etc/localtime with TZ unset) for every
// value; localtime_r only reads the zone tzset left. So the wall time's offset
// is found with localtime_r, starting from the last one found, and used only
// when it is the same two days either side: no change of offset is near that
// could skip the wall time or give it twice. Anything else goes to Qt.
std::optional<qint64> localToEpochMSecs(const QDateTime& local)
{
    thread_local qint64 offset = 0;
    thread_local qint64 zoneReadAt = std::numeric_limits<qint64>::min();
    const qint64 wall
        = (local.date().toJulianDay() - unixEpochJulianDay) * msecsPerDay + local.time().msecsSinceStartOfDay();
    if (wall < shortWayFirst || wall > shortWayLast)
        return std::nullopt;
    // A change of the system zone shows within a second, as it would through Qt.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != zoneReadAt) {
        tzset();
        zoneReadAt = now;
    }
    const qint64 wallSeconds = wall / 1000;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const qint64 instant = wallSeconds - offset;
        const std::optional<qint64> found = zoneOffsetAt(instant);
        if (!found)
            return std::nullopt;
        if (*found != offset) {
            offset = *found;
            continue;
        }
        if (zoneOffsetAt(instant - 2 * secondsPerDay) != offset || zoneOffsetAt(instant + 2 * secondsPerDay) != offset)
            return std::nullopt;
        return wall - offset * 1000;
    }
    return std::nullopt;
}

// The stored text of a valid date: its instant in UTC.
QString storedDateText(const QDateTime& date)
{
    if (date.timeSpec() == Qt::UTC)
        return isoUtcText(date);
    if (date.timeSpec() == Qt::LocalTime) {
        if (const std::optional<qint64> instant = localToEpochMSecs(date))
            return isoUtcText(QDateTime::fromMSecsSinceEpoch(*instant, Qt::UTC));
    }
    return isoUtcText(date.toUTC());
}

// Fills a row of a known width in place; appending QVariants one by one costs
// more than the values themselves.
class RowValues
{
public:
    explicit RowValues(qsizetype width)
        : m_row(width)
        , m_next(m_row.data())
        , m_end(m_next + width)
    {
    }

    template<typename T> RowValues& operator<<(T&& value)
    {
        Q_ASSERT(m_next != m_end);
        *m_next++ = QVariant(std::forward<T>(value));
        return *this;
    }

    SqlArgs take()
    {
        Q_ASSERT(m_next == m_end);
        return std::move(m_row);
    }

private:
    SqlArgs m_row;
    QVariant* m_next;
    QVariant* m_end;
};

QString rowIdOr(const QString& rowId, const ServerEntity& entity, const QString& itemId)
{
    return rowId.isEmpty() ? libraryRowId(entity.serverType, entity.serverId, entity.sectionId, itemId) : rowId;
}

QVariant requiredDate(const QDateTime& date)
{
    // NOT NULL columns: an unknown date is the empty text, which reads back as "now".
    return date.isValid() ? storedDate(date) : QVariant(u""_s);
}

} // namespace

QString libraryRowId(
    const QString& serverType, const QString& serverId, const QString& sectionId, const QString& itemId)
{
    // One allocation: a sync builds this for every row it writes.
    QString id;
    id.reserve(serverType.size() + serverId.size() + sectionId.size() + itemId.size() + 3);
    id.append(serverType).append(u'_').append(serverId).append(u'_').append(sectionId).append(u'_').append(itemId);
    return id;
}

QString multiValueText(const QStringList& values)
{
    QString text;
    qsizetype length = 2;
    for (const QString& value : values)
        length += value.size() + 1;
    text.reserve(length);
    text.append(u'/');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text.append(u'/');
        text.append(values[i]);
    }
    text.append(u'/');
    return text;
}

QVariant optionalMultiValue(const QStringList& values)
{
    return values.isEmpty() ? QVariant() : QVariant(multiValueText(values));
}

QStringList parseMultiValue(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    if (text.size() >= 2)
        return text.mid(1, text.size() - 2).split(u'/');
    return text.split(u'/');
}

QVariant storedDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return QVariant();
    // Every date is stored in UTC: the list orders compare these texts, and a
    // local time without its offset would sort among UTC texts by its wall clock.
    return storedDateText(*date);
}

std::optional<QDateTime> parseStoredDate(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toLocalTime();
}

std::optional<QDateTime> parseStoredDate(const QVariant& stored)
{
    if (stored.isNull() || stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return parseStoredDate(std::optional<QString>(stored.toString()));
}

double maxRating(MusicServerType type)
{
    return serverKind(type).maxRating;
}

const QStringList& songColumns()
{
    static const QStringList columns {
        u"_id"_s,
        u"server_type"_s,
        u"server_id"_s,
        u"section_id"_s,
        u"item_id"_s,
        u"title"_s,
        u"album"_s,
        u"artist"_s,
        u"album_artist"_s,
        u"disc_number"_s,
        u"disc_subtitle"_s,
        u"track"_s,
        u"year"_s,
        u"cover_art_id"_s,
        u"size"_s,
        u"content_type"_s,
        u"suffix"_s,
        u"starred"_s,
        u"duration"_s,
        u"bit_rate"_s,
        u"path"_s,
        u"play_count"_s,
        u"create_time"_s,
        u"album_id"_s,
        u"artist_id"_s,
        u"album_artist_id"_s,
        u"type"_s,
        u"last_play_time"_s,
        u"lyric"_s,
        u"rating"_s,
        u"title_alpha"_s,
        u"artist_alpha"_s,
        u"album_alpha"_s,
        u"sync_id"_s,
        u"album_peak"_s,
        u"track_peak"_s,
        u"album_gain"_s,
        u"track_gain"_s,
        u"folder_id"_s,
        u"media_source_id"_s,
    };
    return columns;
}

namespace {

// The values of a song row in column order, written into either form of a row
// by one mapping, so that a batch row and a QVariant row cannot drift apart.
template<class Row> void putSongRow(const LibrarySong& song, Row& row)
{
    row.text(rowIdOr(song.rowId, song, song.id));
    row.requiredText(song.serverType);
    row.requiredText(song.serverId);
    row.requiredText(song.sectionId);
    row.requiredText(song.id);
    row.requiredText(song.title);
    row.requiredText(song.album);
    row.text(multiValueText(song.artists));
    row.optionalMultiValue(song.albumArtists);
    row.optional(song.discNumber);
    row.optional(song.discSubtitle);
    row.optional(song.track);
    row.optional(song.year);
    row.optional(song.coverArtId);
    row.number(song.size);
    row.optional(song.contentType);
    row.optional(song.suffix);
    row.date(song.starred);
    row.number(song.duration);
    row.number(song.bitRate);
    row.optional(song.path);
    row.number(song.playCount);
    row.date(song.createTime);
    row.requiredText(song.albumId);
    row.text(multiValueText(song.artistIds));
    row.optionalMultiValue(song.albumArtistIds);
    row.requiredText(song.type);
    row.date(song.lastPlayTime);
    row.optional(song.lyric);
    row.number(song.rating);
    row.text(song.titleAlpha);
    row.text(song.artistAlpha);
    row.text(song.albumAlpha);
    row.optional(song.syncId);
    row.number(song.albumPeak);
    row.number(song.trackPeak);
    row.number(song.albumGain);
    row.number(song.trackGain);
    row.optional(song.folderId);
    row.optional(song.mediaSourceId);
}

template<class Row> void putFolderRow(const LibraryFolder& folder, Row& row)
{
    row.optional(folder.id);
    row.requiredText(folder.serverId);
    row.requiredText(folder.serverType);
    row.requiredText(folder.sectionId);
    row.requiredText(folder.folderName);
    row.optional(folder.folderNameAlpha);
    row.requiredText(folder.folderPath);
    row.optional(folder.parentId);
}

// A row of QVariants, as the table helpers and the JSON form take it.
class VariantRow : public RowValues
{
public:
    using RowValues::RowValues;

    void text(const QString& value) { *this << value; }
    void requiredText(const QString& value) { *this << requiredTextValue(value); }
    template<typename T> void optional(const std::optional<T>& value) { *this << optionalValue(value); }
    void optionalMultiValue(const QStringList& values) { *this << ::optionalMultiValue(values); }
    template<typename T> void number(T value) { *this << value; }
    void date(const std::optional<QDateTime>& value) { *this << storedDate(value); }
};

// A row written straight into a batch's compact buffer, by the rules of
// SqlRowBuffer::append for the values VariantRow makes.
class BufferRow
{
public:
    explicit BufferRow(SqlRowBuffer& buffer)
        : m_buffer(buffer)
    {
    }

    void text(const QString& value) { m_buffer.addText(value); }
    void requiredText(const QString& value) { m_buffer.addText(value); }
    void optional(const std::optional<QString>& value)
    {
        if (value)
            m_buffer.addText(*value);
        else
            m_buffer.addNull();
    }
    void optional(const std::optional<int>& value)
    {
        if (value)
            m_buffer.addInteger(*value);
        else
            m_buffer.addNull();
    }
    void optionalMultiValue(const QStringList& values)
    {
        if (values.isEmpty())
            m_buffer.addNull();
        else
            m_buffer.addText(multiValueText(values));
    }
    void number(qint64 value) { m_buffer.addInteger(value); }
    void number(int value) { m_buffer.addInteger(value); }
    void number(double value) { m_buffer.addReal(value); }
    void date(const std::optional<QDateTime>& value)
    {
        if (value && value->isValid())
            m_buffer.addText(storedDateText(*value));
        else
            m_buffer.addNull();
    }

private:
    SqlRowBuffer& m_buffer;
};

} // namespace

SqlArgs songToRow(const LibrarySong& song)
{
    VariantRow row(songColumns().size());
    putSongRow(song, row);
    return row.take();
}

void writeSongRow(const LibrarySong& song, SqlRowBuffer& buffer)
{
    BufferRow row(buffer);
    putSongRow(song, row);
}

LibrarySong songFromRow(const SqlRow& row)
{
    const RowReader r(row, u"song");
    LibrarySong song(r.text(u"server_type"), r.text(u"server_id"), r.text(u"section_id"));
    song.rowId = r.text(u"_id");
    song.id = r.text(u"item_id");
    song.title = r.text(u"title");
    song.album = r.text(u"album");
    song.artists = r.multiValue(u"artist");
    song.albumArtists = r.multiValue(u"album_artist");
    song.discNumber = r.optionalInt(u"disc_number");
    song.discSubtitle = r.optionalText(u"disc_subtitle");
    song.track = r.optionalInt(u"track");
    song.year = r.optionalInt(u"year");
    song.coverArtId = r.optionalText(u"cover_art_id");
    song.size = r.integer(u"size");
    song.contentType = r.optionalText(u"content_type");
    song.suffix = r.optionalText(u"suffix");
    song.starred = r.date(u"starred");
    song.duration = int(r.integer(u"duration"));
    song.bitRate = int(r.integer(u"bit_rate"));
    song.path = r.optionalText(u"path");
    song.playCount = int(r.integer(u"play_count"));
    song.createTime = r.date(u"create_time");
    song.albumId = r.text(u"album_id");
    song.artistIds = r.multiValue(u"artist_id");
    song.albumArtistIds = r.multiValue(u"album_artist_id");
    song.type = r.text(u"type");
    song.lastPlayTime = r.date(u"last_play_time");
    song.lyric = r.optionalText(u"lyric");
    song.rating = r.integerOr(u"rating", 0);
    song.syncId = r.optionalText(u"sync_id");
    song.albumPeak = r.realOr(u"album_peak", 0.0);
    song.trackPeak = r.realOr(u"track_peak", 0.0);
    song.albumGain = r.realOr(u"album_gain", 0.0);
    song.trackGain = r.realOr(u"track_gain", 0.0);
    song.folderId = r.optionalText(u"folder_id");
    song.mediaSourceId = r.optionalText(u"media_source_id");
    if (r.has(u"remove_id"))
        song.removeId = r.optionalText(u"remove_id");

    LocalSongInfo local;
    local.id = song.rowId;
    local.cachedFilePath = r.optionalText(u"cached_file_path");
    local.recommendDate = r.optionalText(u"recommend_date");
    local.lastQueueOrder = r.optionalInt(u"last_queue_order");
    local.lyricOffset = r.optionalInt(u"lyric_offset");
    local.savedLyrics = r.optionalText(u"saved_lyrics");
    local.lastPlayProgress = r.optionalInteger(u"last_play_progress");
    song.localSongInfo = std::move(local);
    computeSongSortKeys(song);
    return song;
}

QJsonObject librarySongToJson(const LibrarySong& song)
{
    QJsonObject json;
    const QStringList& columns = songColumns();
    const SqlArgs values = songToRow(song);
    for (qsizetype i = 0; i < columns.size(); ++i)
        json.insert(columns[i], QJsonValue::fromVariant(values[i]));
    const auto local = [&](const std::optional<QString>& value) {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    };
    const LocalSongInfo info = song.localSongInfo.value_or(LocalSongInfo {});
    json.insert(u"cached_file_path"_s, local(info.cachedFilePath));
    json.insert(u"recommend_date"_s, local(info.recommendDate));
    return json;
}

LibrarySong librarySongFromSong(const Song& song, std::optional<QString> syncId)
{
    LibrarySong result;
    static_cast<Song&>(result) = song;
    result.rowId = libraryRowId(song.serverType, song.serverId, song.sectionId, song.id);
    result.syncId = std::move(syncId);
    return result;
}

LibrarySong librarySongFromSong(Song&& song, std::optional<QString> syncId)
{
    LibrarySong result;
    result.rowId = libraryRowId(song.serverType, song.serverId, song.sectionId, song.id);
    static_cast<Song&>(result) = std::move(song);
    result.syncId = std::move(syncId);
    return result;
}

LibrarySong& computeSongSortKeys(LibrarySong& song)
{
    song.titleAlpha = titleSortKey(song.title);
    song.artistAlpha = nameSortKey(song.artists.join(u'/'));
    song.albumAlpha = nameSortKey(song.album);
    return song;
}

const QStringList& localSongColumns()
{
    static const QStringList columns { u"_id"_s, u"cached_file_path"_s, u"recommend_date"_s, u"last_queue_order"_s,
        u"lyric_offset"_s, u"saved_lyrics"_s, u"last_play_progress"_s };
    return columns;
}

SqlArgs localSongInfoToRow(const LocalSongInfo& info)
{
    return { info.id, optionalValue(info.cachedFilePath), optionalValue(info.recommendDate),
        optionalValue(info.lastQueueOrder), optionalValue(info.lyricOffset), optionalValue(info.savedLyrics),
        optionalValue(info.lastPlayProgress) };
}

LocalSongInfo localSongInfoFromRow(const SqlRow& row)
{
    const RowReader r(row, u"local_song");
    LocalSongInfo info;
    info.id = r.text(u"_id");
    info.cachedFilePath = r.optionalText(u"cached_file_path");
    info.recommendDate = r.optionalText(u"recommend_date");
    info.lastQueueOrder = r.optionalInt(u"last_queue_order");
    info.lyricOffset = r.optionalInt(u"lyric_offset");
    info.savedLyrics = r.optionalText(u"saved_lyrics");
    info.lastPlayProgress = r.optionalInteger(u"last_play_progress");
    return info;
}

QString localSongColumns(const QString& alias)
{
    static const QStringList joined { u"cached_file_path"_s, u"recommend_date"_s, u"last_queue_order"_s,
        u"lyric_offset"_s, u"saved_lyrics"_s };
    QStringList items;
    items.reserve(joined.size());
    for (const QString& column : joined)
        items.append(alias + u'.' + column);
    return items.join(u',');
}

const QStringList& albumColumns()
{
    static const QStringList columns {
        u"_id"_s,
        u"server_type"_s,
        u"server_id"_s,
        u"section_id"_s,
        u"item_id"_s,
        u"title"_s,
        u"artist"_s,
        u"year"_s,
        u"cover_art_id"_s,
        u"duration"_s,
        u"create_time"_s,
        u"artist_id"_s,
        u"song_count"_s,
        u"cached_cover_art_path"_s,
        u"cached_cover_art_md5"_s,
        u"title_alpha"_s,
        u"artist_alpha"_s,
        u"sync_id"_s,
        u"album_artist"_s,
        u"album_artist_id"_s,
        u"rating"_s,
        u"starred"_s,
    };
    return columns;
}

SqlArgs libraryAlbumToRow(const LibraryAlbum& album)
{
    // cover_art_id is NOT NULL: an album without a cover id is stored with the
    // empty text, which reads back as no cover id.
    return { rowIdOr(album.rowId, album, album.id), requiredTextValue(album.serverType),
        requiredTextValue(album.serverId), requiredTextValue(album.sectionId), requiredTextValue(album.id),
        requiredTextValue(album.title), multiValueText(album.artists), album.year,
        requiredTextValue(album.coverArtId.value_or(QString())), album.duration, requiredDate(album.createdTime),
        multiValueText(album.artistIds), album.songCount, optionalValue(album.cachedCoverArtPath),
        optionalValue(album.cachedCoverArtMd5), album.titleAlpha, album.artistAlpha, optionalValue(album.syncId),
        optionalMultiValue(album.albumArtists), optionalMultiValue(album.albumArtistIds), album.rating,
        storedDate(album.starred) };
}

LibraryAlbum libraryAlbumFromRow(const SqlRow& row)
{
    const RowReader r(row, u"album");
    LibraryAlbum album(r.text(u"server_type"), r.text(u"server_id"), r.text(u"section_id"));
    album.rowId = r.text(u"_id");
    album.id = r.text(u"item_id");
    album.title = r.text(u"title");
    album.artists = r.multiValue(u"artist");
    album.albumArtists = r.multiValue(u"album_artist");
    album.year = int(r.integer(u"year"));
    album.coverArtId = r.optionalText(u"cover_art_id");
    if (album.coverArtId && album.coverArtId->isEmpty())
        album.coverArtId.reset();
    album.rating = r.realOr(u"rating", 0.0);
    album.starred = r.date(u"starred");
    album.duration = int(r.integer(u"duration"));
    album.createdTime = r.dateOrNow(u"create_time");
    album.artistIds = r.multiValue(u"artist_id");
    album.albumArtistIds = r.multiValue(u"album_artist_id");
    album.songCount = int(r.integer(u"song_count"));
    album.cachedCoverArtPath = r.optionalText(u"cached_cover_art_path");
    album.cachedCoverArtMd5 = r.optionalText(u"cached_cover_art_md5");
    album.syncId = r.optionalText(u"sync_id");
    albumSortKeys(album);
    return album;
}

LibraryAlbum libraryAlbumFromAlbum(const Album& album, std::optional<QString> syncId)
{
    LibraryAlbum result;
    static_cast<Album&>(result) = album;
    result.rowId = libraryRowId(album.serverType, album.serverId, album.sectionId, album.id);
    result.syncId = std::move(syncId);
    return result;
}

const QStringList& artistColumns()
{
    static const QStringList columns {
        u"_id"_s,
        u"server_type"_s,
        u"server_id"_s,
        u"section_id"_s,
        u"item_id"_s,
        u"name"_s,
        u"biography"_s,
        u"album_count"_s,
        u"song_count"_s,
        u"play_count"_s,
        u"rating"_s,
        u"size"_s,
        u"artist_image_url"_s,
        u"index_type"_s,
        u"play_date"_s,
        u"starred"_s,
        u"sync_id"_s,
    };
    return columns;
}

SqlArgs libraryArtistToRow(const LibraryArtist& artist)
{
    return { rowIdOr(artist.rowId, artist, artist.itemId), requiredTextValue(artist.serverType),
        requiredTextValue(artist.serverId), requiredTextValue(artist.sectionId), requiredTextValue(artist.itemId),
        requiredTextValue(artist.name), optionalValue(artist.biography), artist.albumCount,
        optionalValue(artist.songCount), optionalValue(artist.playCount), optionalValue(artist.rating),
        optionalValue(artist.size), optionalValue(artist.artistImageUrl), requiredTextValue(artist.indexType),
        storedDate(artist.playDate), storedDate(artist.starred), optionalValue(artist.syncId) };
}

LibraryArtist libraryArtistFromRow(const SqlRow& row)
{
    const RowReader r(row, u"artist");
    LibraryArtist artist(r.text(u"server_type"), r.text(u"server_id"), r.text(u"section_id"));
    artist.rowId = r.text(u"_id");
    artist.itemId = r.text(u"item_id");
    artist.name = r.text(u"name");
    artist.biography = r.optionalText(u"biography");
    artist.albumCount = int(r.integer(u"album_count"));
    artist.songCount = r.optionalInt(u"song_count");
    artist.playCount = r.optionalInt(u"play_count");
    artist.rating = r.optionalInt(u"rating");
    artist.size = r.optionalReal(u"size");
    artist.artistImageUrl = r.optionalText(u"artist_image_url");
    artist.indexType = r.text(u"index_type");
    artist.playDate = r.date(u"play_date");
    artist.starred = r.date(u"starred");
    artist.syncId = r.optionalText(u"sync_id");
    return artist;
}

LibraryArtist libraryArtistFromArtist(const Artist& artist, std::optional<QString> syncId)
{
    LibraryArtist result;
    static_cast<Artist&>(result) = artist;
    result.rowId = libraryRowId(artist.serverType, artist.serverId, artist.sectionId, artist.itemId);
    result.syncId = std::move(syncId);
    return result;
}

const QStringList& songListColumns()
{
    static const QStringList columns {
        u"_id"_s,
        u"server_type"_s,
        u"server_id"_s,
        u"section_id"_s,
        u"item_id"_s,
        u"name"_s,
        u"songCount"_s,
        u"duration"_s,
        u"public"_s,
        u"rules"_s,
        u"owner"_s,
        u"create_time"_s,
        u"update_time"_s,
        u"sync_id"_s,
    };
    return columns;
}

SqlArgs libraryPlaylistToRow(const LibraryPlaylist& playlist)
{
    return { rowIdOr(playlist.rowId, playlist, playlist.id), requiredTextValue(playlist.serverType),
        requiredTextValue(playlist.serverId), requiredTextValue(playlist.sectionId), requiredTextValue(playlist.id),
        requiredTextValue(playlist.name), playlist.songCount, playlist.duration, playlist.isPublic ? 1 : 0,
        optionalValue(playlist.rules), requiredTextValue(playlist.owner), requiredDate(playlist.createTime),
        requiredDate(playlist.updateTime), optionalValue(playlist.syncId) };
}

LibraryPlaylist libraryPlaylistFromRow(const SqlRow& row)
{
    const RowReader r(row, u"song_list");
    LibraryPlaylist playlist(r.text(u"server_type"), r.text(u"server_id"), r.text(u"section_id"));
    playlist.rowId = r.text(u"_id");
    playlist.id = r.text(u"item_id");
    playlist.name = r.text(u"name");
    playlist.songCount = r.integerOr(u"songCount", 0);
    playlist.duration = r.integerOr(u"duration", 0);
    playlist.rules = r.optionalText(u"rules");
    playlist.isPublic = r.optionalInteger(u"public").value_or(1) == 1;
    playlist.owner = r.text(u"owner");
    playlist.createTime = r.dateOrNow(u"create_time");
    playlist.updateTime = r.dateOrNow(u"update_time");
    playlist.syncId = r.optionalText(u"sync_id");
    return playlist;
}

LibraryPlaylist libraryPlaylistFromPlaylist(const Playlist& playlist)
{
    LibraryPlaylist result(playlist.serverType, playlist.serverId, playlist.sectionId);
    result.id = playlist.itemId;
    result.name = playlist.name;
    result.songCount = playlist.songCount;
    result.duration = playlist.duration;
    result.rules = playlist.rules;
    result.isPublic = playlist.isPublic;
    result.owner = playlist.owner;
    result.createTime = playlist.createTime;
    result.updateTime = playlist.updateTime;
    result.rowId = libraryRowId(playlist.serverType, playlist.serverId, playlist.sectionId, playlist.itemId);
    return result;
}

bool isPlainPlaylist(const LibraryPlaylist& playlist)
{
    return !playlist.rules.has_value();
}

const QStringList& songListRelationColumns()
{
    static const QStringList columns { u"song_list_id"_s, u"song_list_name"_s, u"song_id"_s, u"song_title"_s,
        u"list_index"_s, u"remove_id"_s };
    return columns;
}

SqlArgs playlistSongRelationToRow(const PlaylistSongRelation& relation)
{
    return { requiredTextValue(relation.songListId), requiredTextValue(relation.songListName),
        requiredTextValue(relation.songId), requiredTextValue(relation.songTitle), relation.listIndex,
        requiredTextValue(relation.removeId) };
}

PlaylistSongRelation playlistSongRelationFromRow(const SqlRow& row)
{
    const RowReader r(row, u"song_list_relation");
    PlaylistSongRelation relation;
    relation.songListId = r.text(u"song_list_id");
    relation.songListName = r.text(u"song_list_name");
    relation.songId = r.text(u"song_id");
    relation.songTitle = r.text(u"song_title");
    relation.listIndex = int(r.integer(u"list_index"));
    relation.removeId = r.text(u"remove_id");
    return relation;
}

const QStringList& folderColumns()
{
    static const QStringList columns { u"_id"_s, u"server_id"_s, u"server_type"_s, u"section_id"_s, u"folder_name"_s,
        u"folder_name_alpha"_s, u"folder_path"_s, u"parent_id"_s };
    return columns;
}

SqlArgs libraryFolderToRow(const LibraryFolder& folder)
{
    VariantRow row(folderColumns().size());
    putFolderRow(folder, row);
    return row.take();
}

void writeFolderRow(const LibraryFolder& folder, SqlRowBuffer& buffer)
{
    BufferRow row(buffer);
    putFolderRow(folder, row);
}

LibraryFolder folderFromRow(const SqlRow& row)
{
    const RowReader r(row, u"folder");
    LibraryFolder folder;
    folder.id = r.optionalText(u"_id");
    folder.serverId = r.text(u"server_id");
    folder.serverType = r.text(u"server_type");
    folder.sectionId = r.text(u"section_id");
    folder.folderName = r.text(u"folder_name");
    folder.folderNameAlpha = r.optionalText(u"folder_name_alpha");
    folder.folderPath = r.text(u"folder_path");
    folder.parentId = r.optionalText(u"parent_id");
    return folder;
}

const QStringList& localPlaylistColumns()
{
    static const QStringList columns { u"_id"_s, u"order_index"_s };
    return columns;
}

SqlArgs localPlaylistOrderToRow(const LocalPlaylistOrder& order)
{
    return { requiredTextValue(order.id), order.orderIndex };
}

LocalPlaylistOrder localPlaylistOrderFromRow(const SqlRow& row)
{
    const RowReader r(row, u"local_playlist");
    return { r.text(u"_id"), int(r.integer(u"order_index")) };
}
