/*
 * Implements four settings pages as SettingsPageLogic subclasses, created by name through
 * makeSettingsLookPage, and the tables and calculations they use. A page describes itself through
 * title, sections, extras and list, and receives user actions in act as a key with a value, so the
 * keys built in the rows must match those tested in act. The pages differ in when they store:
 * custom content edits a private copy until its save key, lyric style writes the live settings at
 * once, and custom background leaves its values to a model. The storage page runs asynchronous
 * counts and cleanings and rebuilds its rows from each result.
 */
#include "settings/SettingsLookPages.h"

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "model/Lrc.h"
#include "preferences/AppSettings.h"
#include "settings/SettingsColors.h"
#include "shell/CustomBackgroundPageModel.h"
#include "shell/Formatting.h"
#include "shell/LyricTextLinesModel.h"

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Only the title and value are set; the other fields keep their defaults, and the caller may fill
// them in, as the colour menu does with the dot.
SettingsMenuItem choice(QString title, QVariant value)
{
    SettingsMenuItem entry;
    entry.title = std::move(title);
    entry.value = std::move(value);
    return entry;
}

// ---------------------------------------------------------------- custom content

// The page's own copy of the group: the fields, the switch and the selector
// change only this copy until Save.
class CustomContentPage : public SettingsPageLogic
{
public:
    explicit CustomContentPage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        // Absent texts become empty strings, but the type list stays optional because its two
        // empty states differ: no list means the switch is off, and an empty list means it is on
        // with no type chosen yet.
        if (const AppSettings* s = m_context->settings) {
            m_lyricTips = s->customContentSettings.lyricEndingTips.value_or(QString());
            m_listTips = s->customContentSettings.listEndingTips.value_or(QString());
            m_types = s->customContentSettings.hitokotoForList;
        }
    }

    QString title() const override
    {
        // One object serves two views, and m_selecting chooses between them here and in
        // sections().
        return m_selecting ? QCoreApplication::translate("SettingsLookPages", "Hitokoto Type Selector")
                           : QCoreApplication::translate("SettingsLookPages", "Custom Content");
    }

    QList<SettingsSection> sections() const override
    {
        if (m_selecting) {
            SettingsSection types { u"types"_s,
                QCoreApplication::translate("SettingsLookPages", "Type (Multiple Choice)"), {}, {}, {} };
            const QStringList chosen = m_types.value_or(QStringList());
            // The row's key carries the type's code after the "type:" prefix, which act() cuts off
            // again to find the type.
            for (const QuoteType& type : quoteTypes())
                types.rows.append(toggleRow(u"type:"_s + type.code,
                    QCoreApplication::translate("SettingsLookPages", type.text), chosen.contains(type.code)));
            return { types };
        }
        SettingsSection quotes { u"hitokoto"_s, {}, {}, {}, {} };
        quotes.rows.append(toggleRow(u"hitokoto"_s, QCoreApplication::translate("SettingsLookPages", "Hitokoto API"),
            m_types.has_value(),
            m_types ? QString()
                    : QCoreApplication::translate(
                        "SettingsLookPages", "After using the Hitokoto API, custom content will be invalid")));
        // The selector can be reached only while the switch is on, and act() tests the same
        // condition before opening it.
        if (m_types)
            quotes.rows.append(navigationRow(
                u"hitokotoConfig"_s, QCoreApplication::translate("SettingsLookPages", "API Configuration")));
        return { quotes };
    }

    QVariantMap extras() const override
    {
        return {
            { u"selecting"_s, m_selecting },
            { u"lyricEndingTips"_s, m_lyricTips },
            { u"listEndingTips"_s, m_listTips },
            { u"quoteServiceText"_s, QCoreApplication::translate("SettingsLookPages", "API data from ") },
            { u"quoteService"_s, quoteServiceAddress() },
        };
    }

    void act(const QString& key, const QVariant& value) override
    {
        if (key == u"lyricEndingTips"_s) {
            m_lyricTips = value.toString();
        } else if (key == u"listEndingTips"_s) {
            m_listTips = value.toString();
        } else if (key == u"appendVariable"_s) {
            // The variable is added at the end of the text, since the page does not know the
            // cursor's position.
            m_lyricTips += value.toString();
        } else if (key == u"hitokoto"_s) {
            // Switching on starts with an empty list. Types chosen earlier are dropped when the
            // switch goes off and do not come back when it is turned on again.
            m_types = value.toBool() ? std::optional<QStringList>(QStringList()) : std::nullopt;
        } else if (key == u"hitokotoConfig"_s) {
            m_selecting = m_types.has_value();
        } else if (key == u"closeSelector"_s) {
            m_selecting = false;
        } else if (key.startsWith(u"type:"_s)) {
            // The number 5 is the length of "type:", so "type:c" gives the code "c".
            toggleType(key.mid(5), value.toBool());
        } else if (key == u"openQuoteService"_s) {
            openAddress(quoteServiceAddress());
        } else if (key == u"save"_s) {
            save();
        }
    }

