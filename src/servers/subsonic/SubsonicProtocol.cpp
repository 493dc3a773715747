/*
 * Stateless helpers that turn raw protocol text into values the client code can act on. An error
 * code from a reply becomes an exception kind for the reply check, and an HTML body becomes one
 * message for the interceptor's error hook. Input that cannot be read gives a fallback result here
 * instead of an exception, so the callers decide what counts as a failure.
 */
#include "servers/subsonic/SubsonicProtocol.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace subsonic {

QString hexPassword(const QString& password)
{
    return QString::fromLatin1(password.toUtf8().toHex());
}

ErrorKind errorKindForCode(const QString& code)
{
    struct Row
    {
        QStringView code;
        MSExceptionType type;
        QStringView errorCode;
    };
    static constexpr Row rows[] = {
        { u"10", MSExceptionType::missingParameter, u"CT_0003" },
        { u"20", MSExceptionType::clientVersionTooLow, u"CU_0004" },
        { u"30", MSExceptionType::serverVersionTooLow, u"SU_0002" },
        { u"40", MSExceptionType::invalidUsernameOrPassword, u"CU_0002" },
        { u"41", MSExceptionType::unsupportedAuthenticationMethod, u"CU_0005" },
        { u"50", MSExceptionType::insufficientPermissions, u"CU_0006" },
        { u"60", MSExceptionType::trialExpired, u"SU_0003" },
    };
    for (const Row& row : rows) {
        if (code == row.code)
            return { row.type, row.errorCode.toString() };
    }
    // An unlisted code keeps its text: "70" becomes "SU_70", and an empty code becomes "SU_".
    return { MSExceptionType::serverError, u"SU_"_s + code };
}

bool apiVersionBelow(const QString& version, int major, int minor, int patch)
{
    const QStringList parts = version.trimmed().split(u'.');
    if (parts.isEmpty() || parts.size() > 3)
        return false;
    // Parts the version leaves out stay zero, so "1.13" compares as 1.13.0.
    int numbers[3] = { 0, 0, 0 };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // An empty version splits into one empty part, which toInt refuses, so it ends here as
        // well.
        if (!ok || numbers[i] < 0)
            return false;
    }
    const int wanted[3] = { major, minor, patch };
    // The first differing part decides, compared as a number: "1.9.0" is below 1.13.0 because 9 <
    // 13, although it sorts later as text.
    for (int i = 0; i < 3; ++i) {
        if (numbers[i] != wanted[i])
            return numbers[i] < wanted[i];
    }
    return false;
}

std::optional<QString> htmlErrorMessage(const QByteArray& body)
{
    // Pages usually end with a line break; it does not make them less of a page.
    const QString text = QString::fromUtf8(body).trimmed();
    if (!text.startsWith(u'<') || !text.endsWith(u'>'))
        return std::nullopt;
    // The back reference makes the closing tag match the opening one, and the lazy group stops at
    // the first such tag. Group 1 is the tag name, so the text is group 2.
    static const QRegularExpression heading(u"<(h\\d|p)>(.*?)</\\1>"_s);
    const QRegularExpressionMatch match = heading.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2);
}

} // namespace subsonic
