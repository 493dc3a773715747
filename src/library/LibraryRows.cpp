/*
 * Converts library entities to and from database rows. Each table is described once as a tuple
 * pairing a column name and an entity member with a codec, and the column lists, upsert
 * statements, writers and readers are all derived from that tuple, which keeps names and values in
 * the same order. A write sends the members through their codecs into VariantRow, for QVariant
 * arguments, or BufferRow, for a batch buffer. A read goes through RowReader, which throws
 * EntityReadError on a value its column rules refuse. Dates are stored as UTC text and come back
 * as local times; the sort keys of songs and albums are computed again after a read.
 */
#include "library/LibraryRows.h"

#include "library/RowDescriptor.h"
#include "library/db/SqlRowBuffer.h"
#include "model/EntityReaders.h"
#include "model/SortKeys.h"
#include "servers/ServerKinds.h"

#include <QJsonValue>

#include <ctime>
#include <limits>
#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Not a template, so overload resolution prefers it to the one below for an optional text. An
// optional without a value becomes an invalid QVariant, the form the codecs use for NULL.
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
    // Qt tells a null QString from an empty one. The literal is empty but not null, so the column
    // receives a real text of length zero.
    return text.isNull() ? QVariant(u""_s) : QVariant(text);
}

// Bool and text are left out on purpose of the check: a text "12" in an integer column is refused
// by the readers below, not converted.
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
    // Keeps a reference to the row and a view of the table name, so both must outlive the reader.
    // The readers below use it within one call.
    RowReader(const SqlRow& row, QStringView table)
        : m_row(row)
        , m_table(table)
    {
    }

    // Tells a column the query did not select from one that is there but NULL, which the value
    // readers cannot do.
    bool has(QStringView column) const { return m_row.has(column); }

    // The strict form: NULL, a number or a blob throws. Columns that may hold those go through
    // optionalText.
    QString text(QStringView column) const
    {
        const QVariant v = m_row.value(column);
        if (v.isNull() || v.typeId() != QMetaType::QString)
            fail(column, u"is not a text");
        return v.toString();
    }

    // More lenient than text(), because SQLite can keep a value of another storage class in a text
    // column. A blob is decoded as UTF-8 and a number is written out, so an integer 7 reads as
    // "7".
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

    // SQLite may hand back a whole number as a real. Such a value is accepted when nothing is
    // lost: 3.0 reads as 3, while 3.5 fails the comparison and throws. NULL is no value and not an
    // error.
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

    // The fallback replaces NULL alone; a value of the wrong type still throws from
    // optionalInteger. realOr below keeps the same rule.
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

    // Unlike the number readers this does not throw on a malformed value: parseStoredDate turns
    // anything that is not a readable date text into no date.
    std::optional<QDateTime> date(QStringView column) const { return parseStoredDate(m_row.value(column)); }

    // NULL, the empty text and an unreadable date all give the time of the read, so two reads of
    // such a row return different dates.
    QDateTime dateOrNow(QStringView column) const
    {
        const std::optional<QDateTime> value = date(column);
        return value ? *value : QDateTime::currentDateTime();
    }

    QStringList multiValue(QStringView column) const { return parseMultiValue(m_row.value(column)); }

private:
    // Being noreturn lets the readers above end in a call to it without a return value. The
    // message names the table and column, for example: song row: "size" is not an integer.
    [[noreturn]] void fail(QStringView column, QStringView problem) const
    {
        throw EntityReadError(m_table.toString() + u" row: \""_s + column.toString() + u"\" "_s + problem.toString());
    }

    const SqlRow& m_row;
    QStringView m_table;
};

// Fills the field from its last digit backwards, padding with zeros, then moves `out` past it.
// With value 7 and width 3 it writes 7, 0, 0 from right to left, giving "007". Digits beyond the
// width are dropped, so the caller must keep the value in range.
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
    // The fixed layout below has room for a four-digit year and no sign. An invalid date gives
    // year 0 and also leaves here.
    if (year < 1 || year > 9999)
        return utc.toString(Qt::ISODateWithMs);
    const QTime time = utc.time();
    // Exactly the length of "1971-01-01T00:00:00.000Z": ten characters of date, the T, twelve of
    // time with milliseconds, and the Z. There is no room for a terminator, which is why the
    // length is passed explicitly at the end.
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

// The Julian day of 1970-01-01, subtracted so that a QDate becomes days since the epoch.
// 1971-01-01 is Julian day 2440953, which gives 365, the lower bound below.
constexpr qint64 unixEpochJulianDay = 2440588;
constexpr qint64 secondsPerDay = 86'400;
constexpr qint64 msecsPerDay = secondsPerDay * 1000;
// Local times between these wall times (1971 to 2037) take the short way below;
// the C library's time_t covers them everywhere.
constexpr qint64 shortWayFirst = 365 * msecsPerDay;
// 24,837 days are 68 years of 365 days plus 17 leap days, which lands on 2038-01-01 at midnight.
// The probe two days later in localToEpochMSecs still falls before the end of a 32-bit time_t.
constexpr qint64 shortWayLast = 24'837 * msecsPerDay;

