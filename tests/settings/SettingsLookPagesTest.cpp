/*
 * Drives the custom content, storage, custom background and lyric style pages through their shared
 * SettingsPageLogic interface, without any view. A test makes a page by name, sends it actions by
 * key, and reads the result back from its title, sections, extras and lists. Prompts, navigation,
 * theme and storage are fakes that record what a page asked for, while the settings are real and
 * live in a temporary file. What was stored is checked by reading that file into a second
 * AppSettings, so an edit held only by the page does not count. The custom content and background
 * pages keep a draft until Save or a reset, and the lyric style page stores each choice at once.
 */
#include "settings/SettingsLookPages.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "shell/ListModelBase.h"
#include "support/FakeNavigation.h"
#include "support/FakeStorageSpace.h"
#include "support/FakeThemeControl.h"
#include "support/FakeUserPrompts.h"
#include "support/ModelRows.h"
#include "support/TestTask.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The result points into the given list and is null when no row has the key. Using it within the
// same expression as a temporary list is fine, but a row kept longer needs a named list that
// outlives it.
const SettingsRow* rowOf(const QList<SettingsSection>& sections, const QString& key)
{
    return findRow(sections, key);
}

// The pages on one temporary settings file, read again as the next start would.
class LookPages : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setCurrentLanguage(AppLanguage::english);
        store = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*store, credentials);
        runTask(settings->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
        // The marks become prefixes of the recorded toasts, so a test can tell a success from a
        // failure by the text alone.
        prompts.successMark = u"ok:"_s;
        prompts.failureMark = u"fail:"_s;
        // A colour that is not among the lyric colours tested below, so a swatch showing it can
        // only have come from the theme.
        rootTheme.applied.primaryColor = 0xFF123456;
        context = std::make_shared<SettingsContext>(
            SettingsContext { .prompts = prompts, .navigation = navigation, .theme = rootTheme, .storage = storage });
        context->settings = settings.get();
        context->bus = &bus;
        // Counts the appearance events. The subscription is kept in a member for the length of the
        // test, and it is declared after the bus so that it ends before the bus is destroyed.
        appearance = bus.on<AppearanceChangedEvent>([this](const AppearanceChangedEvent&) { ++appearanceChanges; });
    }

    // A page that keeps a draft, or a save that did not happen, shows up here as the old value.
    // The new store is held by the fixture because the returned settings are built on it.
    std::unique_ptr<AppSettings> reread()
    {
        reopened = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        auto again = std::make_unique<AppSettings>(*reopened, credentials);
        runTask(again->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
        return again;
    }

    std::unique_ptr<SettingsPageLogic> page(const QString& name) { return makeSettingsLookPage(name, context); }

    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Makes missing folders on the way and fills the file with a plain byte, so the content is no
    // real picture. The failure check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value. The file is closed on return, so its full size is on disk.
    QString writeFile(const QString& name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'x'));
        return path;
    }

    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<PreferencesStore> reopened;
    std::unique_ptr<AppSettings> settings;
    EventBus bus;
    Subscription appearance;
    FakeUserPrompts prompts;
    FakeNavigation navigation;
    FakeThemeControl rootTheme;
    FakeStorageSpace storage;
    std::shared_ptr<SettingsContext> context;
    QStringList& toasts = prompts.toasts;
    QStringList& links = navigation.links;
    int appearanceChanges = 0;
};

// ---------------------------------------------------------------- custom content

