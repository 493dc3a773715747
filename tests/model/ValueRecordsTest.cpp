/*
 * Checks that Pair compares and hashes by its first member alone, and that RecordDebugText builds
 * a Name{field: value} text through chained field calls.
 */
#include "model/ValueRecords.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ValueRecords, PairsAreTheSameByTheirFirstMember)
{
    const Pair<QString, int> a { u"song-1"_s, 1 };
    const Pair<QString, int> b { u"song-1"_s, 2 };
    const Pair<QString, int> c { u"song-2"_s, 1 };
    EXPECT_EQ(a, b);
    // A hashed set finds entries by hash before it compares them, so equal pairs must also hash
    // alike.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(a == c);

    // a and b share song-1, so three values leave two entries.
    QSet<Pair<QString, int>> set { a, b, c };
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(a.debugText(), u"Pair{first: song-1, second: 1}"_s);
}

TEST(ValueRecords, DebugTextJoinsFieldsInOrder)
{
    // This chain converts to QString without text(); an empty optional prints as null.
    const QString text = RecordDebugText(u"ScanStatus"_s)
                             .field(u"scanning"_s, false)
                             .field(u"count"_s, 12)
                             .field(u"folderCount"_s, std::optional<int>())
                             .field(u"lastScan"_s, u"2024-03-05"_s);
    EXPECT_EQ(text, u"ScanStatus{scanning: false, count: 12, folderCount: null, lastScan: 2024-03-05}"_s);
    EXPECT_EQ(RecordDebugText(u"MSErrorInfo"_s)
                  .field(u"type"_s, MSExceptionType::notFound)
                  .field(u"code"_s, u"SU_0004"_s)
                  .text(),
        u"MSErrorInfo{type: MSExceptionType.notFound, code: SU_0004}"_s);
    EXPECT_EQ(RecordDebugText(u"Empty"_s).text(), u"Empty{}"_s);
}