// Seconds east of UTC in effect at the instant, by the C library's zone.
std::optional<qint64> zoneOffsetAt(qint64 seconds)
{
    // localtime_r need not read the zone settings itself, so localToEpochMSecs calls tzset
    // beforehand. The offset is positive east of Greenwich: 3600 for one hour ahead. An instant
    // the C library cannot convert gives no value, and the caller then falls back to Qt.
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
    // The last offset found on this thread, used as the first guess for the next date. It is
    // checked against the zone on every call, so a stale one costs a second attempt and not a
    // wrong result. Being thread_local, it needs no lock.
    thread_local qint64 offset = 0;
    // In seconds. The starting value matches no real clock reading, so the first conversion on
    // each thread calls tzset.
    thread_local qint64 zoneReadAt = std::numeric_limits<qint64>::min();
    // The wall clock read as though it were UTC. Noon on 1971-01-01 gives 365 days plus 43,200,000
    // ms, that is 31,579,200,000. The zone offset is taken off at the end.
    const qint64 wall
        = (local.date().toJulianDay() - unixEpochJulianDay) * msecsPerDay + local.time().msecsSinceStartOfDay();
    if (wall < shortWayFirst || wall > shortWayLast)
        return std::nullopt;
    // A change of the system zone shows within a second, as it would through Qt.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    // Compared for inequality, not for being later, so a system clock that was set back also leads
    // to a fresh read. Within one second the conversions of a thread share one tzset call.
    if (now != zoneReadAt) {
        tzset();
        zoneReadAt = now;
    }
    const qint64 wallSeconds = wall / 1000;
    // The first attempt tests the remembered offset, the second the one it found instead. For a
    // wall time of 12:00 two hours east of UTC, starting from 0: 12:00 UTC reports 7200, so the
    // next try is 10:00 UTC, which also reports 7200 and is accepted. If the second attempt
    // disagrees too, the loop ends and Qt decides.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const qint64 instant = wallSeconds - offset;
        const std::optional<qint64> found = zoneOffsetAt(instant);
        if (!found)
            return std::nullopt;
        if (*found != offset) {
            offset = *found;
            continue;
        }
        // A probe that fails holds no value and so compares unequal to the offset, which sends the
        // date to Qt as a nearby change of offset does.
        if (zoneOffsetAt(instant - 2 * secondsPerDay) != offset || zoneOffsetAt(instant + 2 * secondsPerDay) != offset)
            return std::nullopt;
        // Taken from `wall`, not from `instant`, because the division into seconds dropped the
        // milliseconds and the stored text keeps them.
        return wall - offset * 1000;
    }
    return std::nullopt;
}

// The stored text of a valid date: its instant in UTC.
QString storedDateText(const QDateTime& date)
{
    // Already the right instant, so its fields can be written without any conversion.
    if (date.timeSpec() == Qt::UTC)
        return isoUtcText(date);
    // The short way knows the system zone alone. A date with a fixed offset or a named time zone
    // skips it and is converted by toUTC below, as is a local time the short way declined.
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
    // The row starts with `width` empty values, and the two pointers walk its storage. They stay
    // valid because the list is not resized before take() moves it out.
    explicit RowValues(qsizetype width)
        : m_row(width)
        , m_next(m_row.data())
        , m_end(m_next + width)
    {
    }

    // Values go in by position, so the order of the calls must be the order of the columns.
    // Exactly `width` calls are expected, which the asserts here and in take() check in debug
    // builds.
    template<typename T> RowValues& operator<<(T&& value)
    {
        Q_ASSERT(m_next != m_end);
        *m_next++ = QVariant(std::forward<T>(value));
        return *this;
    }

    // Moves the row out, so it may be called once, after the last value.
    SqlArgs take()
    {
        Q_ASSERT(m_next == m_end);
        return std::move(m_row);
    }

private:
    // Must stay declared before the two pointers: members are initialised in declaration order,
    // and both pointers are derived from it.
    SqlArgs m_row;
    QVariant* m_next;
    QVariant* m_end;
};

// Prefers the id the entity already carries, so an entity read from the database is written back
// under the same key. Only an empty id is built anew from the entity's parts.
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

// Joins the parts as kind_server_section_item, so "kind", "s1", "2" and "42" give "kind_s1_2_42".
// The removal of a library finds rows by the prefix made of the kind and the server id, each
// followed by an underscore, so the order and the separator must stay the same in both places. The
// 3 in the reserve call counts the separators.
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
    // One slash at each end plus, per value, its length and a separator. For "a" and "b" this
    // reserves 6 characters where "/a/b/" needs 5; the small excess avoids a second allocation.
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

// Undoes multiValueText: "/a/b/" loses its outer slashes, becomes "a/b" and splits into "a" and
// "b". NULL gives an empty list, which is what lets optionalMultiValue store one that way.
QStringList parseMultiValue(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    // A shorter text cannot hold both outer slashes, so it is split as it stands.
    if (text.size() >= 2)
        return text.mid(1, text.size() - 2).split(u'/');
    return text.split(u'/');
}

QVariant storedDate(const std::optional<QDateTime>& date)
{
    // A missing date and an invalid one are stored alike, so the difference is not kept through a
    // write and a read.
    if (!date || !date->isValid())
        return QVariant();
    // Every date is stored in UTC: the list orders compare these texts, and a
    // local time without its offset would sort among UTC texts by its wall clock.
    return storedDateText(*date);
}

// Takes the stored text back to the local time the program works with. Empty and unreadable texts
// give no date instead of an error.
std::optional<QDateTime> parseStoredDate(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // A text without an offset parses as local time and is kept as it is. One ending in Z, as
    // storedDateText writes it, parses as UTC and is converted here.
    return parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toLocalTime();
}

