/*
 * Checks how each settings group travels between its stored JSON text and the in-memory
 * AppSettings. A table of groups drives parameterized tests that write raw text, start the
 * settings over the same file, and compare the group's JSON with the expected text. A second table
 * feeds broken texts and expects defaults plus a backup copy. The remaining tests pin finer rules:
 * numbers given as text, shared play modes, the search history, the saved queue, and a store with
 * no file. Raw text has to be written before start(), because start() is what loads it.
 */
#include "SettingsTestSupport.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Getter = std::function<OrderedJson(AppSettings&)>;
using Saver = std::function<void(AppSettings&)>;

// One row of the table below. The three SettingsGroup tests each use part of it, and the
// malformed-text test borrows groupAbsent from the row with the same key. The texts are compared
// character by character, so field order and number form (20.0 rather than 20) are part of what a
// row asserts.
struct GroupCase
{
    // Also serves as the suffix of the test name, so it has to be unique in the table and hold
    // just letters, digits and underscores, as GoogleTest requires.
    QString key;
    // Serializes the live group in memory, not the stored text, so it shows what loading made of
    // that text.
    Getter get;
    // May be null, as for permission_settings; the save half of the round-trip test is then
    // skipped.
    Saver save;
    // The stored object is "{}": every key takes its key-absent default.
    QString keyAbsent;
    // Nothing is stored under the key.
    QString groupAbsent;
    // A stored text with no field at its default, in writer order.
    QString everyFieldSet;
    // What the save writes, when it differs (a group whose secrets stay out of the file).
    QString savedText = QString();
};

// GoogleTest finds this by argument-dependent lookup and prints the key for a failing case.
// Without it, a failure would show the raw bytes of the struct.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.key.toStdString();
}