TEST_F(LookPages, CustomContentIsStoredOnlyBySaveAndBlankTextsAreDropped)
{
    auto content = page(u"customContent"_s);
    EXPECT_EQ(content->title(), u"Custom Content"_s);
    // The outer spaces are part of the text and must survive. The two variables are then appended
    // to the draft, giving " Next: {nTitle}{nTitle}", and the same text is expected from the file.
    content->act(u"lyricEndingTips"_s, u" Next: "_s);
    content->act(u"appendVariable"_s, u"{nTitle}"_s);
    content->act(u"appendVariable"_s, u"{nTitle}"_s);
    EXPECT_EQ(content->extras().value(u"lyricEndingTips"_s).toString(), u" Next: {nTitle}{nTitle}"_s);
    content->act(u"listEndingTips"_s, u"   "_s);
    // Nothing is stored before Save.
    EXPECT_FALSE(reread()->customContentSettings.lyricEndingTips);
    content->act(u"save"_s, {});
    EXPECT_EQ(toasts, QStringList { u"ok:Save Success"_s });
    const CustomContentSettings stored = reread()->customContentSettings;
    EXPECT_EQ(stored.lyricEndingTips, std::optional<QString>(u" Next: {nTitle}{nTitle}"_s));
    // Three spaces are stored as no text at all, so a reader of the settings need not test for
    // blanks.
    EXPECT_FALSE(stored.listEndingTips);
    EXPECT_FALSE(stored.hitokotoForList);

    // A reopened page starts from what was stored; leaving without Save drops the edit.
    auto again = page(u"customContent"_s);
    EXPECT_EQ(again->extras().value(u"lyricEndingTips"_s).toString(), u" Next: {nTitle}{nTitle}"_s);
    // The page is destroyed with an emptied draft. Had leaving it saved anything, the stored text
    // would be gone from the file.
    again->act(u"lyricEndingTips"_s, u""_s);
    again.reset();
    EXPECT_TRUE(reread()->customContentSettings.lyricEndingTips);
}

TEST_F(LookPages, QuoteTypesKeepTheOrderSwitchedOnAndNoTypeMeansNoQuotes)
{
    auto content = page(u"customContent"_s);
    // The row that leads to the type selector exists only while the quotes are switched on, and
    // the explanation of the switch shows only while they are off.
    EXPECT_FALSE(rowOf(content->sections(), u"hitokotoConfig"_s));
    EXPECT_FALSE(rowOf(content->sections(), u"hitokoto"_s)->description.isEmpty());
    content->act(u"hitokoto"_s, true);
    EXPECT_TRUE(rowOf(content->sections(), u"hitokoto"_s)->on);
    EXPECT_TRUE(rowOf(content->sections(), u"hitokoto"_s)->description.isEmpty());
    // Switched on without a type, the save stores none: the switch is off next time.
    content->act(u"save"_s, {});
    EXPECT_FALSE(reread()->customContentSettings.hitokotoForList);
    EXPECT_FALSE(rowOf(page(u"customContent"_s)->sections(), u"hitokoto"_s)->on);

    // The selector is not a page of its own: the same object changes its title and sections until
    // closeSelector, so the draft is shared by both views.
    content->act(u"hitokotoConfig"_s, {});
    EXPECT_EQ(content->title(), u"Hitokoto Type Selector"_s);
    const QList<SettingsSection> selector = content->sections();
    ASSERT_EQ(selector.size(), 1);
    ASSERT_EQ(selector.at(0).rows.size(), 12);
    EXPECT_EQ(selector.at(0).rows.at(7).title, u"Film and Television"_s);
    // The types go on as c, a, k, and switching c off leaves a, k. The unknown key "zz" is ignored
    // and must not reach the stored list.
    content->act(u"type:c"_s, true);
    content->act(u"type:a"_s, true);
    content->act(u"type:k"_s, true);
    content->act(u"type:c"_s, false);
    content->act(u"type:zz"_s, true);
    EXPECT_TRUE(rowOf(content->sections(), u"type:a"_s)->on);
    content->act(u"closeSelector"_s, {});
    EXPECT_EQ(content->title(), u"Custom Content"_s);
    content->act(u"save"_s, {});
    EXPECT_EQ(reread()->customContentSettings.hitokotoForList, std::optional<QStringList>({ u"a"_s, u"k"_s }));
    content->act(u"openQuoteService"_s, {});
    EXPECT_EQ(links.size(), 1);

    // The texts are looked up when they are asked for, so a page that is already open follows a
    // change of language.
    setCurrentLanguage(AppLanguage::chinese);
    content->act(u"hitokotoConfig"_s, {});
    EXPECT_EQ(content->title(), u"「一言」接口配置"_s);
    EXPECT_EQ(content->sections().at(0).title, u"类型（可多选）"_s);
    EXPECT_EQ(content->sections().at(0).rows.at(11).title, u"抖机灵"_s);
    setCurrentLanguage(AppLanguage::english);
    // Off again: none is stored.
    content->act(u"closeSelector"_s, {});
    // Types a and k are still chosen in the draft, but with the switch off the save stores no
    // list.
    content->act(u"hitokoto"_s, false);
    content->act(u"save"_s, {});
    EXPECT_FALSE(reread()->customContentSettings.hitokotoForList);
}

