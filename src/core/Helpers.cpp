/*
 * Hashes text and files with MD5, makes random identifiers, parses and formats dates, postpones an
 * action and describes this computer. The free functions stand alone and report trouble in
 * different ways: an unreadable file gives an empty text, an unreadable ISO date gives no value,
 * and a bad number of seconds throws. Both date parsers work out the instant in UTC when the input
 * fixes one, and convert to local time as the last step. DebouncedAction is the only type here
 * with state, a timer that needs a running event loop to fire.
 */
#include "core/Helpers.h"

#include "core/Pinyin.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

using namespace Qt::StringLiterals;

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString fileMd5Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads the device to its end. False means a read failed midway, and a digest of only part of
    // the file must not pass for the whole.
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString randomAlphanumeric(int count)
{
    static constexpr QStringView alphabet = u"AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890";
    QString text;
    if (count <= 0)
        return text;
    text.reserve(count);
    QRandomGenerator* random = QRandomGenerator::system();
    // bounded(62) draws an index from 0 to 61, so every letter and digit is equally likely.
    for (int i = 0; i < count; ++i)
        text.append(alphabet[random->bounded(int(alphabet.size()))]);
    return text;
}

bool isNullOrEmpty(const QString& text)
{
    return text.trimmed().isEmpty();
}

bool regexHasMatch(const QString& pattern, const QString& text)
{
    if (text.isEmpty())
        return false;
    const QRegularExpression expression(pattern);
    return expression.isValid() && expression.match(text).hasMatch();
}

std::optional<QDateTime> parseLocalDateTime(const QString& text)
{
    // Date, optional time with fraction, optional zone: "Z" or an offset.
    static const QRegularExpression iso(u"^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                                        u"(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                                        u"( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"_s);
    // Groups 1 to 3 hold the date, 4 to 6 the time, 7 the fraction, 8 the whole zone, 9 to 11 the
    // offset's sign, hours and minutes. Separators are optional, so "20240305" reads like
    // "2024-03-05".
    const QRegularExpressionMatch match = iso.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Brings the fraction to exactly three digits of milliseconds: "5" becomes "500", and "123456"
    // is cut to "123".
    const QString fraction = match.captured(7).left(3).leftJustified(3, u'0');
    // Groups that did not take part are empty and convert to 0, so a date alone means midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
        match.hasCaptured(7) ? fraction.toInt() : 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (!match.hasCaptured(8))
        return QDateTime(date, time, Qt::LocalTime);
    // The clock reading is taken as UTC first and then corrected by the offset. "Z" leaves group 9
    // uncaptured and needs no correction.
    QDateTime utc(date, time, Qt::UTC);
    if (match.hasCaptured(9)) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (minutes > 59)
            return std::nullopt;
        const int offset = (hours * 60 + minutes) * 60;
        // A zone ahead of UTC shows a later clock, so its offset is subtracted: 07:08:09+08:00
        // goes back 28800 seconds to 23:08:09 UTC on the day before.
        utc = utc.addSecs(match.captured(9) == u"-"_s ? offset : -offset);
    }
    return utc.toLocalTime();
}

std::optional<QDateTime> dateFromEpochSeconds(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression wholeNumber(u"^\\s*[+-]?\\d+\\s*$"_s);
    if (!wholeNumber.match(text).hasMatch())
        throw std::invalid_argument("not a whole number of seconds: " + text.toStdString());
    bool ok = false;
    const qint64 seconds = text.trimmed().toLongLong(&ok);
    // 100,000,000 days of 86,400 seconds, on either side of the epoch.
    constexpr qint64 limitSeconds = 8'640'000'000'000LL;
    // ok is false when the digits overflow 64 bits, which the pattern above cannot catch.
    if (!ok || seconds > limitSeconds || seconds < -limitSeconds)
        throw std::invalid_argument("seconds out of range: " + text.toStdString());
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
}

namespace {

QString twoDigits(int value)
{
    return value <= 9 ? u'0' + QString::number(value) : QString::number(value);
}

} // namespace

QString formatDatePattern(const QDateTime& dateTime, const QString& pattern)
{
    QString text = pattern;
    // "yyyy" contains "yy" too, so this test covers both and the longer token is looked for first.
    if (text.contains(u"yy"_s)) {
        const QString year = QString::number(dateTime.date().year());
        if (text.contains(u"yyyy"_s))
            text.replace(u"yyyy"_s, year);
        else
            text.replace(u"yy"_s, year.right(2));
    }
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Matching is case-sensitive, which keeps month (M) apart from minute (m). The inserted values
    // are digits, so a later token never matches inside an earlier result.
    const struct
    {
        QString shortToken;
        QString longToken;
        int value;
    } tokens[] = {
        { u"M"_s, u"MM"_s, date.month() },
        { u"d"_s, u"dd"_s, date.day() },
        { u"H"_s, u"HH"_s, time.hour() },
        { u"m"_s, u"mm"_s, time.minute() },
        { u"s"_s, u"ss"_s, time.second() },
        { u"S"_s, u"SSS"_s, time.msec() },
    };
    for (const auto& token : tokens) {
        if (!text.contains(token.shortToken))
            continue;
        if (text.contains(token.longToken))
            text.replace(token.longToken, twoDigits(token.value));
        else
            text.replace(token.shortToken, QString::number(token.value));
    }
    return text;
}

DebouncedAction::DebouncedAction(std::function<void()> action, int delayMs)
    : m_timer(std::make_unique<QTimer>())
{
    // With a single shot, one burst gives one run, and the timer then rests until the next call.
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    // The connection captures the action, not this object, so the debouncer can move.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), std::move(action));
}

void DebouncedAction::operator()()
{
    // Starting a running timer begins its interval again. With a delay of 300 ms, calls at 0, 100
    // and 200 ms run the action once, at about 500 ms.
    m_timer->start();
}

void DebouncedAction::cancel()
{
    m_timer->stop();
}

bool DebouncedAction::isPending() const
{
    return m_timer->isActive();
}

namespace {

QString hardwareModelIdentifier()
{
    QFile productName(u"/sys/devices/virtual/dmi/id/product_name"_s);
    if (productName.open(QIODevice::ReadOnly)) {
        // The trim drops the line break at the end of the file; a blank name falls through to the
        // system's product type.
        const QString model = QString::fromUtf8(productName.read(256)).trimmed();
        if (!model.isEmpty())
            return model;
    }
    return QSysInfo::productType();
}

} // namespace

// Characters that are neither ASCII letters, digits nor commas stay in both parts: "AB-12,3" gives
// the name "AB-" and the number "-12,3".
DeviceDescription describeDevice(const QString& modelIdentifier, const QString& computerName)
{
    static const QRegularExpression digitsAndCommas(u"[0-9,]"_s);
    static const QRegularExpression asciiLetters(u"[A-Za-z]"_s);
    QString modelName = modelIdentifier;
    QString modelNumber = modelIdentifier;
    modelName.remove(digitsAndCommas);
    modelNumber.remove(asciiLetters);
    return { modelName, modelNumber, pinyinInitials(computerName) };
}

DeviceDescription deviceDescription()
{
    return describeDevice(hardwareModelIdentifier(), QSysInfo::machineHostName());
}

bool compareByChangeTime(const QFileInfo& a, const QFileInfo& b)
{
    return a.metadataChangeTime() < b.metadataChangeTime();
}