private:
    static QString quoteServiceAddress() { return u"https://hitokoto.cn/"_s; }

    void toggleType(const QString& code, bool on)
    {
        const bool known = std::any_of(
            quoteTypes().begin(), quoteTypes().end(), [&](const QuoteType& type) { return type.code == code; });
        // Codes outside the table are ignored, so a malformed key cannot put an unknown type into
        // the saved list.
        if (!known)
            return;
        QStringList list = m_types.value_or(QStringList());
        // The list keeps the order the types were switched on.
        list.removeAll(code);
        // The code was removed first, so it cannot appear twice, and one that is switched on again
        // moves to the end: with a, c in the list, b gives a, c, b, and a once more gives c, b, a.
        if (on)
            list.append(code);
        m_types = list;
    }

    static std::optional<QString> unlessBlank(const QString& text)
    {
        // A text that is not blank is kept as typed, spaces and all.
        return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
    }

    // Copies the page's three values into the shared group and saves it. Until this runs, leaving
    // the page discards the edits. Without settings it returns with no toast, so success is not
    // reported for nothing.
    void save()
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        CustomContentSettings& group = s->customContentSettings;
        group.lyricEndingTips = unlessBlank(m_lyricTips);
        group.listEndingTips = unlessBlank(m_listTips);
        // A switch left on without any chosen type is stored as absent, the same as off.
        group.hitokotoForList = m_types && !m_types->isEmpty() ? m_types : std::nullopt;
        // The quote model loads again when it hears the group was saved.
        s->saveCustomContentSettings();
        toastSuccess(QCoreApplication::translate("SettingsLookPages", "Save Success"));
    }

    QString m_lyricTips;
    QString m_listTips;
    std::optional<QStringList> m_types;
    bool m_selecting = false;
};

// ---------------------------------------------------------------- storage

// One share of the disk space: its section of the ring, its legend and its card.
struct StorageShareRow
{
    // Names the row for the list model; the two cleanable rows' keys also form the end of the
    // "clean:" actions.
    QString key;
    // A whole percentage; the three rows together make 100.
    int share = 0;
    // Above the section: "42%", empty for a small share.
    QString shareTitle;
    QColor color;
    QString legend;
    QString title;
    QString size;
    QString description;
    bool cleanable = false;
};

// Indexed in the same order as storageShares: audio, metadata, other.
const QColor storageColors[] = { QColor(0xFF, 0x98, 0x00), QColor(0x4C, 0xAF, 0x50), QColor(0x9E, 0x9E, 0x9E) };

