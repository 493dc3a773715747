/*
 * Backs two settings pages: one edits the custom API settings, the other shows the latest HTTP
 * exchange. Both models get a shared context through setScreens or setContext and announce every
 * update with a single changed() signal. The first keeps no copy of the settings: getters read
 * AppSettings directly, and setters write there before saving. Its text fields are addressed by
 * name through field(), which reading and submitting share. The second works on a record taken at
 * its last refresh().
 */
#include "settings/CustomApi.h"

#include "browse/SongDetails.h"
#include "core/ClearTextWarning.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "preferences/AppSettings.h"
#include "servers/RequestInspector.h"
#include "settings/SettingsScreens.h"

#include <QCoreApplication>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Each name needs a matching branch in field(); without one the field reads as empty and
// submitting it stores nothing.
const QStringList CustomApiModel::fieldNames { u"authentication"_s, u"lyricUrl"_s, u"lyricConfirmUrl"_s, u"coverUrl"_s,
    u"translationAppId"_s, u"translationAppKey"_s, u"songDetailUrl"_s, u"songDetailPathRegex"_s };

CustomApiModel::CustomApiModel(QObject* parent)
    : QObject(parent)
    , m_targetLanguageMenu(new MenuEntriesModel(this))
    , m_translationTypeMenu(new MenuEntriesModel(this))
{
    m_targetLanguageMenu->setLabels(targetLanguageNames());
    m_translationTypeMenu->setLabels(translationTypeNames());
}

CustomApiModel::~CustomApiModel() = default;

// Null screens clear the context. Setting the same screens again does nothing, so a context
// replaced behind them has to come in through setContext.
void CustomApiModel::setScreens(SettingsScreens* screens)
{
    if (m_screens == screens)
        return;
    m_screens = screens;
    setContext(screens ? screens->context() : nullptr);
}

void CustomApiModel::setContext(std::shared_ptr<const SettingsContext> context)
{
    m_context = std::move(context);
    // The row appears from the next build of the page on, not while it is open.
    m_hasLastRequest = m_context && m_context->http && m_context->http->latestExchange().has_value();
    Q_EMIT changed();
}

// Points into the live settings, so writing through the result changes them although the method is
// const. Null means there are no settings or the name is unknown. The pointer is meant for
// immediate use, not for keeping across a change of context.
std::optional<QString>* CustomApiModel::field(const QString& name) const
{
    AppSettings* settings = m_context ? m_context->settings : nullptr;
    if (!settings)
        return nullptr;
    CustomApiSettings& api = settings->customApiSettings;
    if (name == u"authentication"_s)
        return &api.authentication;
    if (name == u"lyricUrl"_s)
        return &api.lyricUrl;
    if (name == u"lyricConfirmUrl"_s)
        return &api.lyricConfirmUrl;
    if (name == u"coverUrl"_s)
        return &api.coverUrl;
    if (name == u"translationAppId"_s)
        return &api.translationAppId;
    if (name == u"translationAppKey"_s)
        return &api.translationAppKey;
    if (name == u"songDetailUrl"_s)
        return &api.songDetailUrl;
    if (name == u"songDetailPathRegex"_s)
        return &api.songDetailPathRegex;
    return nullptr;
}

// Without settings the switch reads as on, as do the two below.
bool CustomApiModel::preferServerApi() const
{
    return m_context && m_context->settings ? m_context->settings->customApiSettings.preferServerApi : true;
}

bool CustomApiModel::requestAlbumCover() const
{
    return m_context && m_context->settings ? m_context->settings->customApiSettings.requestAlbumCover : true;
}

bool CustomApiModel::requestArtistImage() const
{
    return m_context && m_context->settings ? m_context->settings->customApiSettings.requestArtistImage : true;
}

// Without settings the index is 0, the first label of the menu.
int CustomApiModel::targetLanguage() const
{
    return m_context && m_context->settings ? enumIndex(m_context->settings->customApiSettings.targetLanguage) : 0;
}

// A label's position is the index that setTargetLanguage turns into an enum value, so the order
// here has to follow TargetLanguage.
QStringList CustomApiModel::targetLanguageNames() const
{
    return { QCoreApplication::translate("CustomApi", "Chinese"), QCoreApplication::translate("CustomApi", "English") };
}

