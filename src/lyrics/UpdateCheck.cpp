/*
 * Finds out whether a newer build is published and prepares the texts that tell the user.
 * checkForUpdates fetches the manifest, updateInfoFromJson accepts it whole or not at all, and
 * setLatest stores the result and signals the change. The dialog getters derive their texts from
 * that stored result at each read, so they are empty until a manifest has been read. Failures end
 * as an empty result, which missingReason explains.
 */
#include "lyrics/UpdateCheck.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "preferences/AppSettings.h"
#include "servers/http/HttpClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One item that is not a text rejects the whole list, whereas an empty array is valid and gives an
// empty list.
std::optional<QStringList> textList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        texts.append(item.toString());
    }
    return texts;
}

// A JSON number that is a whole number a build can have.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53: every whole number below is exact
    // 27.0 passes and 27.5 does not. The range check comes before the cast because converting a
    // double that qint64 cannot hold is undefined.
    if (!std::isfinite(number) || std::floor(number) != number || std::abs(number) >= limit)
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<UpdateInfo> updateInfoFromJson(const QJsonValue& manifest)
{
    if (!manifest.isObject())
        return std::nullopt;
    const QJsonObject object = manifest.toObject();
    const QJsonValue version = object.value(u"version"_s);
    const std::optional<qint64> build = wholeNumber(object.value(u"build"_s));
    const std::optional<QStringList> list = textList(object.value(u"list"_s));
    const std::optional<QStringList> enList = textList(object.value(u"enList"_s));
    // "updateAt" is required but not kept in the result.
    if (!version.isString() || !build || !object.value(u"updateAt"_s).isString() || !list || !enList)
        return std::nullopt;
    return UpdateInfo { version.toString(), *build, *list, *enList };
}

QCoro::Task<std::optional<UpdateInfo>> fetchUpdateInfo(HttpClient* http, std::optional<QString> manifestUrl)
{
    if (isNullOrEmpty(manifestUrl)) {
        logInfo(u"未配置更新清单地址，跳过更新检查"_s);
        co_return std::nullopt;
    }
    if (!http)
        co_return std::nullopt;
    HttpRequest request("GET", QUrl(*manifestUrl));
    // A manifest is a few lines of JSON.
    request.maxBodySize = 1024 * 1024;
    request.deadline = std::chrono::seconds(30);
    // Covers the sending as well as the reading of the answer, so an exception from either becomes
    // an empty result.
    try {
        const HttpResponse response = co_await http->send(std::move(request));
        co_return updateInfoFromJson(response.json());
    } catch (const std::exception&) {
        // No update is offered; the start-up log shows "null".
    }
    co_return std::nullopt;
}

qint64 runningBuildNumber(const QString& buildNumber)
{
    bool ok = false;
    const qint64 value = buildNumber.trimmed().toLongLong(&ok);
    // 0 lies below the minimum of 1 in isUpdateAvailable, so a build without a readable number is
    // offered no update.
    return ok ? value : 0;
}

bool isUpdateAvailable(const std::optional<UpdateInfo>& info, const QString& runningBuild)
{
    const qint64 running = runningBuildNumber(runningBuild);
    // With a manifest build of 28, a running "27" is offered the update, while "28" and "29" are
    // not. info is tested first because it is dereferenced last.
    return info && running >= 1 && running < info->build;
}

UpdateDialogTexts updateDialogTexts(const UpdateInfo& info, AppLanguage language)
{
    const bool chinese = language == AppLanguage::chinese;
    const auto say = [language](const char* source) { return translatedText(language, "UpdateCheck", source); };
    UpdateDialogTexts texts;
    // Version "1.4.0" with build 27 reads "1.4.0(27)".
    const QString versionText = u"%1(%2)"_s.arg(info.version).arg(info.build);
    texts.title = say(QT_TRANSLATE_NOOP("UpdateCheck", "Latest version is ")) + versionText;
    texts.heading = say(QT_TRANSLATE_NOOP("UpdateCheck", "Update content:"));
    for (const QString& note : chinese ? info.list : info.enList)
        texts.notes.append(u"- "_s + note);
    texts.confirm = say(QT_TRANSLATE_NOOP("UpdateCheck", "Go to download page"));
    return texts;
}

// The notes model is a child of this object and is deleted with it.
UpdateViewModel::UpdateViewModel(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_notes(new QStringListModel(this))
{
}

TextServiceSettings UpdateViewModel::textServices() const
{
    return m_sources.settings ? m_sources.settings->textServiceSettings : TextServiceSettings::groupAbsent();
}

void UpdateViewModel::setLatest(std::optional<UpdateInfo> info)
{
    m_latest = std::move(info);
    // m_latest must be set before this, since dialogNotes() reads it. QML holds one constant
    // model, so new notes arrive through its rows and not through latestChanged.
    m_notes->setStringList(dialogNotes());
    Q_EMIT latestChanged();
}

std::optional<UpdateDialogTexts> UpdateViewModel::texts() const
{
    if (!m_latest)
        return std::nullopt;
    // The language is looked up on each call, so a getter read after a language change gives the
    // new language.
    return updateDialogTexts(*m_latest, currentLanguage());
}

QString UpdateViewModel::dialogTitle() const
{
    const auto shown = texts();
    return shown ? shown->title : QString();
}

QString UpdateViewModel::dialogHeading() const
{
    const auto shown = texts();
    return shown ? shown->heading : QString();
}

QStringList UpdateViewModel::dialogNotes() const
{
    const auto shown = texts();
    return shown ? shown->notes : QStringList();
}

QString UpdateViewModel::confirmText() const
{
    const auto shown = texts();
    return shown ? shown->confirm : QString();
}

QString UpdateViewModel::downloadPageUrl() const
{
    return textServices().downloadPageUrl.value_or(QString());
}

QString UpdateViewModel::missingReason() const
{
    if (m_latest)
        return {};
    // Asked before m_checked, because without an address a check that has run would otherwise be
    // reported as unreadable information.
    if (isNullOrEmpty(textServices().updateManifestUrl))
        return QCoreApplication::translate("UpdateCheck", "No update address is set for this build");
    if (!m_checked)
        return QCoreApplication::translate("UpdateCheck", "Updates are checked after the first connection to a server");
    return QCoreApplication::translate("UpdateCheck", "The update information could not be read");
}

QCoro::Task<void> UpdateViewModel::checkForUpdates()
{
    if (m_checked)
        co_return;
    // Set before the wait, so a second call during the fetch returns at once. It stays set after a
    // failure, so the check is not repeated.
    m_checked = true;
    const QPointer<UpdateViewModel> self(this);
    const std::optional<QString> manifestUrl = textServices().updateManifestUrl;
    std::optional<UpdateInfo> info = co_await fetchUpdateInfo(m_sources.http, manifestUrl);
    // The view model may be destroyed while the request is under way. The guard must be tested
    // before any member is touched again.
    if (!self)
        co_return;
    logInfo(u"最新版本: "_s + (info ? info->version : u"null"_s));
    // An empty result is passed on too: its signal lets bindings update even when nothing was
    // found.
    setLatest(std::move(info));
}