std::optional<QDateTime> parseStoredDate(const QVariant& stored)
{
    // A number or a blob in a date column counts as no date; it is not interpreted as a timestamp.
    if (stored.isNull() || stored.typeId() != QMetaType::QString)
        return std::nullopt;
    // The optional is spelled out because a bare QString converts equally well to either parameter
    // type, which would make the call ambiguous.
    return parseStoredDate(std::optional<QString>(stored.toString()));
}

double maxRating(MusicServerType type)
{
    return serverKind(type).maxRating;
}

namespace {

// How the rows of the library tables are written: each value once, either as a
// QVariant (the table helpers, the JSON form) or straight into a batch's
// compact buffer, by the rules of SqlRowBuffer::append for the values the
// QVariant form makes.
class VariantRow : public RowValues
{
public:
    using RowValues::RowValues;

    void text(const QString& value) { *this << value; }
    void requiredText(const QString& value) { *this << requiredTextValue(value); }
    // Overload resolution picks the text form of optionalValue for an optional QString and the
    // template for numbers.
    template<typename T> void optional(const std::optional<T>& value) { *this << optionalValue(value); }
    // The leading :: is needed because the member hides the free function of the same name.
    // requiredDate below needs it for the same reason.
    void optionalMultiValue(const QStringList& values) { *this << ::optionalMultiValue(values); }
    template<typename T> void number(T value) { *this << value; }
    void date(const std::optional<QDateTime>& value) { *this << storedDate(value); }
    void requiredDate(const QDateTime& value) { *this << ::requiredDate(value); }
};

// Offers the same method names as VariantRow, since the codecs are templates that call whichever
// row they are given. A method that a codec starts to use has to exist in both classes, with the
// same stored result.
class BufferRow
{
public:
    explicit BufferRow(SqlRowBuffer& buffer)
        : m_buffer(buffer)
    {
    }

    void text(const QString& value) { m_buffer.addText(value); }
    void requiredText(const QString& value) { m_buffer.addText(value); }
    // The type held by the optional selects the number overload below, and with it whether an
    // integer or a real is stored.
    template<typename T> void optional(const std::optional<T>& value)
    {
        if (value)
            number(*value);
        else
            m_buffer.addNull();
    }
    // Chosen over the template for a text, which has no number overload to go to.
    void optional(const std::optional<QString>& value)
    {
        if (value)
            m_buffer.addText(*value);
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
    // Not redundant: with just the qint64 and double forms, an int would convert equally well to
    // both and the call would be ambiguous.
    void number(int value) { m_buffer.addInteger(value); }
    void number(double value) { m_buffer.addReal(value); }
    void date(const std::optional<QDateTime>& value)
    {
        // Repeats the test of storedDate, which returns a QVariant this path is meant to do
        // without. The two must agree, or a batch write would store a date differently from a
        // single one.
        if (value && value->isValid())
            m_buffer.addText(storedDateText(*value));
        else
            m_buffer.addNull();
    }
    void requiredDate(const QDateTime& value)
    {
        // An unknown date goes in as an empty text and not as NULL, matching the free requiredDate
        // used by VariantRow.
        if (value.isValid())
            m_buffer.addText(storedDateText(value));
        else
            m_buffer.addText(QStringView());
    }

private:
    // Belongs to the caller and must outlive this object, which bufferRowOf creates for the length
    // of one row.
    SqlRowBuffer& m_buffer;
};

// The codecs of the library columns: how a member is stored and read back.

// A text the column may not hold as NULL: a null one is stored as the empty text.
struct RequiredText
{
    // The entity is not used here, but every codec takes it so that they can all be called alike;
    // RowKey needs it to build a key from other members.
    template<class Row, class Entity> static void write(Row& row, const Entity&, const QString& value)
    {
        row.requiredText(value);
    }
    // NULL throws here, even though a null text is accepted when writing: the write has already
    // turned it into an empty one.
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, QString& value)
    {
        value = r.text(column);
    }
};

// A text the writer always has, stored as it is.
struct Text
{
    template<class Row, class Entity> static void write(Row& row, const Entity&, const QString& value)
    {
        row.text(value);
    }
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, QString& value)
    {
        value = r.text(column);
    }
};

// NULL for no value.
struct Optional
{
    template<class Row, class Entity, class T> static void write(Row& row, const Entity&, const std::optional<T>& value)
    {
        row.optional(value);
    }
    // The member's type selects the overload. Texts get the lenient conversion of optionalText,
    // while the numeric forms throw on a value that is not a number.
    template<class Entity>
    static void read(const RowReader& r, QStringView column, Entity&, std::optional<QString>& value)
    {
        value = r.optionalText(column);
    }
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, std::optional<int>& value)
    {
        value = r.optionalInt(column);
    }
    template<class Entity>
    static void read(const RowReader& r, QStringView column, Entity&, std::optional<qint64>& value)
    {
        value = r.optionalInteger(column);
    }
    template<class Entity>
    static void read(const RowReader& r, QStringView column, Entity&, std::optional<double>& value)
    {
        value = r.optionalReal(column);
    }
};

// A number the row must hold.
struct Number
{
    template<class Row, class Entity, class T> static void write(Row& row, const Entity&, T value)
    {
        row.number(value);
    }
    // Goes through integer(), so NULL and fractions throw before the value is converted to the
    // member's own type.
    template<class Entity, class T> static void read(const RowReader& r, QStringView column, Entity&, T& value)
    {
        value = T(r.integer(column));
    }
};

// A number whose NULL reads as 0.
struct NumberOrZero
{
    template<class Row, class Entity, class T> static void write(Row& row, const Entity&, T value)
    {
        row.number(value);
    }
    // Separate overloads for int and double let one codec serve ratings and counts as well as the
    // gain and peak values. A value that is not a number still throws.
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, int& value)
    {
        value = r.integerOr(column, 0);
    }
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, double& value)
    {
        value = r.realOr(column, 0.0);
    }
};

