#include "settings/SettingsLookPages.h"

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "model/Lrc.h"
#include "preferences/AppSettings.h"
#include "settings/SettingsColors.h"
#include "shell/CustomBackgroundPageModel.h"
#include "shell/Formatting.h"

#include <QColor>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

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
        if (const AppSettings* s = m_context->settings) {
            m_lyricTips = s->customContentSettings.lyricEndingTips.value_or(QString());
            m_listTips = s->customContentSettings.listEndingTips.value_or(QString());
            m_types = s->customContentSettings.hitokotoForList;
        }
    }

    QString title() const override
    {
        return m_selecting ? pickText(u"Hitokoto Type Selector"_s, u"「一言」接口配置"_s)
                           : pickText(u"Custom Content"_s, u"自定义内容"_s);
    }

    QList<SettingsSection> sections() const override
    {
        if (m_selecting) {
            SettingsSection types { u"types"_s, pickText(u"Type (Multiple Choice)"_s, u"类型（可多选）"_s), {}, {},
                {} };
            const QStringList chosen = m_types.value_or(QStringList());
            for (const QuoteType& type : quoteTypes())
                types.rows.append(toggleRow(
                    u"type:"_s + type.code, pickText(type.english, type.chinese), chosen.contains(type.code)));
            return { types };
        }
        SettingsSection quotes { u"hitokoto"_s, {}, {}, {}, {} };
        quotes.rows.append(toggleRow(u"hitokoto"_s, pickText(u"Hitokoto API"_s, u"使用一言接口"_s), m_types.has_value(),
            m_types ? QString()
                    : pickText(u"After using the Hitokoto API, custom content will be invalid"_s,
                        u"使用一言接口后，自定义内容将失效"_s)));
        if (m_types)
            quotes.rows.append(navigationRow(u"hitokotoConfig"_s, pickText(u"API Configuration"_s, u"接口配置"_s)));
        return { quotes };
    }

    QVariantMap extras() const override
    {
        return {
            { u"selecting"_s, m_selecting },
            { u"lyricEndingTips"_s, m_lyricTips },
            { u"listEndingTips"_s, m_listTips },
            { u"quoteServiceText"_s, pickText(u"API data from "_s, u"接口数据来自 "_s) },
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
            m_lyricTips += value.toString();
        } else if (key == u"hitokoto"_s) {
            m_types = value.toBool() ? std::optional<QStringList>(QStringList()) : std::nullopt;
        } else if (key == u"hitokotoConfig"_s) {
            m_selecting = m_types.has_value();
        } else if (key == u"closeSelector"_s) {
            m_selecting = false;
        } else if (key.startsWith(u"type:"_s)) {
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
        if (!known)
            return;
        QStringList list = m_types.value_or(QStringList());
        // The list keeps the order the types were switched on.
        list.removeAll(code);
        if (on)
            list.append(code);
        m_types = list;
    }

    static std::optional<QString> unlessBlank(const QString& text)
    {
        // A text that is not blank is kept as typed, spaces and all.
        return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
    }

    void save()
    {
        AppSettings* s = m_context->settings;
        if (!s)
            return;
        CustomContentSettings& group = s->customContentSettings;
        group.lyricEndingTips = unlessBlank(m_lyricTips);
        group.listEndingTips = unlessBlank(m_listTips);
        group.hitokotoForList = m_types && !m_types->isEmpty() ? m_types : std::nullopt;
        // The quote model loads again when it hears the group was saved.
        s->saveCustomContentSettings();
        toastSuccess(pickText(u"Save Success"_s, u"保存成功"_s));
    }

    QString m_lyricTips;
    QString m_listTips;
    std::optional<QStringList> m_types;
    bool m_selecting = false;
};

// ---------------------------------------------------------------- storage

const QColor storageColors[] = { QColor(0xFF, 0x98, 0x00), QColor(0x4C, 0xAF, 0x50), QColor(0x9E, 0x9E, 0x9E) };

class StoragePage : public SettingsPageLogic
{
public:
    explicit StoragePage(std::shared_ptr<const SettingsContext> context)
        : SettingsPageLogic(std::move(context))
    {
        if (m_context->storageUsage)
            m_usage = m_context->storageUsage();
        if (m_context->countStorage)
            startTask(m_life, m_context->countStorage(), std::function<void(StorageUsage)>([this](StorageUsage usage) {
                m_usage = usage;
                changed();
            }));
    }