// ---------------------------------------------------------------- storage

struct ShareCase
{
    qint64 audio, metadata, other;
    std::array<int, 3> shares;
};

class StorageSharesTable : public testing::TestWithParam<ShareCase>
{
};

TEST_P(StorageSharesTable, AddUpToAHundredWithoutANegativeShare)
{
    const ShareCase& c = GetParam();
    const std::array<int, 3> shares = storageShares({ c.audio, c.metadata, c.other });
    EXPECT_EQ(shares, c.shares);
    // The chart needs a full circle, so whatever rounding is used, the three parts must leave no
    // gap and no excess.
    EXPECT_EQ(shares[0] + shares[1] + shares[2], 100);
}

// With nothing counted the whole circle goes to "other", so there is no division by a zero total.
// Three equal sizes are 33.3 each: 33 three times is 99, and the missing point goes to the first.
// For 505, 494 and 1 the exact shares are 50.5, 49.4 and 0.1, which become 51, 49 and 0. The last
// case shows that a tiny size beside a huge one may read 0.
INSTANTIATE_TEST_SUITE_P(Usage, StorageSharesTable,
    testing::Values(ShareCase { 0, 0, 0, { 0, 0, 100 } }, ShareCase { 1, 1, 1, { 34, 33, 33 } },
        // Rounded up each, 51 + 50 would leave "other" at -1.
        ShareCase { 505, 494, 1, { 51, 49, 0 } }, ShareCase { 9, 0, 91, { 9, 0, 91 } },
        ShareCase { 1, 0, 0, { 100, 0, 0 } }, ShareCase { 1, 1'000'000'000'000, 1, { 0, 100, 0 } }));

TEST(StorageChart, TitlesFromTenPercentAndSectionsByAngle)
{
    // A slice below ten percent gets no title.
    EXPECT_EQ(storageShareTitle(9), QString());
    EXPECT_EQ(storageShareTitle(10), u"10%"_s);
    EXPECT_EQ(storageShareTitle(100), u"100%"_s);
    // At 3.6 degrees a percent, the sections run from 0 to 180, from 180 to 288 and from 288 to
    // 360. So 200 falls in the second and 359 in the third, and -10 is taken round the circle to
    // 350, also in the third. Off the ring the answer is -1 at any angle.
    const std::array<int, 3> shares { 50, 30, 20 };
    EXPECT_EQ(storageSectionAt(shares, 10, true), 0);
    EXPECT_EQ(storageSectionAt(shares, 200, true), 1);
    EXPECT_EQ(storageSectionAt(shares, 359, true), 2);
    EXPECT_EQ(storageSectionAt(shares, -10, true), 2);
    EXPECT_EQ(storageSectionAt(shares, 10, false), -1);
    // An empty section is never under the pointer.
    EXPECT_EQ(storageSectionAt({ 0, 0, 100 }, 0, true), 2);
}

