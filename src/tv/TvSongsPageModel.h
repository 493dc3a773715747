#pragma once

#include "browse/SongListPageModel.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The remote's song list: the desktop songs page model and its list
// controller, with the two play buttons and the choices of where the focus
// enters the page. Made with `source` (a page source as texts: type,
// pageTitle, pageSubTitle, id, isSmartPlaylist) instead of route arguments.
class TvSongsPageModel : public SongListPageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceType READ sourceType NOTIFY sourceChanged)
    Q_PROPERTY(int coverEntryPosition READ coverEntryPosition NOTIFY sourceChanged)
public:
    // The rows of the page, in focus order.
    enum Row { CoverRow = 0, HeaderRow = 1, ListRow = 2 };
    Q_ENUM(Row)

    explicit TvSongsPageModel(QObject* parent = nullptr);

    QVariantMap source() const { return m_source; }
    void setSource(const QVariantMap& source);
    QString sourceType() const { return m_source.value(QStringLiteral("type")).toString(); }

    // The button the cover panel focuses first: "Play All" (0) when the list's
    // kind plays in order, otherwise a position no button has, so the last,
    // "Shuffle Play", is taken.
    int coverEntryPosition() const;
    // The row the page focuses when it is entered the first time.
    Q_INVOKABLE int entryRow(bool embedded) const;

    // Stores the mode for the list's kind, takes the kind's stored mode and
    // plays the list from its start.
    Q_INVOKABLE void playWithMode(bool shuffle);

Q_SIGNALS:
    void sourceChanged();

private:
    PlayMode storedMode() const;

    QVariantMap m_source;
};