// Shows the usage already known as soon as the page opens, then replaces it when the fresh count
// arrives. Counting and cleaning both end in showUsage, so the ring, the legend and the cards come
// from the same numbers.
class StoragePage : public SettingsPageLogic
{
public:
    explicit StoragePage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        showUsage(m_context->storage.usage());
        startTask(m_life, m_context->storage.count(), std::function<void(StorageUsage)>([this](StorageUsage usage) {
            showUsage(usage);
            changed();
        }));
    }

    QString title() const override { return QCoreApplication::translate("SettingsLookPages", "Storage Management"); }
    QList<SettingsSection> sections() const override { return {}; }

    QVariantMap extras() const override
    {
        return {
            { u"touchedSection"_s, m_touched },
            { u"cleanText"_s, QCoreApplication::translate("SettingsLookPages", "Clean") },
            { u"cleaning"_s, m_cleaning },
        };
    }

    ListModelBase* list(const QString& name) const override { return name == u"shares"_s ? m_shares.get() : nullptr; }

    void act(const QString& key, const QVariant& value) override
    {
        if (key == u"touch"_s) {
            const QVariantMap point = value.toMap();
            // The shares are worked out again from m_usage, the same source the rows were built
            // from, so the section found matches the ring on screen.
            m_touched = storageSectionAt(
                storageShares(m_usage), point.value(u"degrees"_s).toDouble(), point.value(u"onRing"_s).toBool());
        } else if (key == u"release"_s) {
            // The value -1 means that no section is touched.
            m_touched = -1;
        } else if ((key == u"clean:audio"_s || key == u"clean:metadata"_s) && !m_cleaning) {
            // Blocks a second cleaning until this one ends. Both callbacks below must reset the
            // flag, because after a failure that left it set, no further cleaning could start from
            // this page.
            m_cleaning = true;
            StorageSpace& storage = m_context->storage;
            startTask(m_life, key == u"clean:audio"_s ? storage.cleanSongs() : storage.cleanImages(),
                std::function<void(StorageUsage)>([this](StorageUsage usage) {
                    // The cleaning returns the new usage, so no separate count is needed
                    // afterwards.
                    showUsage(usage);
                    m_cleaning = false;
                    changed();
                }),
                [this](const TaskFailure& failure) {
                    logError(u"清理缓存失败："_s + failure.text);
                    m_cleaning = false;
                    changed();
                });
        }
    }

private:
    // The three shares in ring order, each with its legend and its card.
    void showUsage(const StorageUsage& usage)
    {
        // Kept for the touch action, which needs the numbers again after the rows have been built.
        m_usage = usage;
        const std::array<int, 3> shares = storageShares(usage);
        const QString legend[] = { QCoreApplication::translate("SettingsLookPages", "Audio"),
            QCoreApplication::translate("SettingsLookPages", "Metadata"),
            QCoreApplication::translate("SettingsLookPages", "Other") };
        const qint64 bytes[] = { usage.songBytes, usage.metadataBytes, usage.systemBytes };
        const QString titles[] = { QCoreApplication::translate("SettingsLookPages", "Audio Files (Cache)"),
            QCoreApplication::translate("SettingsLookPages", "Metadata"),
            QCoreApplication::translate("SettingsLookPages", "Other Data") };
        const QString descriptions[] = {
            QCoreApplication::translate(
                "SettingsLookPages", "Does not include downloaded files, cleaning will make them unplayable locally"),
            QCoreApplication::translate("SettingsLookPages",
                "Metadata is temporary data generated during the use of the app, cleaning does not affect normal use "
                "of the app"),
            QCoreApplication::translate("SettingsLookPages",
                "Other data includes offline files, resources, etc. required for system operation, this part of data "
                "cannot be cleaned"),
        };
        const QString keys[] = { u"audio"_s, u"metadata"_s, u"other"_s };
        QList<StorageShareRow> rows;
        // The arrays above, the shares and storageColors are parallel, so a change of order in one
        // has to be made in all of them. Only the first two rows, audio and metadata, can be
        // cleaned.
        for (int i = 0; i < 3; ++i) {
            rows.append({ .key = keys[i],
                .share = shares.at(i),
                .shareTitle = storageShareTitle(shares.at(i)),
                .color = storageColors[i],
                .legend = legend[i],
                .title = titles[i],
                .size = formatByteSize(bytes[i], 2),
                .description = descriptions[i],
                .cleanable = i < 2 });
        }
        m_shares->assign(std::move(rows), [](const StorageShareRow& row) { return row.key; });
    }

    StorageUsage m_usage;
    // Created by its member initialiser and therefore ready before the constructor's body runs,
    // where showUsage already fills it.
    std::unique_ptr<RowListModel<StorageShareRow>> m_shares
        = std::make_unique<RowListModel<StorageShareRow>>(QList<RowListModel<StorageShareRow>::Role> {
            { "key", [](const StorageShareRow& r) { return r.key; } },
            { "share", [](const StorageShareRow& r) { return r.share; } },
            { "shareTitle", [](const StorageShareRow& r) { return r.shareTitle; } },
            { "color", [](const StorageShareRow& r) { return r.color; } },
            { "legend", [](const StorageShareRow& r) { return r.legend; } },
            { "title", [](const StorageShareRow& r) { return r.title; } },
            { "size", [](const StorageShareRow& r) { return r.size; } },
            { "description", [](const StorageShareRow& r) { return r.description; } },
            { "cleanable", [](const StorageShareRow& r) { return r.cleanable; } },
        });
    int m_touched = -1;
    bool m_cleaning = false;
};