    QString title() const override { return pickText(u"Storage Management"_s, u"存储空间管理"_s); }
    QList<SettingsSection> sections() const override { return {}; }

    QVariantMap extras() const override
    {
        const std::array<int, 3> shares = storageShares(m_usage);
        const QString legend[] = { pickText(u"Audio"_s, u"音频"_s), pickText(u"Metadata"_s, u"元数据"_s),
            pickText(u"Other"_s, u"其他"_s) };
        const qint64 bytes[] = { m_usage.songBytes, m_usage.metadataBytes, m_usage.systemBytes };
        const QString titles[] = { pickText(u"Audio Files (Cache)"_s, u"音频文件（缓存）"_s),
            pickText(u"Metadata"_s, u"元数据"_s), pickText(u"Other Data"_s, u"其他数据"_s) };
        const QString descriptions[] = {
            pickText(u"Does not include downloaded files, cleaning will make them unplayable locally"_s,
                u"不包含已下载的文件，清理后将无法在本地播放"_s),
            pickText(
                u"Metadata is temporary data generated during the use of the app, cleaning does not affect normal use of the app"_s,
                u"元数据是应用使用过程中产生的临时数据，清理后不影响应用正常使用"_s),
            pickText(
                u"Other data includes offline files, resources, etc. required for system operation, this part of data cannot be cleaned"_s,
                u"其他数据包括系统运行所需的离线文件、资源等，这部分数据不能清理"_s),
        };
        const QString keys[] = { u"audio"_s, u"metadata"_s, u"other"_s };
        QVariantList sections;
        QVariantList cards;
        for (int i = 0; i < 3; ++i) {
            sections.append(QVariantMap {
                { u"share"_s, shares.at(i) },
                { u"title"_s, storageShareTitle(shares.at(i)) },
                { u"color"_s, storageColors[i] },
                { u"legend"_s, legend[i] },
            });
            cards.append(QVariantMap {
                { u"key"_s, keys[i] },
                { u"title"_s, titles[i] },
                { u"size"_s, formatByteSize(bytes[i], 2) },
                { u"description"_s, descriptions[i] },
                { u"cleanable"_s, i < 2 },
            });
        }
        return {
            { u"sections"_s, sections },
            { u"cards"_s, cards },
            { u"touchedSection"_s, m_touched },
            { u"cleanText"_s, pickText(u"Clean"_s, u"清理"_s) },
            { u"cleaning"_s, m_cleaning },
        };
    }