TEST_F(LookPages, StoragePageShowsTheLastFiguresAtOnceThenTheNewCountAndCleans)
{
    // The earlier figures and the new count differ in every row, so the checks can tell which of
    // them is on show.
    storage.last = { 100, 0, 0 };
    storage.counted = { 512, 1024, 1536 };
    const QList<bool>& cleaned = storage.cleaned;
    auto storagePage = page(u"storage"_s);
    int redraws = 0;
    storagePage->onChanged = [&] { ++redraws; };
    ListModelBase* shares = storagePage->list(u"shares"_s);
    ASSERT_NE(shares, nullptr);
    // Watches the list while the count replaces its figures and the cleaning changes them, and
    // aborts the test if the model breaks the rules for item models.
    QAbstractItemModelTester tester(shares, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(storagePage->list(u"cards"_s), nullptr) << "the cards are the shares' rows";
    // Reads the row anew on each call, so one expression serves before and after the figures
    // change.
    const auto field
        = [&](int row, const char* role) { return rowsOf(shares).at(row).toMap().value(QString::fromLatin1(role)); };
    // The last figures at once, the new count when it is in.
    EXPECT_EQ(field(0, "size").toString(), u"100.00 B"_s);
    EXPECT_EQ(field(0, "shareTitle").toString(), u"100%"_s);
    QTest::qWait(100);
    // The count arrives as one redraw for the whole page, not one for each row.
    EXPECT_EQ(redraws, 1);
    ASSERT_EQ(shares->count(), 3);
    EXPECT_EQ(field(0, "size").toString(), u"512.00 B"_s);
    EXPECT_EQ(field(1, "size").toString(), u"1.00 KB"_s);
    EXPECT_EQ(field(2, "size").toString(), u"1.50 KB"_s);
    EXPECT_TRUE(field(1, "cleanable").toBool());
    EXPECT_FALSE(field(2, "cleanable").toBool());
    // 512 of 3072 bytes is 16.7 percent, rounded to 17.
    EXPECT_EQ(field(0, "shareTitle").toString(), u"17%"_s);
    // Each share keeps its key, legend and colour whatever the figures.
    const struct
    {
        const char16_t* key;
        const char16_t* legend;
        QColor color;
    } kept[] = {
        { u"audio", u"Audio", QColor(0xFF, 0x98, 0x00) },
        { u"metadata", u"Metadata", QColor(0x4C, 0xAF, 0x50) },
        { u"other", u"Other", QColor(0x9E, 0x9E, 0x9E) },
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(field(i, "key").toString(), QString::fromUtf16(kept[i].key));
        EXPECT_EQ(field(i, "legend").toString(), QString::fromUtf16(kept[i].legend));
        EXPECT_EQ(field(i, "color").value<QColor>(), kept[i].color);
    }

    // The shares are now 17, 33 and 50, so audio ends at 61.2 degrees and metadata at 180. An
    // angle of 90 is therefore in section 1.
    storagePage->act(u"touch"_s, QVariantMap { { u"degrees"_s, 90.0 }, { u"onRing"_s, true } });
    EXPECT_EQ(storagePage->extras().value(u"touchedSection"_s).toInt(), 1);
    storagePage->act(u"release"_s, {});
    EXPECT_EQ(storagePage->extras().value(u"touchedSection"_s).toInt(), -1);

    // A drain after each action lets one cleaning finish before the next is asked for.
    storagePage->act(u"clean:audio"_s, {});
    drain();
    storagePage->act(u"clean:metadata"_s, {});
    drain();
    storagePage->act(u"clean:other"_s, {});
    drain();
    // Audio is passed on as true and metadata as false. The request for "other" adds no entry, in
    // line with its row not being cleanable.
    EXPECT_EQ(cleaned, (QList<bool> { true, false }));
    EXPECT_EQ(field(0, "size").toString(), u"0 B"_s);
    EXPECT_EQ(field(1, "size").toString(), u"0 B"_s);
    // With both cleanable sizes at 0, "other" takes the full circle.
    EXPECT_EQ(field(2, "share").toInt(), 100);
}

// ---------------------------------------------------------------- custom background

TEST_F(LookPages, BackgroundImportSaveAndResetRoundTripAndLeaveOneUnsavedFile)
{
    const QString folder = dir.filePath(u"support/tl_caches/bg"_s);
    storage.backgrounds = folder;
    const int& notified = rootTheme.notified;
    const QString picture = writeFile(u"picked.png"_s, 4096);
    // Lists the folder afresh on each call. A folder that does not exist yet gives an empty list.
    const auto files = [&] { return QDir(folder).entryList(QDir::Files); };

    auto background = page(u"customBackground"_s);
    EXPECT_TRUE(background->extras().value(u"image"_s).toUrl().isEmpty());
    // An import without a picture reports a failure, and the next import works as usual.
    background->act(u"import"_s, QString());
    EXPECT_EQ(toasts, QStringList { u"fail:Import Failed"_s });
    background->act(u"import"_s, QUrl::fromLocalFile(picture));
    QTest::qWait(2);
    background->act(u"import"_s, QUrl::fromLocalFile(picture));
    // Picking again replaces the earlier unsaved copy.
    ASSERT_EQ(files().size(), 1);
    // The copy is named .jpg although a .png was picked, and its size is unchanged: the bytes are
    // copied as they are, not converted.
    EXPECT_TRUE(files().at(0).endsWith(u".jpg"_s));
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(files().at(0))).size(), 4096);
    // The blur is limited to 100, so 140 ends there. The label rounds 12.4 to 12, but the draft
    // and the file keep the fraction.
    background->act(u"blur"_s, 140.0);
    EXPECT_DOUBLE_EQ(background->extras().value(u"blur"_s).toDouble(), 100.0);
    background->act(u"blur"_s, 12.4);
    EXPECT_EQ(background->extras().value(u"blurText"_s).toString(), u"Blur Level: 12"_s);
    // Nothing is stored before Save.
    EXPECT_FALSE(reread()->themeSettings.customBackground);
    background->act(u"save"_s, {});
    // The theme is told once for the save. Neither the imports nor the blur moves before it told
    // the theme anything.
    EXPECT_EQ(notified, 1);
    ThemeSettings stored = reread()->themeSettings;
    ASSERT_TRUE(stored.customBackground);
    EXPECT_EQ(QFileInfo(*stored.customBackground).fileName(), files().at(0));
    EXPECT_DOUBLE_EQ(stored.customBackgroundBlur.value_or(-1), 12.4);
    // Closing the page after Save must leave the picture alone: it is no longer an unsaved copy
    // but the file the settings point to.
    background.reset();
    EXPECT_EQ(files().size(), 1);

    // A stored picture whose file is gone shows the program's own picture.
    QFile::remove(*stored.customBackground);
    EXPECT_TRUE(page(u"customBackground"_s)->extras().value(u"image"_s).toUrl().isEmpty());

    auto again = page(u"customBackground"_s);
    // Unlike the edits above, a reset is stored without a Save and tells the theme a second time.
    // The picture becomes unset, while the blur is stored as an explicit 0.
    again->act(u"reset"_s, {});
    EXPECT_EQ(toasts.last(), u"ok:Save Success"_s);
    EXPECT_EQ(notified, 2);
    stored = reread()->themeSettings;
    EXPECT_FALSE(stored.customBackground);
    EXPECT_EQ(stored.customBackgroundBlur, std::optional<double>(0.0));
    EXPECT_DOUBLE_EQ(again->extras().value(u"blur"_s).toDouble(), 0.0);
}

