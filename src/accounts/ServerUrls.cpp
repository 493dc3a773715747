#include "accounts/ServerUrls.h"

#include "core/Log.h"
#include "core/Redact.h"
#include "servers/ServerKinds.h"

using namespace Qt::StringLiterals;

namespace {

QUrl parseAddress(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    // The default QUrl returned for text without a host is itself invalid, which is what the
    // callers test.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

void addCandidate(const QUrl& url, MusicServerType kind, QList<QUrl>& http, QList<QUrl>& https)
{
    const DefaultPorts ports = defaultPorts(kind);
    const QString scheme = url.scheme().toLower();
    QList<QUrl>* list = nullptr;
    int implied = 0;
    int preferred = 0;
    if (scheme == u"http"_s) {
        list = &http;
        implied = 80;
        preferred = ports.http;
    } else if (scheme == u"https"_s) {
        list = &https;
        implied = 443;
        preferred = ports.https;
    } else {
        return;
    }
    list->append(url);
    if (url.port() == -1 && preferred != implied) {
        QUrl copy;
        copy.setScheme(scheme);
        copy.setHost(url.host());
        copy.setPort(preferred);
        list->append(copy);
    }
}

} // namespace

DefaultPorts defaultPorts(MusicServerType kind)
{
    const ServerKind& record = serverKind(kind);
    return { record.defaultHttpPort, record.defaultHttpsPort };
}

bool hasWebScheme(const QString& text)
{
    return text.startsWith(u"http://"_s, Qt::CaseInsensitive) || text.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

QList<QUrl> buildCandidateUrls(const QString& typed, MusicServerType kind)
{
    QList<QUrl> http;
    QList<QUrl> https;
    QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // Another scheme is no server address.
    if (!hasWebScheme(text) && text.contains(u"://"_s))
        return {};
    // A host whose name merely begins with "http" still gets a scheme.
    if (!hasWebScheme(text)) {
        if (const QUrl url = parseAddress(u"http://"_s + text); url.isValid())
            addCandidate(url, kind, http, https);
        text = u"https://"_s + text;
    }
    if (const QUrl url = parseAddress(text); url.isValid())
        addCandidate(url, kind, http, https);
    return http + https;
}

QString normaliseServerUrl(const QString& typed)
{
    QString text = typed.trimmed();
    if (!hasWebScheme(text))
        text.prepend(u"http://"_s);
    if (!text.endsWith(u'/'))
        text.append(u'/');
    logInfo(u"组装访问地址："_s + redact(text));
    return text;
}

bool hasUserInfo(const QString& typed)
{
    const QString text = typed.trimmed();
    const QUrl url(hasWebScheme(text) ? text : u"http://"_s + text, QUrl::TolerantMode);
    if (!url.userInfo().isEmpty())
        return true;
    // A bare "@" before the first "/" is user info even when the URL does not parse.
    const qsizetype start = text.indexOf(u"//"_s);
    const QStringView authority = QStringView(text).mid(start < 0 ? 0 : start + 2);
    const qsizetype slash = authority.indexOf(u'/');
    return authority.left(slash < 0 ? authority.size() : slash).contains(u'@');
}