// ---------------------------------------------------------------- custom background

class CustomBackgroundPage : public SettingsPageLogic
{
public:
    explicit CustomBackgroundPage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        // Without settings no model is made: the page then shows no picture and a blur of 0, and
        // act() ignores every key.
        if (m_context->settings)
            m_model = std::make_unique<CustomBackgroundPageModel>(
                *m_context->settings, m_context->storage.backgroundsFolder(), nullptr);
    }

    QString title() const override { return QCoreApplication::translate("SettingsLookPages", "Custom Background"); }
    QList<SettingsSection> sections() const override { return {}; }

    QVariantMap extras() const override
    {
        const QString path = m_model ? m_model->imagePathText() : QString();
        const double blur = m_model ? m_model->blur() : 0.0;
        // A path whose file is gone shows the program's own picture.
        const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
        return {
            { u"image"_s, exists ? QUrl::fromLocalFile(path) : QUrl() },
            { u"blur"_s, blur },
            { u"blurText"_s,
                QCoreApplication::translate("SettingsLookPages", "Blur Level: ") + QString::number(blur, 'f', 0) },
        };
    }

    void act(const QString& key, const QVariant& value) override
    {
        if (!m_model)
            return;
        if (key == u"blur"_s) {
            // The blur is kept between 0 and 100; a value that is not a number converts to 0.
            m_model->setBlur(std::clamp(value.toDouble(), 0.0, 100.0));
        } else if (key == u"import"_s) {
            importImage(value);
        } else if (key == u"save"_s) {
            // The model stores first and the theme is told afterwards in afterStore, so whoever
            // reacts to the change can already read the new values.
            m_model->save();
            afterStore();
        } else if (key == u"reset"_s) {
            m_model->reset();
            afterStore();
        }
    }

private:
    void importImage(const QVariant& picked)
    {
        const QUrl url = picked.toUrl();
        const QString file = url.isLocalFile() ? url.toLocalFile() : picked.toString();
        if (file.isEmpty() || !m_model->pickImage(file)) {
            m_context->prompts.showFailureToast(QCoreApplication::translate("SettingsLookPages", "Import Failed"));
        }
    }

    void afterStore()
    {
        m_context->theme.appearanceChanged();
        toastSuccess(QCoreApplication::translate("SettingsLookPages", "Save Success"));
    }

    std::unique_ptr<CustomBackgroundPageModel> m_model;
};

// ---------------------------------------------------------------- lyric style