int CustomApiModel::translationType() const
{
    return m_context && m_context->settings ? enumIndex(m_context->settings->customApiSettings.translationType) : 0;
}

// The order has to follow TranslationType, for the same reason as the language names.
QStringList CustomApiModel::translationTypeNames() const
{
    return { QCoreApplication::translate("CustomApi", "None"),
        QCoreApplication::translate("CustomApi", "Google Translate"),
        QCoreApplication::translate("CustomApi", "Baidu Translate") };
}

bool CustomApiModel::secretsInMemoryOnly() const
{
    return m_context && m_context->settings && m_context->settings->customApiSecretsInMemoryOnly;
}

QString CustomApiModel::docsUrl() const
{
    // The path is appended without a separator, so docsBase has to end in a slash.
    const QString base = m_context ? m_context->addresses.docsBase : SettingsAddresses::builtIn().docsBase;
    return base + u"docs/custom-api"_s;
}

// An unset field and an unknown name both read as empty text.
QString CustomApiModel::fieldText(const QString& name) const
{
    const std::optional<QString>* value = field(name);
    return value ? value->value_or(QString()) : QString();
}

void CustomApiModel::save()
{
    if (m_context && m_context->settings)
        m_context->settings->saveCustomApiSettings();
    Q_EMIT changed();
}

void CustomApiModel::submit(const QString& name, const QString& text)
{
    // The empty callback drops the result; a caller that needs to know whether the text was stored
    // awaits submitNow instead.
    startTask(this, submitNow(name, text), std::function<void(bool)>());
}

// The parameters are taken by value because the coroutine can suspend: its frame then owns the
// strings, where references could outlive the caller's text. False means an unknown field, no
// settings or a save that was not confirmed.
QCoro::Task<bool> CustomApiModel::submitNow(QString name, QString text)
{
    std::optional<QString>* value = field(name);
    if (!value)
        co_return false;
    *value = text;
    // A non-null field proves that both the context and its settings exist, so no further test is
    // needed. The pointer is taken before changed(), since a slot may replace m_context.
    AppSettings* settings = m_context->settings;
    // The model can be destroyed by a slot or while the save is pending. From the signal on only
    // locals are used, and self turns null in that case, which skips the second signal.
    QPointer<CustomApiModel> self(this);
    // Shows the new text at once, before the save has finished; the later signal lets the page
    // read again whatever the save altered.
    Q_EMIT changed();
    QCoro::Task<bool> saving = settings->saveCustomApiSettingsConfirmed();
    const bool stored = co_await std::move(saving);
    if (self)
        Q_EMIT self->changed();
    co_return stored;
}

void CustomApiModel::setPreferServerApi(bool on)
{
    if (m_context && m_context->settings) {
        m_context->settings->customApiSettings.preferServerApi = on;
        save();
    }
}

void CustomApiModel::setRequestAlbumCover(bool on)
{
    if (m_context && m_context->settings) {
        m_context->settings->customApiSettings.requestAlbumCover = on;
        save();
    }
}

void CustomApiModel::setRequestArtistImage(bool on)
{
    if (m_context && m_context->settings) {
        m_context->settings->customApiSettings.requestArtistImage = on;
        save();
    }
}

void CustomApiModel::setTargetLanguage(int index)
{
    // An index without an enum value gives no language, which leaves the setting as it is and
    // saves nothing.
    const std::optional<TargetLanguage> language = enumFromIndex<TargetLanguage>(index);
    if (m_context && m_context->settings && language) {
        m_context->settings->customApiSettings.targetLanguage = *language;
        save();
    }
}

void CustomApiModel::setTranslationType(int index)
{
    const std::optional<TranslationType> type = enumFromIndex<TranslationType>(index);
    if (m_context && m_context->settings && type) {
        // The App ID and App Key stay stored when another type is chosen.
        m_context->settings->customApiSettings.translationType = *type;
        save();
    }
}

