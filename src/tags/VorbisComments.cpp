/*
 * Walks a Vorbis comment list and files each "KEY=value" entry into a VorbisMetadata record.
 * readVorbisComments cuts out the length-prefixed entries and hands them one by one to
 * applyVorbisComment, which deals with lyrics and pictures first, then the keys of a table, then
 * numbers and dates, and keeps the rest as unknown. Errors are caught at two levels: one raised
 * while applying a comment costs that comment alone, while one raised by the list's own lengths
 * ends the walk.
 */
#include "VorbisMetadata.h"

#include <array>

namespace {

using ListField = QList<QString> VorbisMetadata::*;

struct ListKey
{
    const char* key;
    ListField field;
};

// Keys are compared after upper-casing, so entries must be written in capitals. Two keys may share
// a field: ALBUMARTIST values join the ARTIST ones in file order. The array size must equal the
// number of entries, since a larger one would add entries with a null key and a null field.
constexpr std::array<ListKey, 29> listKeys { {
    { "TITLE", &VorbisMetadata::title },
    { "VERSION", &VorbisMetadata::version },
    { "ALBUM", &VorbisMetadata::album },
    { "ARTIST", &VorbisMetadata::artist },
    { "ALBUMARTIST", &VorbisMetadata::artist },
    { "PERFORMER", &VorbisMetadata::performer },
    { "COPYRIGHT", &VorbisMetadata::copyright },
    { "LICENSE", &VorbisMetadata::license },
    { "ORGANIZATION", &VorbisMetadata::organization },
    { "PUBLISHER", &VorbisMetadata::organization },
    { "DESCRIPTION", &VorbisMetadata::description },
    { "GENRE", &VorbisMetadata::genre },
    { "LOCATION", &VorbisMetadata::location },
    { "CONTACT", &VorbisMetadata::contact },
    { "ISRC", &VorbisMetadata::isrc },
    { "ACTOR", &VorbisMetadata::actor },
    { "COMPOSER", &VorbisMetadata::composer },
    { "COMMENT", &VorbisMetadata::comment },
    { "DIRECTOR", &VorbisMetadata::director },
    { "ENCODED_BY", &VorbisMetadata::encodedBy },
    { "ENCODED_USING", &VorbisMetadata::encodedUsing },
    { "ENCODER", &VorbisMetadata::encoder },
    { "ENCODER_OPTIONS", &VorbisMetadata::encoderOptions },
    { "PRODUCER", &VorbisMetadata::producer },
    { "REPLAYGAIN_ALBUM_GAIN", &VorbisMetadata::replayGainAlbumGain },
    { "REPLAYGAIN_ALBUM_PEAK", &VorbisMetadata::replayGainAlbumPeak },
    { "REPLAYGAIN_TRACK_GAIN", &VorbisMetadata::replayGainTrackGain },
    { "REPLAYGAIN_TRACK_PEAK", &VorbisMetadata::replayGainTrackPeak },
    { "VENDOR", &VorbisMetadata::vendor },
} };

// "3/12" gives "3", and a text without a slash comes back whole. The result points into value,
// which must outlive it.
QStringView beforeSlash(const QString& value)
{
    const qsizetype slash = value.indexOf(u'/');
    return slash < 0 ? QStringView(value) : QStringView(value).first(slash);
}

void applyDate(const QString& value, VorbisMetadata& record)
{
    if (const auto dateTime = parseIsoDateTime(value)) {
        record.date.append(*dateTime);
        return;
    }
    // "2003/05" gives the year 2003. With a slash the parse is strict, so "x/2003" raises and the
    // comment is dropped; without one, unreadable text just adds no date.
    std::optional<qint64> year;
    if (value.contains(u'/'))
        year = parseTagInteger(beforeSlash(value));
    else
        year = parseTagIntegerLeniently(value);
    if (!year)
        return;
    const QDateTime start = startOfYear(*year);
    if (start.isValid())
        record.date.append(start);
}

} // namespace