class LyricStylePage : public SettingsPageLogic
{
public:
    explicit LyricStylePage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        // Builds the preview from the two sample texts. Each main line finds its translation by
        // exactly equal time, so the line at 00:03.000 gets the translation with that same tag,
        // and a line without a partner gets an empty one.
        const ParsedLrc main = parseLrc(lyricStyleSample(), false);
        const ParsedLrc translation = parseLrc(lyricStyleSampleTranslation(), false);
        QHash<qint64, QString> translated;
        for (const auto& [time, texts] : translation.textsByTime)
            translated.insert(time, texts.join(u' '));
        QList<LyricTextLine> sample;
        for (const auto& [time, texts] : main.sortedByTime())
            sample.append({ time, texts.join(u' '), translated.value(time) });
        m_sample = std::make_unique<LyricTextLinesModel>(std::move(sample));
    }

    QString title() const override { return QCoreApplication::translate("SettingsLookPages", "Lyrics style"); }

    // Returns a copy, or the defaults without settings, so the page can always be drawn. Changes
    // have to go through the reference taken in act(), as a write to this copy would be lost.
    ThemeSettings theme() const
    {
        return m_context->settings ? m_context->settings->themeSettings : ThemeSettings::groupAbsent();
    }

    // The stored lyric colour wins; while none has been stored, the theme's current primary colour
    // is shown.
    QColor shownColor() const
    {
        const std::optional<quint32> stored = theme().playingLyricColor;
        if (stored)
            return QColor::fromRgba(*stored);
        return QColor::fromRgba(m_context->theme.current().primaryColor);
    }

    QList<SettingsSection> sections() const override
    {
        const ThemeSettings t = theme();
        SettingsSection style { u"style"_s, {}, {}, {}, {} };
        style.rows.append(toggleRow(u"ignoreEmptyLine"_s,
            QCoreApplication::translate("SettingsLookPages", "Ignore empty line"), t.ignoreEmptyLine));

        QList<SettingsMenuItem> colors;
        int currentColor = -1;
        const QList<ColorChoice>& options = primaryColorChoices();
        for (int i = 0; i < options.size(); ++i) {
            // The lyric's "Default" is white, stored as white.
            const quint32 value = options.at(i).color.value_or(0xFFFFFFFF);
            // The entry's value is its position in the table, which act() checks and turns back
            // into a colour.
            SettingsMenuItem entry = choice(options.at(i).name(), i);
            entry.dot = QColor::fromRgba(value);
            colors.append(entry);
            // An absent stored colour equals no entry, so nothing is ticked in the menu while the
            // swatch still shows the theme's colour. The same goes for a stored colour outside the
            // table.
            if (currentColor < 0 && t.playingLyricColor == value)
                currentColor = i;
        }
        SettingsRow color
            = menuRow(u"lyricColor"_s, QCoreApplication::translate("SettingsLookPages", "Current lyric color"), {},
                colors, currentColor < 0 ? QVariant() : QVariant(currentColor));
        color.swatch = shownColor();
        style.rows.append(color);

        QList<SettingsMenuItem> sizes;
        int currentSize = -1;
        for (int i = 0; i < lyricFontSizes().size(); ++i) {
            const LyricFontSize& size = lyricFontSizes().at(i);
            sizes.append(choice(QCoreApplication::translate("SettingsLookPages", size.text), i));
            // The stored size must equal a table entry exactly: 20 selects "Medium", while 18
            // selects nothing and the row falls back to the text "Default".
            if (currentSize < 0 && size.size == t.playingLyricTextSize)
                currentSize = i;
        }
        const QString sizeName = currentSize < 0
            ? QCoreApplication::translate("SettingsLookPages", "Default")
            : QCoreApplication::translate("SettingsLookPages", lyricFontSizes().at(currentSize).text);
        style.rows.append(menuRow(u"fontSize"_s, QCoreApplication::translate("SettingsLookPages", "Font size"),
            sizeName, sizes, currentSize < 0 ? QVariant() : QVariant(currentSize)));

        const QString centre = QCoreApplication::translate("SettingsLookPages", "Center");
        const QString left = QCoreApplication::translate("SettingsLookPages", "Left");
        // Here the values are booleans, not positions, and act() stores them directly as the
        // centred flag.
        style.rows.append(menuRow(u"alignment"_s, QCoreApplication::translate("SettingsLookPages", "Alignment"),
            t.playingLyricCenter ? centre : left, { choice(centre, true), choice(left, false) }, t.playingLyricCenter));
        return { style };
    }

    QVariantMap extras() const override
    {
        const ThemeSettings t = theme();
        return {
            // The position 3000 ms makes the fourth line the current one.
            { u"currentIndex"_s, 3 },
            { u"lyricColor"_s, shownColor() },
            { u"textSize"_s, t.playingLyricTextSize },
            { u"centred"_s, t.playingLyricCenter },
        };
    }

    void act(const QString& key, const QVariant& value) override
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        // A reference to the live group: each accepted action takes effect and is saved at once,
        // with no separate save step.
        ThemeSettings& t = s->themeSettings;
        // This switch saves and confirms with a toast but returns before fireAppearanceChanged,
        // unlike the colour, size and alignment below.
        if (key == u"ignoreEmptyLine"_s) {
            t.ignoreEmptyLine = value.toBool();
            s->saveThemeSettings();
            toastSuccess(QCoreApplication::translate("SettingsLookPages", "Operation successful"));
            return;
        }
        if (key == u"lyricColor"_s) {
            const int index = value.toInt();
            // A position outside the table returns before anything is written or saved.
            if (index < 0 || index >= primaryColorChoices().size())
                return;
            // Choosing "Default" stores white, not an absent colour, so after any choice
            // shownColor() no longer follows the theme.
            t.playingLyricColor = primaryColorChoices().at(index).color.value_or(0xFFFFFFFF);
        } else if (key == u"fontSize"_s) {
            const int index = value.toInt();
            if (index < 0 || index >= lyricFontSizes().size())
                return;
            t.playingLyricTextSize = lyricFontSizes().at(index).size;
        } else if (key == u"alignment"_s) {
            t.playingLyricCenter = value.toBool();
        } else {
            // An unknown key must not reach the save and the change signal below.
            return;
        }
        s->saveThemeSettings();
        fireAppearanceChanged();
    }

    ListModelBase* list(const QString& name) const override { return name == u"sample"_s ? m_sample.get() : nullptr; }