// 1 or 0; NULL reads as on.
struct FlagOnWhenNull
{
    template<class Row, class Entity> static void write(Row& row, const Entity&, bool value)
    {
        row.number(value ? 1 : 0);
    }
    // Only a stored 1 counts as on: NULL is replaced by 1 first, and any other number, such as 2,
    // reads as off.
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, bool& value)
    {
        value = r.optionalInteger(column).value_or(1) == 1;
    }
};

// "/a/b/" (see multiValueText); an empty list is "//".
struct MultiValue
{
    template<class Row, class Entity> static void write(Row& row, const Entity&, const QStringList& values)
    {
        row.text(multiValueText(values));
    }
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, QStringList& values)
    {
        values = r.multiValue(column);
    }
};

// As MultiValue, but NULL for an empty list.
struct OptionalMultiValue
{
    template<class Row, class Entity> static void write(Row& row, const Entity&, const QStringList& values)
    {
        row.optionalMultiValue(values);
    }
    // The same read as MultiValue, because parseMultiValue already turns NULL into an empty list.
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, QStringList& values)
    {
        values = r.multiValue(column);
    }
};

// The instant in UTC (see storedDate); NULL for no date.
struct Date
{
    template<class Row, class Entity> static void write(Row& row, const Entity&, const std::optional<QDateTime>& value)
    {
        row.date(value);
    }
    template<class Entity>
    static void read(const RowReader& r, QStringView column, Entity&, std::optional<QDateTime>& value)
    {
        value = r.date(column);
    }
};

// A date of a NOT NULL column: an unknown one is the empty text, which reads back as now.
struct RequiredDate
{
    template<class Row, class Entity> static void write(Row& row, const Entity&, const QDateTime& value)
    {
        row.requiredDate(value);
    }
    // The replacement is a valid date, so writing the entity back stores the time of that read in
    // place of the empty text.
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, QDateTime& value)
    {
        value = r.dateOrNow(column);
    }
};

// A sort key: stored for the list orders, computed again after a read from the
// fields it is made of, never read.
struct SortKey
{
    // Stores whatever the member holds at that moment, so the keys have to be computed before the
    // entity is written.
    template<class Row, class Entity> static void write(Row& row, const Entity&, const QString& value)
    {
        row.text(value);
    }
    // Leaves the member untouched. songFromRow and libraryAlbumFromRow fill the keys once the
    // other columns are read.
    template<class Entity> static void read(const RowReader&, QStringView, Entity&, QString&) { }
};

// An optional text of a NOT NULL column: none is the empty text, which reads back as none.
struct EmptyForNone
{
    // With no value the fallback is a null QString, which requiredText stores as the empty text.
    template<class Row, class Entity> static void write(Row& row, const Entity&, const std::optional<QString>& value)
    {
        row.requiredText(value.value_or(QString()));
    }
    template<class Entity>
    static void read(const RowReader& r, QStringView column, Entity&, std::optional<QString>& value)
    {
        // Read leniently, so a NULL that got into the column also means none and does not throw.
        value = r.optionalText(column);
        if (value && value->isEmpty())
            value.reset();
    }
};

// These overloads hide that an artist keeps its item id in `itemId` and the others in `id`, so
// RowKey can serve all four. The song, album and artist forms take the base type, which the
// library types convert to.
const QString& itemIdOf(const Song& song)
{
    return song.id;
}
const QString& itemIdOf(const Album& album)
{
    return album.id;
}
const QString& itemIdOf(const Artist& artist)
{
    return artist.itemId;
}
const QString& itemIdOf(const LibraryPlaylist& playlist)
{
    return playlist.id;
}

// The row key of a server row: the one the entity carries, else the one its
// kind, server, section and item id make.
struct RowKey
{
    // An entity fresh from a server may have an empty row id, and rowIdOr then builds it. The
    // members it is made of must be set before the write.
    template<class Row, class Entity> static void write(Row& row, const Entity& entity, const QString& rowId)
    {
        row.text(rowIdOr(rowId, entity, itemIdOf(entity)));
    }
    template<class Entity> static void read(const RowReader& r, QStringView column, Entity&, QString& rowId)
    {
        rowId = r.text(column);
    }
};

// The rows of the tables, one description each (see RowDescriptor.h).