void applyVorbisComment(QByteArrayView comment, CommentVariant variant, VorbisMetadata& record, TagScope scope)
{
    // Only the first "=" separates, so "COMMENT=a=b" has the value "a=b".
    const qsizetype equals = comment.indexOf('=');
    if (equals < 0)
        throw TagReadError("comment without '='");
    const auto keyText = decodeUtf8Strict(comment.first(equals));
    if (!keyText)
        throw TagReadError("comment key is not UTF-8");
    const QString key = keyText->toUpper();
    const QByteArrayView rawValue = comment.sliced(equals + 1);

    // Assigned rather than appended, so the last LYRICS comment wins.
    if (key == u"LYRICS") {
        // Damaged lyrics are still lyrics: malformed bytes are replaced, not fatal.
        record.lyrics = decodeUtf8Lenient(rawValue);
        return;
    }
    // In a FLAC comment list this key gets no special treatment and is handled as ordinary text
    // below.
    if (variant == CommentVariant::ogg && key == u"METADATA_BLOCK_PICTURE") {
        // Base64 is ASCII: decoded straight from the bytes, never as text.
        const auto decoded = decodeBase64(rawValue);
        if (!decoded)
            throw TagReadError("picture is not base64");
        record.pictures.append(decodePictureBlock(*decoded));
        return;
    }
    // Must stay below the lyrics and picture branches, which both scopes need. Leaving here also
    // spares decoding values that nobody will take.
    if (scope == TagScope::resultOnly && key != u"GENRE")
        return;
    const auto valueText = decodeUtf8Strict(rawValue);
    if (!valueText)
        throw TagReadError("comment value is not UTF-8");
    const QString& value = *valueText;

    for (const ListKey& entry : listKeys) {
        if (key == QLatin1StringView(entry.key)) {
            (record.*(entry.field)).append(value);
            return;
        }
    }
    if (key == u"TRACKNUMBER" || key == u"ITUNES_CDDB_TRACKNUMBER") {
        record.trackNumber.append(parseTagInteger(beforeSlash(value)));
    } else if (key == u"DATE") {
        applyDate(value, record);
    } else if (key == u"TRACKTOTAL" || key == u"TOTALTRACKS") {
        // Cleared before parsing because the parse may raise: "TRACKTOTAL=12" followed by
        // "TRACKTOTAL=x" leaves no total instead of the earlier 12. The disc and length fields
        // below follow the same rule.
        record.trackTotal.reset();
        record.trackTotal = parseTagInteger(value);
    } else if (key == u"DISCNUMBER") {
        record.discNumber.reset();
        record.discNumber = parseTagInteger(beforeSlash(value));
    } else if (key == u"DISCTOTAL" || key == u"TOTALDISCS") {
        record.discTotal.reset();
        record.discTotal = parseTagInteger(value);
    } else if (variant == CommentVariant::ogg && key == u"LENGTH") {
        record.duration.reset();
        const qint64 milliseconds = parseTagInteger(value);
        if (milliseconds < 0)
            throw TagReadError("negative length");
        record.duration = TagDuration(milliseconds);
    } else {
        // The map holds one value per key, so a repeated unknown key keeps its last value.
        record.unknown.insert(key, value);
    }
}

void readVorbisComments(
    const QByteArray& bytes, qsizetype offset, CommentVariant variant, VorbisMetadata& record, TagScope scope)
{
    try {
        ByteReader reader(bytes, offset);
        // Steps over the vendor string, whose length comes first.
        reader.skip(reader.u32le());
        const std::uint32_t count = reader.u32le();
        // The count is not trusted for any allocation. Each pass consumes at least the four length
        // bytes, so an inflated count ends with TagReadError once the bytes run out.
        for (std::uint32_t i = 0; i < count; ++i) {
            // The reader is already past the whole comment before it is applied, so dropping a bad
            // one leaves the next one correctly aligned.
            const QByteArrayView comment = reader.view(reader.u32le());
            try {
                applyVorbisComment(comment, variant, record, scope);
            } catch (const TagReadError&) {
            }
        }
    } catch (const TagReadError&) {
    }
}