QString CustomApiModel::pathRuleDescription(const QString& text) const
{
    // Blank text gets a hint, since there is no pair to show around the arrow.
    if (text.trimmed().isEmpty())
        return QCoreApplication::translate(
            "CustomApi", "After configuration, you can jump to the corresponding webpage from the song details page.");
    const auto [pattern, replacement] = splitEscapedPair(text);
    return pattern + u" -> "_s + replacement;
}

// Tells whether this address would carry credentials over an unencrypted connection. Two sources
// count: secrets written into the address itself, and the stored authentication that is sent along
// to some of the interfaces.
bool CustomApiModel::sendsInClear(const QString& name, const QString& text) const
{
    if (!crossesNetworkInClear(text))
        return false;
    const QString trimmed = text.trimmed();
    // An address typed without a scheme gets one for parsing only. Otherwise QUrl would take
    // "user" in "user:pw@host" for the scheme and report no user info.
    const QUrl url(trimmed.startsWith(u"http"_s, Qt::CaseInsensitive) ? trimmed : u"http://"_s + trimmed);
    bool inAddress = !url.userInfo().isEmpty();
    // A secret key with an empty value exposes nothing and does not count.
    for (const auto& [key, value] : QUrlQuery(url).queryItems())
        inAddress = inAddress || (isSecretQueryKey(key) && !value.isEmpty());
    // The authentication info travels to the lyric, confirm and cover interfaces.
    const bool authorised = name == u"lyricUrl"_s || name == u"lyricConfirmUrl"_s || name == u"coverUrl"_s;
    // With a plain address and authentication stored, lyricUrl gives true but songDetailUrl gives
    // false. The stored authentication is used, not text still being edited.
    return inAddress || (authorised && !fieldText(u"authentication"_s).isEmpty());
}

QString CustomApiModel::clearTextWarning() const
{
    return clearTextCredentialWarning();
}

void CustomApiModel::openDocs()
{
    if (m_context)
        m_context->navigation.openLink(docsUrl());
}

void CustomApiModel::openBaiduSite()
{
    if (m_context)
        m_context->navigation.openLink(u"https://"_s + baiduHost() + u'/');
}

void CustomApiModel::openLastRequest()
{
    if (m_context)
        m_context->navigation.push(u"/http_info"_s);
}

RequestInspectorModel::RequestInspectorModel(QObject* parent)
    : QObject(parent)
{
}

void RequestInspectorModel::setScreens(SettingsScreens* screens)
{
    if (m_screens == screens)
        return;
    m_screens = screens;
    setContext(screens ? screens->context() : nullptr);
}

void RequestInspectorModel::setContext(std::shared_ptr<const SettingsContext> context)
{
    m_context = std::move(context);
    refresh();
}

// Takes the latest exchange as it stands now; requests made later show only after another
// refresh(). Without a context or HTTP access the record is emptied.
void RequestInspectorModel::refresh()
{
    m_record = m_context && m_context->http ? m_context->http->latestExchange() : std::nullopt;
    Q_EMIT changed();
}

QString RequestInspectorModel::requestHeaders() const
{
    if (!m_record)
        return {};
    // A header sent twice is one line, its values joined.
    QStringList order;
    // QHash iterates in no useful order, so the list beside it remembers where each name first
    // appeared. Accept: a, X: 1, Accept: b gives "Accept: a, b" and then "X: 1".
    QHash<QString, QStringList> values;
    for (const auto& [name, value] : m_record->requestHeaders) {
        if (!values.contains(name))
            order.append(name);
        values[name].append(value);
    }
    QStringList lines;
    for (const QString& name : order)
        lines.append(name + u": "_s + values.value(name).join(u", "_s));
    return lines.join(u'\n');
}

QString RequestInspectorModel::statusCode() const
{
    // Empty when there is no record or when the exchange has no status.
    return m_record && m_record->statusCode ? QString::number(*m_record->statusCode) : QString();
}

QString RequestInspectorModel::responseHeaders() const
{
    if (!m_record || !m_record->responseHeaders)
        return {};
    QStringList lines;
    // The values are already grouped by name here, so the map's own order is used and each name
    // gives one line.
    for (auto it = m_record->responseHeaders->cbegin(); it != m_record->responseHeaders->cend(); ++it)
        lines.append(it.key() + u": "_s + it.value().join(u", "_s));
    return lines.join(u'\n');
}