constexpr auto songRow = std::tuple {
    rowColumn<RowKey>(u"_id", &LibrarySong::rowId),
    rowColumn<RequiredText>(u"server_type", &LibrarySong::serverType),
    rowColumn<RequiredText>(u"server_id", &LibrarySong::serverId),
    rowColumn<RequiredText>(u"section_id", &LibrarySong::sectionId),
    rowColumn<RequiredText>(u"item_id", &LibrarySong::id),
    rowColumn<RequiredText>(u"title", &LibrarySong::title),
    rowColumn<RequiredText>(u"album", &LibrarySong::album),
    rowColumn<MultiValue>(u"artist", &LibrarySong::artists),
    rowColumn<OptionalMultiValue>(u"album_artist", &LibrarySong::albumArtists),
    rowColumn<Optional>(u"disc_number", &LibrarySong::discNumber),
    rowColumn<Optional>(u"disc_subtitle", &LibrarySong::discSubtitle),
    rowColumn<Optional>(u"track", &LibrarySong::track),
    rowColumn<Optional>(u"year", &LibrarySong::year),
    rowColumn<Optional>(u"cover_art_id", &LibrarySong::coverArtId),
    rowColumn<Number>(u"size", &LibrarySong::size),
    rowColumn<Optional>(u"content_type", &LibrarySong::contentType),
    rowColumn<Optional>(u"suffix", &LibrarySong::suffix),
    rowColumn<Date>(u"starred", &LibrarySong::starred),
    rowColumn<Number>(u"duration", &LibrarySong::duration),
    rowColumn<Number>(u"bit_rate", &LibrarySong::bitRate),
    rowColumn<Optional>(u"path", &LibrarySong::path),
    rowColumn<Number>(u"play_count", &LibrarySong::playCount),
    rowColumn<Date>(u"create_time", &LibrarySong::createTime),
    rowColumn<RequiredText>(u"album_id", &LibrarySong::albumId),
    rowColumn<MultiValue>(u"artist_id", &LibrarySong::artistIds),
    rowColumn<OptionalMultiValue>(u"album_artist_id", &LibrarySong::albumArtistIds),
    rowColumn<RequiredText>(u"type", &LibrarySong::type),
    rowColumn<Date>(u"last_play_time", &LibrarySong::lastPlayTime),
    rowColumn<Optional>(u"lyric", &LibrarySong::lyric),
    rowColumn<NumberOrZero>(u"rating", &LibrarySong::rating),
    rowColumn<SortKey>(u"title_alpha", &LibrarySong::titleAlpha),
    rowColumn<SortKey>(u"artist_alpha", &LibrarySong::artistAlpha),
    rowColumn<SortKey>(u"album_alpha", &LibrarySong::albumAlpha),
    // This device's view of the song rather than the server's: a fresh server
    // row that has none keeps the stored one.
    rowColumn<Optional>(u"sync_id", &LibrarySong::syncId, WhenNull::keepStored),
    rowColumn<NumberOrZero>(u"album_peak", &LibrarySong::albumPeak),
    rowColumn<NumberOrZero>(u"track_peak", &LibrarySong::trackPeak),
    rowColumn<NumberOrZero>(u"album_gain", &LibrarySong::albumGain),
    rowColumn<NumberOrZero>(u"track_gain", &LibrarySong::trackGain),
    rowColumn<Optional>(u"folder_id", &LibrarySong::folderId, WhenNull::keepStored),
    rowColumn<Optional>(u"media_source_id", &LibrarySong::mediaSourceId),
};

// Serves both a plain local_song row and the local part of a joined song row. All columns but the
// key are Optional, so a joined song without a local row reads as having no local data.
constexpr auto localSongRow = std::tuple {
    rowColumn<Text>(u"_id", &LocalSongInfo::id),
    rowColumn<Optional>(u"cached_file_path", &LocalSongInfo::cachedFilePath),
    rowColumn<Optional>(u"recommend_date", &LocalSongInfo::recommendDate),
    rowColumn<Optional>(u"last_queue_order", &LocalSongInfo::lastQueueOrder),
    rowColumn<Optional>(u"lyric_offset", &LocalSongInfo::lyricOffset),
    rowColumn<Optional>(u"saved_lyrics", &LocalSongInfo::savedLyrics),
    // Written by its own operation and not part of the local data a song read
    // from a list carries: such a song must not erase it.
    rowColumn<Optional>(u"last_play_progress", &LocalSongInfo::lastPlayProgress, WhenNull::keepStored),
};

// A missing cover is handled differently from a song's: here the column takes no NULL, so
// EmptyForNone stores the empty text and reads it back as none.
constexpr auto albumRow = std::tuple {
    rowColumn<RowKey>(u"_id", &LibraryAlbum::rowId),
    rowColumn<RequiredText>(u"server_type", &LibraryAlbum::serverType),
    rowColumn<RequiredText>(u"server_id", &LibraryAlbum::serverId),
    rowColumn<RequiredText>(u"section_id", &LibraryAlbum::sectionId),
    rowColumn<RequiredText>(u"item_id", &LibraryAlbum::id),
    rowColumn<RequiredText>(u"title", &LibraryAlbum::title),
    rowColumn<MultiValue>(u"artist", &LibraryAlbum::artists),
    rowColumn<Number>(u"year", &LibraryAlbum::year),
    rowColumn<EmptyForNone>(u"cover_art_id", &LibraryAlbum::coverArtId),
    rowColumn<Number>(u"duration", &LibraryAlbum::duration),
    rowColumn<RequiredDate>(u"create_time", &LibraryAlbum::createdTime),
    rowColumn<MultiValue>(u"artist_id", &LibraryAlbum::artistIds),
    rowColumn<Number>(u"song_count", &LibraryAlbum::songCount),
    // What only this device knows of an album: a list answer carries none of
    // it, so a stored value survives a write that has none.
    rowColumn<Optional>(u"cached_cover_art_path", &LibraryAlbum::cachedCoverArtPath, WhenNull::keepStored),
    rowColumn<Optional>(u"cached_cover_art_md5", &LibraryAlbum::cachedCoverArtMd5, WhenNull::keepStored),
    rowColumn<SortKey>(u"title_alpha", &LibraryAlbum::titleAlpha),
    rowColumn<SortKey>(u"artist_alpha", &LibraryAlbum::artistAlpha),
    rowColumn<Optional>(u"sync_id", &LibraryAlbum::syncId, WhenNull::keepStored),
    rowColumn<OptionalMultiValue>(u"album_artist", &LibraryAlbum::albumArtists),
    rowColumn<OptionalMultiValue>(u"album_artist_id", &LibraryAlbum::albumArtistIds),
    rowColumn<NumberOrZero>(u"rating", &LibraryAlbum::rating),
    rowColumn<Date>(u"starred", &LibraryAlbum::starred),
};