// The table is built on the first call and lives until the program ends, so the iterator the
// malformed-text test takes into it stays valid.
const QList<GroupCase>& groupCases()
{
    // The two kinds of default differ in four groups, which is why a row carries both. With "{}"
    // stored, autoDownloadSongTypes is [], playingLyricColor is null, targetLanguage is 0 and the
    // play modes are 1; with nothing stored they are null, 4294967295, 1 and 0. When adding a
    // field, extend every text of the row at the position where the writer puts it.
    static const QList<GroupCase>
        cases {
            { u"player_settings"_s, [](AppSettings& s) { return s.playerSettings.toJson(); },
                [](AppSettings& s) { s.savePlayerSettings(); },
                uR"({"enableLockLyric":false,"enableStatusBarLyric":false,"enableDesktopLyric":false,"desktopLyricDisplayType":0,"desktopLyricOffset":20.0,"desktopLyricTextSize":14.0,"desktopLyricTextColor":4294967295,"desktopLyricOpacity":1.0,"enableSystemStatusBarLyric":false,"showAllSongList":false,"privacyVersion":1,"stopWhenSongFinished":false,"autoPlayOnStart":false,"macStatusBarWidth":300,"longAudioMinDuration":7,"excludeLongAudio":false,"saveLongAudioProgress":false,"volume":1.0})"_s,
                uR"({"enableLockLyric":false,"enableStatusBarLyric":false,"enableDesktopLyric":false,"desktopLyricDisplayType":0,"desktopLyricOffset":20.0,"desktopLyricTextSize":14.0,"desktopLyricTextColor":4294967295,"desktopLyricOpacity":1.0,"enableSystemStatusBarLyric":false,"showAllSongList":false,"privacyVersion":1,"stopWhenSongFinished":false,"autoPlayOnStart":false,"macStatusBarWidth":300,"longAudioMinDuration":7,"excludeLongAudio":false,"saveLongAudioProgress":false,"volume":1.0})"_s,
                uR"({"enableLockLyric":true,"enableStatusBarLyric":true,"enableDesktopLyric":true,"desktopLyricDisplayType":2,"desktopLyricOffset":32.5,"desktopLyricTextSize":18.0,"desktopLyricTextColor":4278255360,"desktopLyricOpacity":0.75,"enableSystemStatusBarLyric":true,"showAllSongList":true,"privacyVersion":2,"stopWhenSongFinished":true,"autoPlayOnStart":true,"macStatusBarWidth":420,"longAudioMinDuration":12,"excludeLongAudio":true,"saveLongAudioProgress":true,"volume":0.25})"_s },
            { u"transform_settings"_s, [](AppSettings& s) { return s.transformSettings.toJson(); },
                [](AppSettings& s) { s.saveTransformSettings(); },
                uR"({"forceOfflineMode":false,"allowMobileStream":false,"ngOnlineAudioQuality":2,"wifiOnlineAudioQuality":0,"transcodeFormats":1,"saveWhenStreaming":true,"autoDownloadSongTypes":[],"autoDownloadAudioQuality":0,"downloadLimit":2,"lastDownloadAudioQuality":0,"lastDownloadPath":null})"_s,
                uR"({"forceOfflineMode":false,"allowMobileStream":false,"ngOnlineAudioQuality":2,"wifiOnlineAudioQuality":0,"transcodeFormats":1,"saveWhenStreaming":true,"autoDownloadSongTypes":null,"autoDownloadAudioQuality":0,"downloadLimit":2,"lastDownloadAudioQuality":0,"lastDownloadPath":null})"_s, uR"({"forceOfflineMode":true,"allowMobileStream":true,"ngOnlineAudioQuality":3,"wifiOnlineAudioQuality":4,"transcodeFormats":3,"saveWhenStreaming":false,"autoDownloadSongTypes":["starred_music","song_list=42"],"autoDownloadAudioQuality":1,"downloadLimit":8,"lastDownloadAudioQuality":2,"lastDownloadPath":"/music/下载"})"_s },
            { u"replay_gain_settings"_s, [](AppSettings& s) { return s.replayGainSettings.toJson(); },
                [](AppSettings& s) { s.saveReplayGainSettings(); },
                uR"({"enable":false,"preferAlbumGain":true,"preAmplification":0.0})"_s,
                uR"({"enable":false,"preferAlbumGain":true,"preAmplification":0.0})"_s,
                uR"({"enable":true,"preferAlbumGain":false,"preAmplification":-3.5})"_s },
            { u"data_fetch_settings"_s, [](AppSettings& s) { return s.dataFetchSettings.toJson(); },
                [](AppSettings& s) { s.saveDataFetchSettings(); },
                uR"({"incrementalSync":true,"suggestionListId":"","suggestionSize":50,"fetchIntervalOfSongList":1,"fetchIntervalOfSong":1,"fetchIntervalOfAlbum":1,"fetchIntervalOfArtist":1,"lastFetchTimeOfFavorite":null})"_s,
                uR"({"incrementalSync":true,"suggestionListId":"","suggestionSize":50,"fetchIntervalOfSongList":1,"fetchIntervalOfSong":1,"fetchIntervalOfAlbum":1,"fetchIntervalOfArtist":1,"lastFetchTimeOfFavorite":null})"_s,
                uR"({"incrementalSync":false,"suggestionListId":"2026-12-15 aB3dE5gH7","suggestionSize":30,"fetchIntervalOfSongList":2,"fetchIntervalOfSong":3,"fetchIntervalOfAlbum":4,"fetchIntervalOfArtist":5,"lastFetchTimeOfFavorite":1765800000123})"_s },
            { u"permission_settings"_s, [](AppSettings& s) { return s.permissionSettings.toJson(); }, nullptr,
                uR"({"localNetwork":false})"_s, uR"({"localNetwork":false})"_s, uR"({"localNetwork":true})"_s },
            { u"theme_settings"_s, [](AppSettings& s) { return s.themeSettings.toJson(); },
                [](AppSettings& s) { s.saveThemeSettings(); },
                uR"({"themeType":0,"transparentWindow":true,"customBackground":null,"customBackgroundBlur":null,"primaryColor":null,"ignoreEmptyLine":true,"playingLyricColor":null,"playingLyricTextSize":16.0,"controllerStyle":0,"albumCoverStyle":0,"musicControllerOffset":0,"powerSaveMode":true,"playingLyricCenter":true})"_s,
                uR"({"themeType":0,"transparentWindow":true,"customBackground":null,"customBackgroundBlur":null,"primaryColor":null,"ignoreEmptyLine":true,"playingLyricColor":4294967295,"playingLyricTextSize":16.0,"controllerStyle":0,"albumCoverStyle":0,"musicControllerOffset":0,"powerSaveMode":true,"playingLyricCenter":true})"_s,
                uR"({"themeType":3,"transparentWindow":false,"customBackground":"/pics/bg.png","customBackgroundBlur":12.5,"primaryColor":4278206571,"ignoreEmptyLine":false,"playingLyricColor":4294901760,"playingLyricTextSize":22.0,"controllerStyle":1,"albumCoverStyle":1,"musicControllerOffset":24,"powerSaveMode":false,"playingLyricCenter":false})"_s },
            { u"personalization"_s, [](AppSettings& s) { return s.personalizationSettings.toJson(); },
                [](AppSettings& s) { s.savePersonalizationSettings(); },
                uR"({"autoOpenPlayingPage":true,"allowPlayWithOtherApps":false,"showHomeSuggestion":false,"homeSuggestionType":0,"artistGrid":false,"showTitleInControlBar":false,"doubleClickToPlay":false,"rewindSeconds":15,"tvMode":false})"_s,
                uR"({"autoOpenPlayingPage":true,"allowPlayWithOtherApps":false,"showHomeSuggestion":false,"homeSuggestionType":0,"artistGrid":false,"showTitleInControlBar":false,"doubleClickToPlay":false,"rewindSeconds":15,"tvMode":false})"_s,
                uR"({"autoOpenPlayingPage":false,"allowPlayWithOtherApps":true,"showHomeSuggestion":true,"homeSuggestionType":1,"artistGrid":true,"showTitleInControlBar":true,"doubleClickToPlay":true,"rewindSeconds":30,"tvMode":true})"_s },
            { u"display_settings"_s, [](AppSettings& s) { return s.displaySettings.toJson(); },
                [](AppSettings& s) { s.saveSettingsGroup(DisplaySettings::key, s.displaySettings.toJson()); },
                uR"({"autoWakeScreen":true})"_s, uR"({"autoWakeScreen":true})"_s, uR"({"autoWakeScreen":false})"_s },
            { u"window_frame_settings"_s, [](AppSettings& s) { return s.windowFrameSettings.toJson(); },
                [](AppSettings& s) { s.saveWindowFrameSettings(); }, uR"({"width":null,"height":null})"_s,
                uR"({"width":null,"height":null})"_s, uR"({"width":1280.5,"height":720.25})"_s },
            { u"gesture_settings"_s, [](AppSettings& s) { return s.gestureSettings.toJson(); },
                [](AppSettings& s) { s.saveGestureSettings(); },
                uR"({"doubleTapBarCover":false,"doubleTapBarLyric":false,"doubleTapNowPlayingList":false,"preferTranslationLyricBar":false})"_s,
                uR"({"doubleTapBarCover":false,"doubleTapBarLyric":false,"doubleTapNowPlayingList":false,"preferTranslationLyricBar":false})"_s,
                uR"({"doubleTapBarCover":true,"doubleTapBarLyric":true,"doubleTapNowPlayingList":true,"preferTranslationLyricBar":true})"_s },
            { u"custom_api"_s, [](AppSettings& s) { return s.customApiSettings.toJson(); },
                [](AppSettings& s) { s.saveCustomApiSettings(); },
                uR"({"authentication":null,"preferServerApi":true,"lyricUrl":null,"lyricConfirmUrl":null,"coverUrl":null,"requestAlbumCover":true,"requestArtistImage":true,"songDetailUrl":null,"songDetailPathRegex":null,"translationType":0,"translationAppId":null,"translationAppKey":null,"targetLanguage":0})"_s,
                uR"({"authentication":null,"preferServerApi":true,"lyricUrl":null,"lyricConfirmUrl":null,"coverUrl":null,"requestAlbumCover":true,"requestArtistImage":true,"songDetailUrl":null,"songDetailPathRegex":null,"translationType":0,"translationAppId":null,"translationAppKey":null,"targetLanguage":1})"_s,
                // Without its secrets: those have their own test.
                uR"({"authentication":null,"preferServerApi":false,"lyricUrl":"http://127.0.0.1:9/lyric","lyricConfirmUrl":"http://127.0.0.1:9/confirm","coverUrl":"http://127.0.0.1:9/cover","requestAlbumCover":false,"requestArtistImage":false,"songDetailUrl":"http://127.0.0.1:9/detail","songDetailPathRegex":"^/volume1,/music","translationType":2,"translationAppId":"2026001","translationAppKey":null,"targetLanguage":1})"_s,
                uR"({"preferServerApi":false,"lyricUrl":"http://127.0.0.1:9/lyric","lyricConfirmUrl":"http://127.0.0.1:9/confirm","coverUrl":"http://127.0.0.1:9/cover","requestAlbumCover":false,"requestArtistImage":false,"songDetailUrl":"http://127.0.0.1:9/detail","songDetailPathRegex":"^/volume1,/music","translationType":2,"translationAppId":"2026001","targetLanguage":1})"_s },
            { u"custom_content_settings"_s, [](AppSettings& s) { return s.customContentSettings.toJson(); },
                [](AppSettings& s) { s.saveCustomContentSettings(); },
                uR"({"lyricEndingTips":null,"listEndingTips":null,"hitokotoForList":null})"_s,
                uR"({"lyricEndingTips":null,"listEndingTips":null,"hitokotoForList":null})"_s,
                uR"({"lyricEndingTips":"下一首：{nTitle} - {nArtist}","listEndingTips":"That's all","hitokotoForList":["a","d"]})"_s },
            { u"lyrics"_s, [](AppSettings& s) { return s.lyricsSettings.toJson(); },
                [](AppSettings& s) { s.saveLyricsSettings(); }, uR"({"ignoreShortLyrics":false})"_s,
                uR"({"ignoreShortLyrics":false})"_s, uR"({"ignoreShortLyrics":true})"_s },
            { u"other"_s, [](AppSettings& s) { return s.otherSettings.toJson(); },
                [](AppSettings& s) { s.saveOtherSettings(); }, uR"({"debugMode":null})"_s, uR"({"debugMode":null})"_s,
                uR"({"debugMode":false})"_s },
            { u"sort_type_settings"_s, [](AppSettings& s) { return s.sortTypeSettings.toJson(); },
                [](AppSettings& s) { s.saveSettingsGroup(SortTypeSettings::key, s.sortTypeSettings.toJson()); },
                uR"({"albumSortType":1,"artistSortType":4,"allSongSortType":1,"localSongSortType":1,"starredSongSortType":10,"suggestSongSortType":1,"albumSongSortType":7,"songListSongSortType":18,"folderSortType":2,"genreSortType":2})"_s,
                uR"({"albumSortType":1,"artistSortType":4,"allSongSortType":1,"localSongSortType":1,"starredSongSortType":10,"suggestSongSortType":1,"albumSongSortType":7,"songListSongSortType":18,"folderSortType":2,"genreSortType":2})"_s,
                uR"({"albumSortType":0,"artistSortType":5,"allSongSortType":2,"localSongSortType":3,"starredSongSortType":9,"suggestSongSortType":6,"albumSongSortType":8,"songListSongSortType":19,"folderSortType":3,"genreSortType":17})"_s },
            { u"play_mode_settings"_s, [](AppSettings& s) { return s.playModeSettings.toJson(); },
                [](AppSettings& s) { s.savePlayModeSettings(); },
                uR"({"loopMode":false,"allSong":1,"localSong":1,"starredSong":1,"suggestSong":1,"albumSong":1,"folderSong":1,"artistSong":1})"_s,
                uR"({"loopMode":false,"allSong":0,"localSong":0,"starredSong":0,"suggestSong":0,"albumSong":0,"folderSong":0,"artistSong":0})"_s,
                uR"({"loopMode":true,"allSong":2,"localSong":0,"starredSong":2,"suggestSong":0,"albumSong":2,"folderSong":0,"artistSong":2})"_s },
        };
    return cases;
}

// Two bases are needed because SettingsFixture already derives from testing::Test, so
// WithParamInterface adds just the parameter. SetUp removes the preferences file, so a case begins
// with nothing stored. TearDown then searches the home folder for the known test secrets, so a
// group text that contained one would fail there.
class SettingsGroup : public SettingsFixture, public testing::WithParamInterface<GroupCase>
{
};

// An object that is present but empty goes through the per-field defaults. For play_mode_settings
// this gives 1 for allSong, where a missing group gives 0.
TEST_P(SettingsGroup, EmptyObjectGivesKeyAbsentDefaults)
{
    // start() opens a fresh store over the same file, so what is written here is read back from
    // the file and not from an object still in memory.
    writeRaw(GetParam().key, u"{}"_s);
    EXPECT_EQ(str(GetParam().get(start())), str(GetParam().keyAbsent));
}

// Covers two states that must load alike: no entry under the key, and an entry whose text is
// empty. An empty text is therefore neither malformed nor treated like "{}".
TEST_P(SettingsGroup, AbsentOrEmptyTextGivesGroupAbsentDefaults)
{
    EXPECT_EQ(str(GetParam().get(start())), str(GetParam().groupAbsent));
    // This goes through the store that the first start() opened. The next start() drops that
    // settings object and its store before reading again, so the second result can't be a leftover
    // of the first.
    writeRaw(GetParam().key, QString());
    EXPECT_EQ(str(GetParam().get(start())), str(GetParam().groupAbsent));
}

// Reading is checked first, then saving from the same in-memory object. As the row avoids the
// key-absent defaults, a field that is not read shows up as a difference instead of passing by
// luck.
TEST_P(SettingsGroup, EveryFieldSurvivesReadAndSave)
{
    writeRaw(GetParam().key, GetParam().everyFieldSet);
    // The reference is valid until the next start(), which destroys the object. The rest of the
    // test therefore works on this one start.
    AppSettings& settings = start();
    EXPECT_EQ(str(GetParam().get(settings)), str(GetParam().everyFieldSet));
    // A group without a saver has been checked as far as it can be: its text was read and
    // serialized back unchanged.
    if (!GetParam().save)
        return;
    // Replaces the stored text behind the settings object's back. Without this step the original
    // text would still be in the store, and a save that wrote nothing would pass the comparison
    // below.
    writeRaw(GetParam().key, u"{}"_s);
    GetParam().save(settings);
    // The custom_api row sets savedText, because its save leaves out the authentication and
    // translationAppKey fields altogether, while its toJson() still lists them as null. The other
    // rows expect the text they were loaded from.
    const QString saved = GetParam().savedText.isEmpty() ? GetParam().everyFieldSet : GetParam().savedText;
    EXPECT_EQ(str(readRaw(GetParam().key)), str(saved));
}

// The key becomes the end of the test name, as in
// Groups/SettingsGroup.EveryFieldSurvivesReadAndSave/lyrics, so one group can be run with a
// filter.
INSTANTIATE_TEST_SUITE_P(Groups, SettingsGroup, testing::ValuesIn(groupCases()),
    [](const testing::TestParamInfo<GroupCase>& info) { return info.param.key.toStdString(); });

// A malformed group falls back to its group-absent defaults, keeps the bad text
// under a backup key, and leaves the other groups alone.
struct MalformedCase
{
    // Used as the test name suffix in place of the key, since theme_settings appears in two rows
    // and GoogleTest rejects duplicate names.
    const char* name;
    // Needs a row in groupCases(), where the expected defaults come from. It should not be
    // "lyrics", because the test overwrites that group with a valid text.
    QString key;
    QString text;
};

// Shares the fixture with SettingsGroup but has its own parameter type, so the two tables can grow
// independently.
class MalformedGroup : public SettingsFixture, public testing::WithParamInterface<MalformedCase>
{
};

// Loading must not lose what the user had: the group runs on defaults while the unreadable text
// exists twice, under its own key and under the backup key.
TEST_P(MalformedGroup, FallsBackAndKeepsTheText)
{
    writeRaw(GetParam().key, GetParam().text);
    // A healthy neighbour with a value that differs from its default of false. If one bad group
    // made the whole load fall back, the last check would see false.
    writeRaw(u"lyrics"_s, uR"({"ignoreShortLyrics":true})"_s);
    writeRaw(u"version"_s, u"1"_s);
    AppSettings& settings = start();

    const auto& cases = groupCases();
    // Looks up the row of the broken group, so that the expected defaults are kept in one place
    // and not repeated per malformed text.
    const auto it
        = std::find_if(cases.begin(), cases.end(), [&](const GroupCase& c) { return c.key == GetParam().key; });
    // Has to stop the test on a miss, because the next line dereferences the iterator, and end()
    // must not be dereferenced.
    ASSERT_NE(it, cases.end());
    // Expects the group-absent defaults, not the key-absent ones. For the "[1,2]" case that means
    // play modes of 0, where "{}" would give 1.
    EXPECT_EQ(str(it->get(settings)), str(it->groupAbsent));
    EXPECT_EQ(str(readRaw(PreferencesStore::backupKey(GetParam().key))), str(GetParam().text));
    EXPECT_EQ(str(readRaw(GetParam().key)), str(GetParam().text)) << "the text stays until the group is saved";
    EXPECT_TRUE(settings.lyricsSettings.ignoreShortLyrics);
}

// The rows fail at different depths: text that doesn't parse, JSON that is no object, and single
// fields with a bad value. One bad field is enough to reset its whole group. "loud" is rejected
// although volume accepts number texts such as "0.5". The date row is one millisecond beyond
// 8,640,000,000,000,000, which is 100,000,000 days of 86,400,000 ms.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedGroup,
    testing::Values(MalformedCase { "NotJson", u"theme_settings"_s, uR"({"themeType":)"_s },
        MalformedCase { "NotAnObject", u"play_mode_settings"_s, u"[1,2]"_s },
        MalformedCase { "EnumOutOfRange", u"theme_settings"_s, uR"({"themeType":9})"_s },
        MalformedCase { "WrongType", u"personalization"_s, uR"({"rewindSeconds":"soon"})"_s },
        MalformedCase { "UnreadableNumberText", u"player_settings"_s, uR"({"volume":"loud"})"_s },
        MalformedCase {
            "DateOutOfRange", u"data_fetch_settings"_s, uR"({"lastFetchTimeOfFavorite":8640000000000001})"_s }),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Stored numbers may arrive as JSON texts or as integers where a double is kept. Both are
// converted on reading, and fields left out keep their defaults.
TEST_F(SettingsFixture, NumbersGivenAsTextsAreReadWhereAllowed)
{
    // desktopLyricTextSize is a plain integer on purpose, next to fields written as texts: 15 has
    // to become 15.0 just as "25" becomes 25.0.
    writeRaw(u"player_settings"_s,
        uR"({"volume":"0.5","desktopLyricDisplayType":"2","desktopLyricOffset":"25","desktopLyricTextSize":15,"desktopLyricOpacity":"0.8"})"_s);
    writeRaw(u"transform_settings"_s, uR"({"transcodeFormats":3})"_s);
    // The height is left out, so the group holds a width without a height; each side is optional
    // on its own.
    writeRaw(u"window_frame_settings"_s, uR"({"width":1280})"_s);
    AppSettings& settings = start();

    EXPECT_DOUBLE_EQ(settings.playerSettings.volume, 0.5);
    // The text "2" is first read as a number and then matched to the enum value, so enum fields
    // accept number texts too.
    EXPECT_EQ(settings.playerSettings.desktopLyricDisplayType, DesktopLyricDisplayType::singleLineWithTranslation);
    EXPECT_DOUBLE_EQ(settings.playerSettings.desktopLyricOffset, 25.0);
    EXPECT_DOUBLE_EQ(settings.playerSettings.desktopLyricTextSize, 15.0);
    EXPECT_DOUBLE_EQ(settings.playerSettings.desktopLyricOpacity, 0.8);
    EXPECT_EQ(settings.transformSettings.transcodeFormats, AudioFormat::opus);
    EXPECT_EQ(settings.windowFrameSettings.width, 1280.0);
    EXPECT_EQ(settings.windowFrameSettings.height, std::nullopt);

    // Enum values go back to the file as their number: opus was read from 3 and is written as 3.
    // The search text has no space after the colon because the writer's output is compact.
    settings.saveTransformSettings();
    EXPECT_TRUE(readRaw(u"transform_settings"_s)->contains(u"\"transcodeFormats\":3"_s));
}

// Callers ask with a kind name such as "song_list", and the settings map it to a field. The tests
// store one field per group, so each lookup shows whether it reached that field or another one's
// default.
TEST_F(SettingsFixture, ListKindsPickTheirFields)
{
    writeRaw(u"sort_type_settings"_s, uR"({"albumSortType":7})"_s);
    writeRaw(u"play_mode_settings"_s, uR"({"albumSong":2})"_s);
    AppSettings& settings = start();

    EXPECT_EQ(settings.sortTypeSettings.albumSortType, SortType::albumAsc);
    // Nothing was stored for this kind, so the answer is the key-absent default of
    // songListSongSortType, 18 in the table above.
    EXPECT_EQ(settings.sortTypeSettings.songSortTypeOf(u"song_list"_s), SortType::idAsc);
    // A kind without a sort field gives no value instead of a default, so callers have to handle
    // the empty optional.
    EXPECT_EQ(settings.sortTypeSettings.songSortTypeOf(u"artist_song"_s), std::nullopt);

    // Playlists and albums share one play mode; unknown kinds play in order.
    EXPECT_EQ(settings.playModeSettings.playModeFor(u"song_list"_s), PlayMode::one);
    // The group is present but lacks folderSong, so the key-absent default applies: 1, which is
    // shuffle. With no group stored it would be 0, which is all.
    EXPECT_EQ(settings.playModeSettings.playModeFor(u"folder"_s), PlayMode::shuffle);
    EXPECT_EQ(settings.playModeSettings.playModeFor(u"genre"_s), PlayMode::all);
    // Writing through the playlist kind must be visible through the album kind, since both read
    // the same field; a separate copy would still say PlayMode::one.
    settings.playModeSettings.setPlayModeFor(u"song_list"_s, PlayMode::all);
    EXPECT_EQ(settings.playModeSettings.playModeFor(u"album"_s), PlayMode::all);
}

// Covers the search history rules and the writing rule for login data: password and loginInfo are
// kept in memory but stay out of the saved text.
TEST_F(SettingsFixture, LibrarySettingsKeepTheSearchHistoryAndDropTheOldSecrets)
{
    writeRaw(u"version"_s, u"1"_s);
    writeRaw(u"library_settings"_s,
        uR"({"apiType":2,"mainHost":"http://127.0.0.1:8096","username":"ann","lastScanTime":"2024-03-01 10:20:30","searchHistory":["a","b","c","d","e"]})"_s);
    AppSettings& settings = start();
    // Bound as a non-const reference, so the edits below change the object the settings hold and
    // not a copy of it.
    LibrarySettings& library = settings.librarySettings->value();
    EXPECT_EQ(library.apiType, MusicServerType::jellyfin);
    // The stored date has no time zone, and the expected value is built without one as well, so
    // both sides are local time and the check does not depend on the machine's zone.
    EXPECT_EQ(library.lastScanTime, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));

    // Searching again for a known word moves it to the front instead of adding it twice: a, b, c,
    // d, e becomes e, a, b, c, d, still five entries.
    library.recordSearch(u"e"_s);
    EXPECT_EQ(library.searchHistory, (QStringList { u"e"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s }));
    // Five old entries plus ten new ones would make 15, but the history is capped at 10. The
    // newest stands first, so "9" leads, "0" is last, and the five letters have dropped off the
    // end.
    for (int i = 0; i < 10; ++i)
        library.recordSearch(QString::number(i));
    EXPECT_EQ(library.searchHistory.size(), 10);
    EXPECT_EQ(library.searchHistory.first(), u"9"_s);
    EXPECT_EQ(library.searchHistory.last(), u"0"_s);

    // Real secret values are set before saving. The checks below look for the field names, and
    // TearDown searches the files for the values themselves.
    library.password = testSecrets().at(0);
    library.loginInfo.insert(u"Token"_s, testSecrets().at(1));
    settings.saveLibrarySettings();
    const QString text = *readRaw(u"library_settings"_s);
    EXPECT_FALSE(text.contains(u"password"_s));
    EXPECT_FALSE(text.contains(u"loginInfo"_s));
    // The date is written back in the form it was read in, to the second and with a space between
    // date and time.
    EXPECT_TRUE(text.contains(u"\"lastScanTime\":\"2024-03-01 10:20:30\""_s));
}

// A queue needs few stored fields: what is missing is filled in on reading and then written out in
// full.
TEST_F(SettingsFixture, SavedQueueReadsWithItsDefaults)
{
    writeRaw(u"last_playlist"_s,
        uR"({"id":"q1","position":61000,"pageInfo":{"type":"album","id":"al-9","pageTitle":"Blue","isSmartPlaylist":"true"}})"_s);
    AppSettings& settings = start();
    // Has to stop the test when there is no queue, since the next line dereferences the optional.
    ASSERT_TRUE(settings.lastPlaylist);
    const SavedPlayQueue& queue = *settings.lastPlaylist;
    // A missing playMode means shuffle, which the JSON at the end writes as 1.
    EXPECT_EQ(queue.playMode, PlayMode::shuffle);
    EXPECT_TRUE(queue.effectiveIndices.isEmpty());
    EXPECT_EQ(queue.currentIndex, std::nullopt);
    EXPECT_EQ(queue.position, 61000);
    // The flag is stored as the text "true" and read as a bool. PageInfo takes its members in the
    // order type, title, subtitle, id, flag, which is also the order they are written in.
    EXPECT_EQ(queue.pageInfo, (PageInfo { u"album"_s, u"Blue"_s, QString(), u"al-9"_s, true }));
    // Defaults become explicit here: an empty list, a null index and an empty subtitle. The order
    // is the writer's own, so pageTitle comes before id although the stored text had them the
    // other way round.
    EXPECT_EQ(str(queue.toJson()),
        std::string(
            R"({"id":"q1","effectiveIndices":[],"currentIndex":null,"position":61000,"playMode":1,"pageInfo":{"type":"album","pageTitle":"Blue","pageSubTitle":"","id":"al-9","isSmartPlaylist":"true"}})"));
}

// The id is the one field a saved queue can't do without. A text lacking it counts as malformed,
// so there is no queue at all and the text is kept under the backup key.
TEST_F(SettingsFixture, SavedQueueWithoutItsIdIsNoQueue)
{
    writeRaw(u"last_playlist"_s, uR"({"position":5})"_s);
    EXPECT_FALSE(start().lastPlaylist);
    EXPECT_TRUE(readRaw(PreferencesStore::backupKey(u"last_playlist"_s)));
}

// Needs no fixture, as the conversion works on plain maps. It has to hold in both directions,
// because a page is rebuilt from the query made out of it.
TEST(PageInfoQuery, MissingKeysAreEmpty)
{
    EXPECT_EQ(pageInfoFromQuery(QMap<QString, QString>()), PageInfo());
    const PageInfo info { u"song_list"_s, u"Mix"_s, u"by me"_s, u"7"_s, false };
    EXPECT_EQ(pageInfoFromQuery(info.toQuery()), info);
    // The flag is written even when it is false, as text, so the query shows it explicitly.
    EXPECT_EQ(info.toQuery().value(u"isSmartPlaylist"_s), u"false"_s);
}

// Without a usable file the application must still start: loading ends with defaults, and saving
// is a quiet no-op instead of an error.
TEST(ClosedStore, ReadsDefaultsAndIgnoresSaves)
{
    // Built without a path, unlike the fixture's store. The store and the credentials are declared
    // before the settings that use them, so they are destroyed after them.
    PreferencesStore closed;
    MemoryCredentialStore credentials;
    AppSettings settings(closed, credentials);
    runTask(settings.loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
    EXPECT_EQ(settings.settingsVersion, 1);
    EXPECT_TRUE(settings.musicServerSettings->servers().isEmpty());
    // A closed store counts as having no group, so this is the group-absent default, not the
    // shuffle that "{}" would give.
    EXPECT_EQ(settings.playModeSettings.allSong, PlayMode::all);
    settings.saveThemeSettings();
    EXPECT_EQ(closed.readText(u"theme_settings"_s), std::nullopt);
}

} // namespace
