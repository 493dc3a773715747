#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The song named in one line: title and artist joined by " - " when neither is
// blank, else the two run together. A missing text counts as empty.
QString joinTitleArtist(const std::optional<QString>& title, const std::optional<QString>& artist);

// The last line of a paged list: the quote when there is one, else the user's
// own ending text, else "No more data".
QString listEndText(const std::optional<QString>& quote, const std::optional<QString>& endingTips);

// What the status footer of a paged list says: the error form wins over the
// loading form, which wins over the end text.
QString listFooterText(bool failed, bool loading, const QString& endText);

// The same texts for QML.
class ViewTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString joinTitleArtist(const QString& title, const QString& artist)
    {
        return ::joinTitleArtist(title, artist);
    }
    Q_INVOKABLE static QString footerText(bool failed, bool loading, const QString& endText)
    {
        return listFooterText(failed, loading, endText);
    }
};