// Marks no column to be kept when null and has no sort key, so an artist needs no extra step after
// a read.
constexpr auto artistRow = std::tuple {
    rowColumn<RowKey>(u"_id", &LibraryArtist::rowId),
    rowColumn<RequiredText>(u"server_type", &LibraryArtist::serverType),
    rowColumn<RequiredText>(u"server_id", &LibraryArtist::serverId),
    rowColumn<RequiredText>(u"section_id", &LibraryArtist::sectionId),
    rowColumn<RequiredText>(u"item_id", &LibraryArtist::itemId),
    rowColumn<RequiredText>(u"name", &LibraryArtist::name),
    rowColumn<Optional>(u"biography", &LibraryArtist::biography),
    rowColumn<Number>(u"album_count", &LibraryArtist::albumCount),
    rowColumn<Optional>(u"song_count", &LibraryArtist::songCount),
    rowColumn<Optional>(u"play_count", &LibraryArtist::playCount),
    rowColumn<Optional>(u"rating", &LibraryArtist::rating),
    rowColumn<Optional>(u"size", &LibraryArtist::size),
    rowColumn<Optional>(u"artist_image_url", &LibraryArtist::artistImageUrl),
    rowColumn<RequiredText>(u"index_type", &LibraryArtist::indexType),
    rowColumn<Date>(u"play_date", &LibraryArtist::playDate),
    rowColumn<Date>(u"starred", &LibraryArtist::starred),
    rowColumn<Optional>(u"sync_id", &LibraryArtist::syncId),
};

// The names must match the table's columns as they are, including the mixed case of `songCount`. A
// NULL in `rules` is what makes a playlist plain, see isPlainPlaylist.
constexpr auto songListRow = std::tuple {
    rowColumn<RowKey>(u"_id", &LibraryPlaylist::rowId),
    rowColumn<RequiredText>(u"server_type", &LibraryPlaylist::serverType),
    rowColumn<RequiredText>(u"server_id", &LibraryPlaylist::serverId),
    rowColumn<RequiredText>(u"section_id", &LibraryPlaylist::sectionId),
    rowColumn<RequiredText>(u"item_id", &LibraryPlaylist::id),
    rowColumn<RequiredText>(u"name", &LibraryPlaylist::name),
    rowColumn<NumberOrZero>(u"songCount", &LibraryPlaylist::songCount),
    rowColumn<NumberOrZero>(u"duration", &LibraryPlaylist::duration),
    rowColumn<FlagOnWhenNull>(u"public", &LibraryPlaylist::isPublic),
    rowColumn<Optional>(u"rules", &LibraryPlaylist::rules),
    rowColumn<RequiredText>(u"owner", &LibraryPlaylist::owner),
    rowColumn<RequiredDate>(u"create_time", &LibraryPlaylist::createTime),
    rowColumn<RequiredDate>(u"update_time", &LibraryPlaylist::updateTime),
    rowColumn<Optional>(u"sync_id", &LibraryPlaylist::syncId),
};

// Describes no `_id`, so upsertOf, which resolves conflicts on that column, does not fit this
// table. `song_list_id` holds the row id of a playlist: the removal of a library matches it
// against the `_id` of song_list.
constexpr auto songListRelationRow = std::tuple {
    rowColumn<RequiredText>(u"song_list_id", &PlaylistSongRelation::songListId),
    rowColumn<RequiredText>(u"song_list_name", &PlaylistSongRelation::songListName),
    rowColumn<RequiredText>(u"song_id", &PlaylistSongRelation::songId),
    rowColumn<RequiredText>(u"song_title", &PlaylistSongRelation::songTitle),
    rowColumn<Number>(u"list_index", &PlaylistSongRelation::listIndex),
    rowColumn<RequiredText>(u"remove_id", &PlaylistSongRelation::removeId),
};

// `folder_name_alpha` is an Optional and not a SortKey, so it is read back as stored and not
// computed again. The key is Optional as well: a folder without an id writes NULL there.
constexpr auto folderRow = std::tuple {
    rowColumn<Optional>(u"_id", &LibraryFolder::id),
    rowColumn<RequiredText>(u"server_id", &LibraryFolder::serverId),
    rowColumn<RequiredText>(u"server_type", &LibraryFolder::serverType),
    rowColumn<RequiredText>(u"section_id", &LibraryFolder::sectionId),
    rowColumn<RequiredText>(u"folder_name", &LibraryFolder::folderName),
    rowColumn<Optional>(u"folder_name_alpha", &LibraryFolder::folderNameAlpha),
    rowColumn<RequiredText>(u"folder_path", &LibraryFolder::folderPath),
    rowColumn<Optional>(u"parent_id", &LibraryFolder::parentId),
};

// `_id` is the row id of a playlist in song_list, the link by which the removal of a library finds
// these rows.
constexpr auto localPlaylistRow = std::tuple {
    rowColumn<RequiredText>(u"_id", &LocalPlaylistOrder::id),
    rowColumn<Number>(u"order_index", &LocalPlaylistOrder::orderIndex),
};

template<class Columns, class Entity> SqlArgs variantRowOf(const Columns& columns, const Entity& entity)
{
    // The width comes from the tuple at compile time, so adding a column to a description needs no
    // change here. writeRowColumns has to supply one value per column for take() to succeed.
    VariantRow row(qsizetype(std::tuple_size_v<Columns>));
    writeRowColumns(columns, row, entity);
    return row.take();
}