    void act(const QString& key, const QVariant& value) override
    {
        if (key == u"touch"_s) {
            const QVariantMap point = value.toMap();
            m_touched = storageSectionAt(
                storageShares(m_usage), point.value(u"degrees"_s).toDouble(), point.value(u"onRing"_s).toBool());
        } else if (key == u"release"_s) {
            m_touched = -1;
        } else if ((key == u"clean:audio"_s || key == u"clean:metadata"_s) && m_context->cleanStorage && !m_cleaning) {
            m_cleaning = true;
            startTask(m_life, m_context->cleanStorage(key == u"clean:audio"_s),
                std::function<void(StorageUsage)>([this](StorageUsage usage) {
                    m_usage = usage;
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
    StorageUsage m_usage;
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
        if (m_context->settings)
            m_model = std::make_unique<CustomBackgroundPageModel>(*m_context->settings,
                m_context->backgroundsFolder ? m_context->backgroundsFolder() : QString(), nullptr);
    }

    QString title() const override { return pickText(u"Custom Background"_s, u"自定义背景"_s); }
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
            { u"blurText"_s, pickText(u"Blur Level: "_s, u"模糊程度: "_s) + QString::number(blur, 'f', 0) },
        };
    }

    void act(const QString& key, const QVariant& value) override
    {
        if (!m_model)
            return;
        if (key == u"blur"_s) {
            m_model->setBlur(std::clamp(value.toDouble(), 0.0, 100.0));
        } else if (key == u"import"_s) {
            importImage(value);
        } else if (key == u"save"_s) {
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
            m_context->prompts.showFailureToast(pickText(u"Import Failed"_s, u"导入失败"_s));
        }
    }

    void afterStore()
    {
        if (m_context->notifyThemeViewModel)
            m_context->notifyThemeViewModel();
        toastSuccess(pickText(u"Save Success"_s, u"保存成功"_s));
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
        const ParsedLrc main = parseLrc(lyricStyleSample(), false);
        const ParsedLrc translation = parseLrc(lyricStyleSampleTranslation(), false);
        QHash<qint64, QString> translated;
        for (const auto& [time, texts] : translation.textsByTime)
            translated.insert(time, texts.join(u' '));
        for (const auto& [time, texts] : main.sortedByTime())
            m_sample.append(QVariantMap {
                { u"time"_s, time },
                { u"text"_s, texts.join(u' ') },
                { u"translation"_s, translated.value(time) },
            });
    }

    QString title() const override { return pickText(u"Lyrics style"_s, u"歌词样式"_s); }

    ThemeSettings theme() const
    {
        return m_context->settings ? m_context->settings->themeSettings : ThemeSettings::groupAbsent();
    }

    QColor shownColor() const
    {
        const std::optional<quint32> stored = theme().playingLyricColor;
        if (stored)
            return QColor::fromRgba(*stored);
        return QColor::fromRgba(
            m_context->currentTheme ? m_context->currentTheme().primaryColor : ThemeSelection::defaultPrimaryColor);
    }

    QList<SettingsSection> sections() const override
    {
        const ThemeSettings t = theme();
        SettingsSection style { u"style"_s, {}, {}, {}, {} };
        style.rows.append(
            toggleRow(u"ignoreEmptyLine"_s, pickText(u"Ignore empty line"_s, u"忽略空行"_s), t.ignoreEmptyLine));

        QList<SettingsMenuItem> colors;
        int currentColor = -1;
        const QList<ColorChoice>& options = primaryColorChoices();
        for (int i = 0; i < options.size(); ++i) {
            // The lyric's "Default" is white, stored as white.
            const quint32 value = options.at(i).color.value_or(0xFFFFFFFF);
            SettingsMenuItem entry = choice(options.at(i).name(), i);
            entry.dot = QColor::fromRgba(value);
            colors.append(entry);
            if (currentColor < 0 && t.playingLyricColor == value)
                currentColor = i;
        }
        SettingsRow color = menuRow(u"lyricColor"_s, pickText(u"Current lyric color"_s, u"当前歌词颜色"_s), {}, colors,
            currentColor < 0 ? QVariant() : QVariant(currentColor));
        color.swatch = shownColor();
        style.rows.append(color);

        QList<SettingsMenuItem> sizes;
        int currentSize = -1;
        for (int i = 0; i < lyricFontSizes().size(); ++i) {
            const LyricFontSize& size = lyricFontSizes().at(i);
            sizes.append(choice(pickText(size.english, size.chinese), i));
            if (currentSize < 0 && size.size == t.playingLyricTextSize)
                currentSize = i;
        }
        const QString sizeName = currentSize < 0
            ? pickText(u"Default"_s, u"默认"_s)
            : pickText(lyricFontSizes().at(currentSize).english, lyricFontSizes().at(currentSize).chinese);
        style.rows.append(menuRow(u"fontSize"_s, pickText(u"Font size"_s, u"歌词字体大小"_s), sizeName, sizes,
            currentSize < 0 ? QVariant() : QVariant(currentSize)));

        const QString centre = pickText(u"Center"_s, u"居中"_s);
        const QString left = pickText(u"Left"_s, u"左对齐"_s);
        style.rows.append(menuRow(u"alignment"_s, pickText(u"Alignment"_s, u"对齐方式"_s),
            t.playingLyricCenter ? centre : left, { choice(centre, true), choice(left, false) }, t.playingLyricCenter));
        return { style };
    }

    QVariantMap extras() const override
    {
        const ThemeSettings t = theme();
        return {
            { u"sample"_s, m_sample },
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
        ThemeSettings& t = s->themeSettings;
        if (key == u"ignoreEmptyLine"_s) {
            t.ignoreEmptyLine = value.toBool();
            s->saveThemeSettings();
            toastSuccess(pickText(u"Operation successful"_s, u"操作成功"_s));
            return;
        }
        if (key == u"lyricColor"_s) {
            const int index = value.toInt();
            if (index < 0 || index >= primaryColorChoices().size())
                return;
            t.playingLyricColor = primaryColorChoices().at(index).color.value_or(0xFFFFFFFF);
        } else if (key == u"fontSize"_s) {
            const int index = value.toInt();
            if (index < 0 || index >= lyricFontSizes().size())
                return;
            t.playingLyricTextSize = lyricFontSizes().at(index).size;
        } else if (key == u"alignment"_s) {
            t.playingLyricCenter = value.toBool();
        } else {
            return;
        }
        s->saveThemeSettings();
        fireAppearanceChanged();
    }

private:
    QVariantList m_sample;
};

} // namespace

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

const QList<QuoteType>& quoteTypes()
{
    static const QList<QuoteType> types {
        { u"a"_s, u"Animation"_s, u"动画"_s },
        { u"b"_s, u"Comic"_s, u"漫画"_s },
        { u"c"_s, u"Game"_s, u"游戏"_s },
        { u"d"_s, u"Literature"_s, u"文学"_s },
        { u"e"_s, u"Original"_s, u"原创"_s },
        { u"f"_s, u"From Internet"_s, u"来自网络"_s },
        { u"g"_s, u"Other"_s, u"其他"_s },
        { u"h"_s, u"Film and Television"_s, u"影视"_s },
        { u"i"_s, u"Poetry"_s, u"诗词"_s },
        { u"j"_s, u"Netease Cloud"_s, u"网易云"_s },
        { u"k"_s, u"Philosophy"_s, u"哲学"_s },
        { u"l"_s, u"Joke"_s, u"抖机灵"_s },
    };
    return types;
}

std::array<int, 3> storageShares(const StorageUsage& usage)
{
    const qint64 bytes[] = { std::max<qint64>(usage.songBytes, 0), std::max<qint64>(usage.metadataBytes, 0),
        std::max<qint64>(usage.systemBytes, 0) };
    const qint64 total = bytes[0] + bytes[1] + bytes[2];
    if (total <= 0)
        return { 0, 0, 100 };
    // Rounding each share up, as a ceiling would, can pass 100 and leave
    // "other" below zero; the floors plus the largest remainders add up exactly.
    std::array<int, 3> shares {};
    std::array<long double, 3> remainders {};
    int given = 0;
    for (int i = 0; i < 3; ++i) {
        const long double exact = static_cast<long double>(bytes[i]) * 100.0L / static_cast<long double>(total);
        shares[i] = static_cast<int>(std::floor(exact));
        remainders[i] = exact - shares[i];
        given += shares[i];
    }
    std::array<int, 3> order { 0, 1, 2 };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return remainders[a] > remainders[b]; });
    for (int i = 0; given < 100 && i < 3; ++i, ++given)
        ++shares[order[i]];
    return shares;
}

