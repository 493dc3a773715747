#include "core/Helpers.h"
#include "support/TestTask.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Helpers, Md5DigestsUtf8BytesInLowerCase)
{
    const struct
    {
        QString text;
        QString digest;
    } cases[] = {
        { u""_s, u"d41d8cd98f00b204e9800998ecf8427e"_s },
        { u"message digest"_s, u"f96b697d7cb7938d525a2f31aaf161d0"_s },
        // The UTF-8 bytes c3 a9, not the Latin-1 byte e9 (3406877694691ddd1dfb0aca54681407).
        { u"é"_s, u"66ddcd97cfdeabb2f6fb8a999b4bc76f"_s },
        { u"晴天"_s, u"cbbe546304037478ce0c36437d036711"_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(md5Hex(c.text), c.digest);
    }

    QTemporaryDir dir;
    QFile file(dir.filePath(u"cover.jpg"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    EXPECT_EQ(fileMd5Hex(file.fileName()), u"900150983cd24fb0d6963f7d28e17f72"_s);
    EXPECT_EQ(fileMd5Hex(dir.filePath(u"missing"_s)), QString());
}

TEST(Helpers, RandomAlphanumericUsesTheSixtyTwoCharacters)
{
    static const QRegularExpression alphanumeric(u"^[A-Za-z0-9]*$"_s);
    EXPECT_EQ(randomAlphanumeric(0), QString());
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString id = randomAlphanumeric(24);
        EXPECT_EQ(id.size(), 24);
        EXPECT_TRUE(alphanumeric.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 20);
}

TEST(Helpers, NullOrEmptyAndRegexMatch)
{
    EXPECT_TRUE(isNullOrEmpty(QString()));
    EXPECT_TRUE(isNullOrEmpty(std::optional<QString>()));
    EXPECT_TRUE(isNullOrEmpty(u"   "_s));
    EXPECT_TRUE(isNullOrEmpty(u"\t\n"_s));
    EXPECT_FALSE(isNullOrEmpty(u" a "_s));

    const QString dottedQuad = u"^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"_s;
    EXPECT_FALSE(regexHasMatch(dottedQuad, QString()));
    EXPECT_TRUE(regexHasMatch(dottedQuad, u"192.168.1.10"_s));
    EXPECT_FALSE(regexHasMatch(dottedQuad, u"nas.local"_s));
    EXPECT_TRUE(regexHasMatch(u"b"_s, u"abc"_s));
    EXPECT_FALSE(regexHasMatch(u"B"_s, u"abc"_s));
    EXPECT_FALSE(regexHasMatch(u"a.c"_s, u"a\nc"_s));
    EXPECT_FALSE(regexHasMatch(u"^c"_s, u"a\nc"_s));
    EXPECT_FALSE(regexHasMatch(u"(unclosed"_s, u"(unclosed"_s));
}

TEST(Helpers, FormatDateTimeTokens)
{
    const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9, 4));
    const struct
    {
        QString pattern;
        QString text;
    } cases[] = {
        { u"yyyy-MM-dd HH:mm:ss"_s, u"2024-03-05 07:08:09"_s },
        { u"yy/M/d H:m:s.SSS"_s, u"24/3/5 7:8:9.04"_s },
        { u"yyyy yy"_s, u"2024 yy"_s },
        { u"MM M"_s, u"03 M"_s },
        { u"HH:mm"_s, u"07:08"_s },
        { u"[x]"_s, u"[x]"_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(formatDatePattern(moment, c.pattern), c.text);
    }
    EXPECT_EQ(formatDateTime(moment), u"2024-03-05 07:08:09"_s);

    const QDateTime lyricTime(QDate(2024, 1, 1), QTime(0, 0).addMSecs(65'004));
    EXPECT_EQ(formatDatePattern(lyricTime, u"[mm:ss.SSS]"_s), u"[01:05.04]"_s);
    const QDateTime late(QDate(2024, 12, 25), QTime(23, 59, 58, 50));
    EXPECT_EQ(formatDatePattern(late, u"yyyy-MM-dd HH:mm:ss.SSS"_s), u"2024-12-25 23:59:58.50"_s);
    EXPECT_EQ(formatDatePattern(late.addMSecs(73), u"S"_s), u"123"_s);
}

TEST(Helpers, ParseLocalDateTime)
{
    const QDateTime instant(QDate(2024, 3, 5), QTime(7, 8, 9, 4), Qt::UTC);
    const struct
    {
        QString text;
        std::optional<QDateTime> expected;
    } cases[] = {
        { u"2024-03-05T07:08:09.004Z"_s, instant.toLocalTime() },
        { u"2024-03-05T07:08:09.004123Z"_s, instant.toLocalTime() },
        { u"2024-03-05T15:08:09.004+08:00"_s, instant.toLocalTime() },
        { u"2024-03-05 02:08:09,004-0500"_s, instant.toLocalTime() },
        { u"2024-03-05T07:08:09"_s, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::LocalTime) },
        { u"2024-03-05"_s, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime) },
        { u""_s, std::nullopt },
        { u"yesterday"_s, std::nullopt },
        { u"2024-13-05"_s, std::nullopt },
        { u"2024-02-30T00:00:00Z"_s, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QDateTime> parsed = parseLocalDateTime(c.text);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch());
            EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
        }
    }
    EXPECT_EQ(parseLocalDateTime(std::optional<QString>()), std::nullopt);
}

TEST(Helpers, DateFromEpochSeconds)
{
    const std::optional<QDateTime> epoch = dateFromEpochSeconds(u"0"_s);
    ASSERT_TRUE(epoch);
    EXPECT_EQ(epoch->toMSecsSinceEpoch(), 0);
    EXPECT_EQ(epoch->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(dateFromEpochSeconds(u"1709622489"_s)->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC));
    EXPECT_EQ(dateFromEpochSeconds(u"-86400"_s)->toUTC(), QDateTime(QDate(1969, 12, 31), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(dateFromEpochSeconds(QString()), std::nullopt);
    EXPECT_EQ(dateFromEpochSeconds(std::optional<QString>()), std::nullopt);
    for (const QString& bad : { u"12.5"_s, u"abc"_s, u"1e9"_s, u"8640000000001"_s, u"99999999999999999999999"_s }) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(dateFromEpochSeconds(bad), std::invalid_argument);
    }
    EXPECT_NO_THROW(dateFromEpochSeconds(u"8640000000000"_s));
}

TEST(Helpers, DebounceRunsOnceAfterTheLastCallOfABurst)
{
    int runs = 0;
    DebouncedAction action = debounce([&runs] { ++runs; }, 30);
    for (int i = 0; i < 5; ++i)
        action();
    EXPECT_TRUE(action.isPending());
    waitUntil([&] { return runs > 0; });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(action.isPending());

    // A moved debouncer still runs its action; a cancelled one does not.
    DebouncedAction moved = std::move(action);
    moved();
    waitUntil([&] { return runs > 1; });
    EXPECT_EQ(runs, 2);
    moved();
    moved.cancel();
    EXPECT_FALSE(moved.isPending());
}

TEST(Helpers, DeviceDescriptionSplitsTheModelAndSpellsChineseNames)
{
    const DeviceDescription mac = describeDevice(u"MacBookPro18,3"_s, u"studio"_s);
    EXPECT_EQ(mac.modelName, u"MacBookPro"_s);
    EXPECT_EQ(mac.modelNumber, u"18,3"_s);
    EXPECT_EQ(mac.computerName, u"studio"_s);

    const DeviceDescription chinese = describeDevice(u"ThinkPad X1 Carbon Gen 9"_s, u"张三的电脑"_s);
    EXPECT_EQ(chinese.modelName, u"ThinkPad X Carbon Gen "_s);
    EXPECT_EQ(chinese.modelNumber, u" 1   9"_s);
    EXPECT_EQ(chinese.computerName, u"zsddn"_s);
    EXPECT_EQ(describeDevice(u"x"_s, u"Mac 晴天-2"_s).computerName, u"Mac qt-2"_s);

    const DeviceDescription here = deviceDescription();
    EXPECT_FALSE(here.computerName.isEmpty());
}

TEST(Helpers, OrderingsPutEarlierFirst)
{
    const QDateTime t0 = QDateTime::currentDateTime();
    EXPECT_TRUE(compareByTime(std::pair { u"a"_s, t0 }, std::pair { u"b"_s, t0.addSecs(1) }));
    EXPECT_FALSE(compareByTime(std::pair { u"a"_s, t0.addSecs(1) }, std::pair { u"b"_s, t0 }));
    QList<int> list { 1, 2, 3 };
    clearList(list);
    EXPECT_TRUE(list.isEmpty());
}