// Walks the same tuple as variantRowOf, so the values arrive in the same order and suit the same
// statement.
template<class Columns, class Entity>
void bufferRowOf(const Columns& columns, const Entity& entity, SqlRowBuffer& buffer)
{
    BufferRow row(buffer);
    writeRowColumns(columns, row, entity);
}

// The entity type appears only in the return type and must be named by the caller; it also has to
// be default constructible. Sort keys are left unset, so callers whose tables have them compute
// them afterwards.
template<class Entity, class Columns> Entity readRowOf(const Columns& columns, const SqlRow& row, QStringView table)
{
    Entity entity;
    readRowColumns(columns, RowReader(row, table), entity);
    return entity;
}

// An upsert on `_id` of every described column, keeping what the description
// keeps when null.
template<class Columns> QString upsertOf(const QString& table, const Columns& columns)
{
    const QStringList kept = rowColumnsKeptWhenNull(columns);
    // The lambda refers to the local list, which works because the statement is built before this
    // function returns.
    return upsertSql(
        table, rowColumnNames(columns), u"_id"_s, [&kept](const QString& column) { return kept.contains(column); });
}

} // namespace

// Built on the first call and shared from then on; C++ makes that initialisation thread-safe. The
// other column lists and statements below follow the same pattern.
const QStringList& songColumns()
{
    static const QStringList columns = rowColumnNames(songRow);
    return columns;
}

// The values line up by position with songColumns() and the placeholders of songUpsertSql().
// `removeId` and the local data are not part of the row and have to be saved separately.
SqlArgs songToRow(const LibrarySong& song)
{
    return variantRowOf(songRow, song);
}

// For batches: stores what songToRow would, without making a QVariant for each value.
void writeSongRow(const LibrarySong& song, SqlRowBuffer& buffer)
{
    bufferRowOf(songRow, song, buffer);
}

const QString& songUpsertSql()
{
    static const QString sql = upsertOf(u"song"_s, songRow);
    return sql;
}

// Accepts a plain song row as well as one joined with the playlist relation and the local data.
// The order matters at the end: the sort keys are made from the title, artists and album, so those
// must have been read.
LibrarySong songFromRow(const SqlRow& row)
{
    const RowReader r(row, u"song");
    LibrarySong song;
    readRowColumns(songRow, r, song);
    // `remove_id` is a column of song_list_relation and not of song, so its presence is tested
    // first. A song read outside a playlist keeps its `removeId` unset.
    if (r.has(u"remove_id"))
        song.removeId = r.optionalText(u"remove_id");
    // The local columns of a joined row; its "_id" is the song's own.
    LocalSongInfo local;
    readRowColumns(localSongRow, r, local);
    // Set even when the song has no local row; its optional members are then empty.
    song.localSongInfo = std::move(local);
    computeSongSortKeys(song);
    return song;
}

// Gives the stored form of the song and not its members: lists appear as "/a/b/", dates as UTC
// text, and the sort keys are included. Columns and values are paired by index, which works
// because both come from songRow.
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
    // A song without local data still gets both keys below, each with a JSON null, so the set of
    // keys does not depend on the song.
    const LocalSongInfo info = song.localSongInfo.value_or(LocalSongInfo {});
    json.insert(u"cached_file_path"_s, local(info.cachedFilePath));
    json.insert(u"recommend_date"_s, local(info.recommendDate));
    return json;
}

LibrarySong librarySongFromSong(const Song& song, std::optional<QString> syncId)
{
    LibrarySong result;
    // Assigns the Song part alone; the cast keeps the members LibrarySong adds out of the copy.
    // The row id and sync id are filled in next, while the sort keys are left to
    // computeSongSortKeys.
    static_cast<Song&>(result) = song;
    result.rowId = libraryRowId(song.serverType, song.serverId, song.sectionId, song.id);
    result.syncId = std::move(syncId);
    return result;
}

LibrarySong librarySongFromSong(Song&& song, std::optional<QString> syncId)
{
    LibrarySong result;
    // Has to come before the move, which may leave the strings the id is made of empty.
    result.rowId = libraryRowId(song.serverType, song.serverId, song.sectionId, song.id);
    static_cast<Song&>(result) = std::move(song);
    result.syncId = std::move(syncId);
    return result;
}

// Call it again after changing the title, artists or album, or the stored keys no longer match the
// fields. The artists are joined before the key is made, so "A" and "B" are ordered as "A/B". The
// song is returned so that calls can be chained.
LibrarySong& computeSongSortKeys(LibrarySong& song)
{
    song.titleAlpha = titleSortKey(song.title);
    song.artistAlpha = nameSortKey(song.artists.join(u'/'));
    song.albumAlpha = nameSortKey(song.album);
    return song;
}

const QStringList& localSongColumns()
{
    static const QStringList columns = rowColumnNames(localSongRow);
    return columns;
}

SqlArgs localSongInfoToRow(const LocalSongInfo& info)
{
    return variantRowOf(localSongRow, info);
}

const QString& localSongUpsertSql()
{
    static const QString sql = upsertOf(u"local_song"_s, localSongRow);
    return sql;
}

// For a row of local_song itself: `_id` is its own key and the play progress is included, which
// the joined form read by songFromRow leaves out.
LocalSongInfo localSongInfoFromRow(const SqlRow& row)
{
    return readRowOf<LocalSongInfo>(localSongRow, row, u"local_song");
}

