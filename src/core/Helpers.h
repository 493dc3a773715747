#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

// Small stateless helpers shared by the entity readers and the server clients.

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString md5Hex(const QString& text);
// MD5 of the file's whole content; empty when the file cannot be read.
QString fileMd5Hex(const QString& path);

// n characters drawn from the 62 letters and digits. The text becomes device and
// client identifiers, so it comes from the system's secure random source.
QString randomAlphanumeric(int count);

// True for a null or empty text and for one of only white space.
bool isNullOrEmpty(const QString& text);
inline bool isNullOrEmpty(const std::optional<QString>& text)
{
    return !text || isNullOrEmpty(*text);
}

// False for an empty text without looking at the pattern; otherwise whether the
// case-sensitive, single-line pattern matches anywhere. An invalid pattern matches
// nothing.
bool regexHasMatch(const QString& pattern, const QString& text);

// An ISO 8601 date-time ("2024-03-05", "2024-03-05T07:08:09.004Z",
// "2024-03-05 07:08:09+08:00") in local time; none for an empty or unreadable text.
// A text without a zone is read as local time.
std::optional<QDateTime> parseLocalDateTime(const QString& text);
inline std::optional<QDateTime> parseLocalDateTime(const std::optional<QString>& text)
{
    return text ? parseLocalDateTime(*text) : std::nullopt;
}

// A decimal number of seconds since 1970-01-01 00:00 UTC as a local date-time;
// none for an empty text. Throws std::invalid_argument for a text that is not a
// whole number or lies beyond the representable range (±8.64e15 ms).
std::optional<QDateTime> dateFromEpochSeconds(const QString& text);
inline std::optional<QDateTime> dateFromEpochSeconds(const std::optional<QString>& text)
{
    return text ? dateFromEpochSeconds(*text) : std::nullopt;
}

// Formats by the tokens yyyy/yy, M/MM, d/dd, H/HH, m/mm, s/ss, S/SSS. A long token
// pads to two digits; when a kind's long token is present its lone short tokens
// stay as they are. "SSS" pads to two digits only, as stored texts expect.
QString formatDatePattern(const QDateTime& dateTime, const QString& pattern);
inline QString formatDateTime(const QDateTime& dateTime, const QString& pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss"))
{
    return formatDatePattern(dateTime, pattern);
}

// Runs its action once, one delay after the last call of a burst. It owns its
// timer; destroying it cancels a pending run.
class DebouncedAction
{
public:
    DebouncedAction(std::function<void()> action, int delayMs);
    void operator()();
    void cancel();
    bool isPending() const;

private:
    std::unique_ptr<QTimer> m_timer;
};

inline DebouncedAction debounce(std::function<void()> action, int delayMs)
{
    return DebouncedAction(std::move(action), delayMs);
}

struct DeviceDescription
{
    QString modelName; // the hardware model without digits and commas
    QString modelNumber; // the hardware model without letters
    QString computerName;
};

// The description of this computer: the hardware model from the firmware tables
// (the system's product name where they cannot be read) and the host name with
// each Chinese character replaced by the initial of its pinyin reading.
DeviceDescription deviceDescription();
DeviceDescription describeDevice(const QString& modelIdentifier, const QString& computerName);

// Earlier first.
template<typename Key> bool compareByTime(const std::pair<Key, QDateTime>& a, const std::pair<Key, QDateTime>& b)
{
    return a.second < b.second;
}

// Earlier status change first: the oldest cache files go first.
bool compareByChangeTime(const QFileInfo& a, const QFileInfo& b);

template<typename List> void clearList(List& list)
{
    list.clear();
}