private:
    std::unique_ptr<LyricTextLinesModel> m_sample;
};

} // namespace

// Creates the logic for a page name, and a new page needs its own branch here. An unknown name
// gives null, which the caller has to handle.
std::unique_ptr<SettingsPageLogic> makeSettingsLookPage(
    const QString& name, const std::shared_ptr<const SettingsContext>& context)
{
    if (name == u"customContent"_s)
        return std::make_unique<CustomContentPage>(context);
    if (name == u"storage"_s)
        return std::make_unique<StoragePage>(context);
    if (name == u"customBackground"_s)
        return std::make_unique<CustomBackgroundPage>(context);
    if (name == u"lyricStyle"_s)
        return std::make_unique<LyricStylePage>(context);
    return nullptr;
}

// The codes are what the settings store and what the row keys carry, so changing one would orphan
// saved choices. The texts are only marked here and are translated when the selector is shown.
const QList<QuoteType>& quoteTypes()
{
    static const QList<QuoteType> types {
        { u"a"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Animation") },
        { u"b"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Comic") },
        { u"c"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Game") },
        { u"d"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Literature") },
        { u"e"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Original") },
        { u"f"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "From Internet") },
        { u"g"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Other") },
        { u"h"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Film and Television") },
        { u"i"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Poetry") },
        { u"j"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Netease Cloud") },
        { u"k"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Philosophy") },
        { u"l"_s, QT_TRANSLATE_NOOP("SettingsLookPages", "Joke") },
    };
    return types;
}

// Turns byte counts into whole percentages that add up to exactly 100, by rounding down and giving
// the missing points to the largest remainders. Three equal counts give 33.33 each: the floors
// make 99, the tie goes to the first, and the result is 34, 33, 33. Counts of 995, 4 and 1 give
// floors of 99, 0 and 0, and 99.5 has the largest remainder, so the result is 100, 0, 0.
std::array<int, 3> storageShares(const StorageUsage& usage)
{
    // A negative count is treated as zero; otherwise it would shrink the total and push the other
    // shares above 100.
    const qint64 bytes[] = { std::max<qint64>(usage.songBytes, 0), std::max<qint64>(usage.metadataBytes, 0),
        std::max<qint64>(usage.systemBytes, 0) };
    const qint64 total = bytes[0] + bytes[1] + bytes[2];
    // With nothing counted the whole ring goes to "other", which also avoids a division by zero
    // below.
    if (total <= 0)
        return { 0, 0, 100 };
    // Rounding each share up, as a ceiling would, can pass 100 and leave
    // "other" below zero; the floors plus the largest remainders add up exactly.
    std::array<int, 3> shares {};
    std::array<long double, 3> remainders {};
    int given = 0;
    for (int i = 0; i < 3; ++i) {
        // The count is converted before it is multiplied by 100, so a very large one cannot
        // overflow the 64-bit integer.
        const long double exact = static_cast<long double>(bytes[i]) * 100.0L / static_cast<long double>(total);
        shares[i] = static_cast<int>(std::floor(exact));
        remainders[i] = exact - shares[i];
        given += shares[i];
    }
    std::array<int, 3> order { 0, 1, 2 };
    // The sort is stable, so equal remainders keep the ring's order and the same usage always
    // gives the same shares.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return remainders[a] > remainders[b]; });
    // Three remainders, each below 1, sum to less than 3, so at most two points are missing and
    // the loop ends before any share gets a second one.
    for (int i = 0; given < 100 && i < 3; ++i, ++given)
        ++shares[order[i]];
    return shares;
}

// A share of 10 gives "10%", while 9 and below give an empty text.
QString storageShareTitle(int share)
{
    return share > 9 ? QString::number(share) + u"%"_s : QString();
}

// Finds the ring section under an angle, or -1 when the point is off the ring or no section covers
// it. Shares of 50, 30 and 20 end at 180, 288 and 360 degrees, so 200 falls into section 1. An
// angle on a border belongs to the following section: 180 also gives 1.
int storageSectionAt(const std::array<int, 3>& shares, double degrees, bool onRing)
{
    if (!onRing)
        return -1;
    // fmod keeps the sign of its input, so 360 is added and the remainder taken again: -10 becomes
    // 350, and 370 becomes 10.
    const double at = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
    double end = 0;
    for (int i = 0; i < 3; ++i) {
        // One percent of the ring is 3.6 degrees, and end runs up to where the current section
        // stops.
        end += shares.at(i) * 3.6;
        if (shares.at(i) > 0 && at < end)
            return i;
    }
    return -1;
}

// The menu passes positions in this list, but the settings store the size itself. Entries can
// therefore be reordered freely, while a changed size leaves users of the old one with no selected
// entry.
const QList<LyricFontSize>& lyricFontSizes()
{
    static const QList<LyricFontSize> sizes {
        { QT_TRANSLATE_NOOP("SettingsLookPages", "Default"), 16.0 },
        { QT_TRANSLATE_NOOP("SettingsLookPages", "Small"), 12.0 },
        { QT_TRANSLATE_NOOP("SettingsLookPages", "Medium"), 20.0 },
        { QT_TRANSLATE_NOOP("SettingsLookPages", "Large"), 24.0 },
        { QT_TRANSLATE_NOOP("SettingsLookPages", "Extremely Large"), 32.0 },
    };
    return sizes;
}

// The page marks index 3 as the current line, so the text needs at least four lines, and that one
// is tagged 00:03.000.
QString lyricStyleSample()
{
    return u"[00:00.000]The morning light comes through the pane\n"
           u"[00:01.000]I hum the song we used to sing\n"
           u"[00:02.000]The city wakes beneath the rain\n"
           u"[00:03.000]And every street remembers spring\n"
           u"[00:04.000]So hold the note a little long\n"
           u"[00:05.000]Until the quiet hears our song\n"_s;
}

// The time tags must equal those of lyricStyleSample, because the lines are paired by time and not
// by position.
QString lyricStyleSampleTranslation()
{
    return u"[00:00.000]晨光穿过窗棂\n"
           u"[00:01.000]我哼起我们曾唱的歌\n"
           u"[00:02.000]城市在雨中醒来\n"
           u"[00:03.000]每条街都记得春天\n"
           u"[00:04.000]让这个音再长一点\n"
           u"[00:05.000]直到寂静听见我们的歌\n"_s;
}