// ---------------------------------------------------------------- lyric style

TEST_F(LookPages, LyricStyleRowsAreStoredAndTheSampleHasSixTimedLines)
{
    auto style = page(u"lyricStyle"_s);
    const QVariantList sample = rowsOf(style->list(u"sample"_s));
    ASSERT_EQ(sample.size(), 6);
    EXPECT_EQ(sample.at(3).toMap().value(u"timeMs"_s).toLongLong(), 3000);
    EXPECT_FALSE(sample.at(3).toMap().value(u"translation"_s).toString().isEmpty());
    EXPECT_EQ(style->extras().value(u"currentIndex"_s).toInt(), 3);

    // Nothing stored: the theme's colour shows, no colour is marked.
    settings->themeSettings.playingLyricColor.reset();
    // The row points into the sections: they are kept while it is read.
    const QList<SettingsSection> unset = style->sections();
    const SettingsRow* color = rowOf(unset, u"lyricColor"_s);
    ASSERT_TRUE(color);
    // The swatch falls back to the primary colour of the applied theme, set in SetUp.
    EXPECT_EQ(color->swatch, QColor::fromRgba(0xFF123456));
    for (const SettingsMenuItem& item : color->menu)
        EXPECT_TRUE(item.enabled && !item.checked) << item.title.toStdString();
    // The value is an index into the colour menu. The choice is in the file at once, with no Save
    // action on this page.
    style->act(u"lyricColor"_s, 0);
    EXPECT_EQ(reread()->themeSettings.playingLyricColor, std::optional<quint32>(0xFFFFFFFF));
    EXPECT_TRUE(rowOf(style->sections(), u"lyricColor"_s)->menu.at(0).checked);
    style->act(u"lyricColor"_s, 11);
    // The menu is copied out before the temporary sections go away. The chosen colour is ticked
    // and disabled, so it cannot be picked twice, and the earlier choice has lost its tick.
    const QList<SettingsMenuItem> colors = rowOf(style->sections(), u"lyricColor"_s)->menu;
    EXPECT_TRUE(colors.at(11).checked && !colors.at(11).enabled);
    EXPECT_FALSE(colors.at(0).checked);
    EXPECT_EQ(style->extras().value(u"lyricColor"_s).value<QColor>(), QColor(0xFF, 0x98, 0x00));

    // A size not in the table reads Default, with no tick.
    settings->themeSettings.playingLyricTextSize = 18.0;
    const QList<SettingsSection> unlisted = style->sections();
    const SettingsRow* size = rowOf(unlisted, u"fontSize"_s);
    EXPECT_EQ(size->value, u"Default"_s);
    for (const SettingsMenuItem& item : size->menu)
        EXPECT_FALSE(item.checked);
    // Index 3 is Large, which the file check below finds stored as 24.
    style->act(u"fontSize"_s, 3);
    EXPECT_EQ(rowOf(style->sections(), u"fontSize"_s)->value, u"Large"_s);
    style->act(u"alignment"_s, false);
    EXPECT_EQ(rowOf(style->sections(), u"alignment"_s)->value, u"Left"_s);
    drain();
    // Four actions changed the look: two colours, the font size and the alignment. The values set
    // directly in the settings fired nothing, as the events come from the page's actions.
    EXPECT_EQ(appearanceChanges, 4);

    // The empty-line switch says so and fires nothing.
    style->act(u"ignoreEmptyLine"_s, false);
    drain();
    EXPECT_EQ(appearanceChanges, 4);
    // The list holds this one toast, so the four choices above were stored without any message.
    EXPECT_EQ(toasts, QStringList { u"ok:Operation successful"_s });
    const ThemeSettings stored = reread()->themeSettings;
    // The same orange as the swatch above, written as ARGB with full opacity.
    EXPECT_EQ(stored.playingLyricColor, std::optional<quint32>(0xFFFF9800));
    EXPECT_DOUBLE_EQ(stored.playingLyricTextSize, 24.0);
    EXPECT_FALSE(stored.playingLyricCenter);
    EXPECT_FALSE(stored.ignoreEmptyLine);

    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(style->title(), u"歌词样式"_s);
    // The stored size is unchanged and only its name is translated, so the value on show is not
    // part of what is saved.
    EXPECT_EQ(rowOf(style->sections(), u"fontSize"_s)->value, u"大"_s);
    setCurrentLanguage(AppLanguage::english);
}

} // namespace