QString storageShareTitle(int share)
{
    return share > 9 ? QString::number(share) + u"%"_s : QString();
}

int storageSectionAt(const std::array<int, 3>& shares, double degrees, bool onRing)
{
    if (!onRing)
        return -1;
    const double at = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
    double end = 0;
    for (int i = 0; i < 3; ++i) {
        end += shares.at(i) * 3.6;
        if (shares.at(i) > 0 && at < end)
            return i;
    }
    return -1;
}

const QList<LyricFontSize>& lyricFontSizes()
{
    static const QList<LyricFontSize> sizes {
        { u"Default"_s, u"默认"_s, 16.0 },
        { u"Small"_s, u"小"_s, 12.0 },
        { u"Medium"_s, u"中"_s, 20.0 },
        { u"Large"_s, u"大"_s, 24.0 },
        { u"Extremely Large"_s, u"极大"_s, 32.0 },
    };
    return sizes;
}

QString lyricStyleSample()
{
    return u"[00:00.000]The morning light comes through the pane\n"
           u"[00:01.000]I hum the song we used to sing\n"
           u"[00:02.000]The city wakes beneath the rain\n"
           u"[00:03.000]And every street remembers spring\n"
           u"[00:04.000]So hold the note a little long\n"
           u"[00:05.000]Until the quiet hears our song\n"_s;
}

QString lyricStyleSampleTranslation()
{
    return u"[00:00.000]晨光穿过窗棂\n"
           u"[00:01.000]我哼起我们曾唱的歌\n"
           u"[00:02.000]城市在雨中醒来\n"
           u"[00:03.000]每条街都记得春天\n"
           u"[00:04.000]让这个音再长一点\n"
           u"[00:05.000]直到寂静听见我们的歌\n"_s;
}