// Builds the select list for a join. With the alias "l" it begins
// "l.cached_file_path,l.recommend_date" and has five entries, the seven local columns less the two
// left out. The alias goes into the statement unquoted, so it must be usable there as it is.
QString localSongColumns(const QString& alias)
{
    // What a song read from a list carries: the local columns but the key, which
    // is the song's own, and those a song row's write keeps (the play progress).
    static const QStringList joined = [] {
        // A copy, because the shared list must keep all its columns for the upsert arguments.
        QStringList columns = localSongColumns();
        columns.removeAll(u"_id"_s);
        for (const QString& kept : rowColumnsKeptWhenNull(localSongRow))
            columns.removeAll(kept);
        return columns;
    }();
    QStringList items;
    items.reserve(joined.size());
    for (const QString& column : joined)
        items.append(alias + u'.' + column);
    return items.join(u',');
}

const QStringList& albumColumns()
{
    static const QStringList columns = rowColumnNames(albumRow);
    return columns;
}

SqlArgs libraryAlbumToRow(const LibraryAlbum& album)
{
    return variantRowOf(albumRow, album);
}

const QString& albumUpsertSql()
{
    static const QString sql = upsertOf(u"album"_s, albumRow);
    return sql;
}

LibraryAlbum libraryAlbumFromRow(const SqlRow& row)
{
    LibraryAlbum album = readRowOf<LibraryAlbum>(albumRow, row, u"album");
    // The SortKey codec reads nothing, so without this call an album from the database would have
    // no keys.
    albumSortKeys(album);
    return album;
}

LibraryAlbum libraryAlbumFromAlbum(const Album& album, std::optional<QString> syncId)
{
    LibraryAlbum result;
    // Copies the members of Album; the row id is then built from the same kind, server, section
    // and item ids that RowKey would use.
    static_cast<Album&>(result) = album;
    result.rowId = libraryRowId(album.serverType, album.serverId, album.sectionId, album.id);
    result.syncId = std::move(syncId);
    return result;
}

const QStringList& artistColumns()
{
    static const QStringList columns = rowColumnNames(artistRow);
    return columns;
}

SqlArgs libraryArtistToRow(const LibraryArtist& artist)
{
    return variantRowOf(artistRow, artist);
}

LibraryArtist libraryArtistFromRow(const SqlRow& row)
{
    return readRowOf<LibraryArtist>(artistRow, row, u"artist");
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
    static const QStringList columns = rowColumnNames(songListRow);
    return columns;
}

SqlArgs libraryPlaylistToRow(const LibraryPlaylist& playlist)
{
    return variantRowOf(songListRow, playlist);
}

// A playlist whose stored dates are empty or unreadable comes back with the current time in their
// place, and a NULL `public` reads as public.
LibraryPlaylist libraryPlaylistFromRow(const SqlRow& row)
{
    return readRowOf<LibraryPlaylist>(songListRow, row, u"song_list");
}

// Copies member by member, as the two types name things differently: the server's `itemId` becomes
// `id`. A member added to Playlist has to be added here too. No sync id is set.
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
    // Tests for presence and not for content, so a playlist whose rules are an empty text is not
    // plain.
    return !playlist.rules.has_value();
}

const QStringList& songListRelationColumns()
{
    static const QStringList columns = rowColumnNames(songListRelationRow);
    return columns;
}

SqlArgs playlistSongRelationToRow(const PlaylistSongRelation& relation)
{
    return variantRowOf(songListRelationRow, relation);
}

PlaylistSongRelation playlistSongRelationFromRow(const SqlRow& row)
{
    return readRowOf<PlaylistSongRelation>(songListRelationRow, row, u"song_list_relation");
}

const QStringList& folderColumns()
{
    static const QStringList columns = rowColumnNames(folderRow);
    return columns;
}

SqlArgs libraryFolderToRow(const LibraryFolder& folder)
{
    return variantRowOf(folderRow, folder);
}

// The batch form of libraryFolderToRow; its values suit the placeholders of folderInsertSql().
void writeFolderRow(const LibraryFolder& folder, SqlRowBuffer& buffer)
{
    bufferRowOf(folderRow, folder, buffer);
}

const QString& folderInsertSql()
{
    // A folder row that exists already wins: folder rows are never rewritten.
    static const QString sql = [] {
        QStringList quoted;
        for (const QString& column : folderColumns())
            quoted.append(quoteSqlIdentifier(column));
        // One placeholder per column, eight at present, filled in the order of folderColumns(). OR
        // IGNORE makes SQLite skip a row that breaks a uniqueness or NOT NULL rule and carry on
        // with the statement, so a skipped folder raises no error.
        const QStringList marks(folderColumns().size(), u"?"_s);
        return u"INSERT OR IGNORE INTO folder ("_s + quoted.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s)
            + u')';
    }();
    return sql;
}

LibraryFolder folderFromRow(const SqlRow& row)
{
    return readRowOf<LibraryFolder>(folderRow, row, u"folder");
}

const QStringList& localPlaylistColumns()
{
    static const QStringList columns = rowColumnNames(localPlaylistRow);
    return columns;
}

SqlArgs localPlaylistOrderToRow(const LocalPlaylistOrder& order)
{
    return variantRowOf(localPlaylistRow, order);
}

// Both columns are required, so a NULL in either throws and gives no default order.
LocalPlaylistOrder localPlaylistOrderFromRow(const SqlRow& row)
{
    return readRowOf<LocalPlaylistOrder>(localPlaylistRow, row, u"local_playlist");
}
