/*
 * Pins how enum values turn into indices, names and debug texts, and how indices and names turn
 * back into values. An index or name that matches nothing gives nullopt, not a default value. The
 * expected numbers are written out by hand, so inserting or moving a value before one of them
 * fails here.
 */
#include "core/Enums.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Stored indices refer to the declared order; these positions are the ones a
// reordering would silently break.
TEST(Enums, StoredIndicesFollowDeclaredOrder)
{
    EXPECT_EQ(enumFromIndex<MusicServerType>(4), MusicServerType::audioStation);
    EXPECT_EQ(enumFromIndex<MusicServerType>(5), MusicServerType::plex);
    EXPECT_EQ(enumFromIndex<AudioQuality>(4), AudioQuality::higher);
    EXPECT_EQ(enumFromIndex<PlayMode>(1), PlayMode::shuffle);
    EXPECT_EQ(enumFromIndex<SortType>(17), SortType::ratingDesc);
    EXPECT_EQ(enumFromIndex<SortType>(18), SortType::idAsc);
    // Twenty values make 0 to 19 the valid indices.
    EXPECT_EQ(enumCount<SortType>(), 20);
    EXPECT_EQ(enumFromIndex<MSExceptionType>(0), MSExceptionType::responseParseError);
    EXPECT_EQ(enumFromIndex<MSExceptionType>(12), MSExceptionType::twoFactorRequired);
    EXPECT_EQ(enumCount<MSExceptionType>(), 13);
    EXPECT_EQ(enumIndex(DownloadStatus::completed), 4);
}

TEST(Enums, IndexOutsideTheValuesIsNoValue)
{
    // plex at index 5 is the last server type, so 6 is the first index past the end.
    EXPECT_EQ(enumFromIndex<MusicServerType>(6), std::nullopt);
    EXPECT_EQ(enumFromIndex<MusicServerType>(-1), std::nullopt);
    EXPECT_EQ(enumFromIndex<OperationType>(1), std::nullopt);
}

TEST(Enums, NamesAndDebugTexts)
{
    EXPECT_EQ(enumName(MusicServerType::audioStation), u"audioStation"_s);
    EXPECT_EQ(enumDebugText(MusicServerType::audioStation), u"MusicServerType.audioStation"_s);
    EXPECT_EQ(enumDebugText(PlayMode::shuffle), u"PlayMode.shuffle"_s);
    // A value spelt around a C++ keyword still carries its own name.
    EXPECT_EQ(enumName(PopupMenuType::delete_), u"delete"_s);
    EXPECT_EQ(enumName(SortType::idDesc), u"idDesc"_s);
    EXPECT_EQ(enumNames<AudioFormat>(), (QStringList { u"origin"_s, u"mp3"_s, u"aac"_s, u"opus"_s }));

    QString text;
    // The temporary QDebug ends with this statement, so its text is in the string by the next
    // line.
    QDebug(&text).nospace() << DataTransferState::lowVersion;
    EXPECT_EQ(text, u"DataTransferState.lowVersion"_s);
}

TEST(Enums, EveryNameReadsBackToItsValue)
{
    for (MusicServerType value : enumValues<MusicServerType>())
        EXPECT_EQ(enumFromName<MusicServerType>(enumName(value)), value);
    for (PopupMenuType value : enumValues<PopupMenuType>())
        EXPECT_EQ(enumFromName<PopupMenuType>(enumName(value)), value);
    // Names must match exactly: the C++ spelling with its underscore, a different case and an
    // empty text are all refused.
    EXPECT_EQ(enumFromName<PopupMenuType>(u"delete_"), std::nullopt);
    EXPECT_EQ(enumFromName<MusicServerType>(u"AudioStation"), std::nullopt);
    EXPECT_EQ(enumFromName<MusicServerType>(u""), std::nullopt);
}
