#pragma once

#include "library/LibraryRows.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

class PlaylistActions;
class PlaylistsViewModel;
Q_MOC_INCLUDE("browse/PlaylistActions.h")
Q_MOC_INCLUDE("shell/AppViewModels.h")

// The page "Custom Sorting": its own copy of the playlists in their order,
// taken once when the page opens. A drag moves a playlist past others one row
// at a time; when it ends the whole order is stored on this device (never
// sent to the server) and the sidebar takes it.
class PlaylistReorderModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(PlaylistsViewModel* playlists READ playlists WRITE setPlaylists NOTIFY sourcesChanged)
    Q_PROPERTY(PlaylistActions* actions READ actions WRITE setActions NOTIFY sourcesChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, NameRole };

    explicit PlaylistReorderModel(QObject* parent = nullptr);

    PlaylistsViewModel* playlists() const { return m_playlists; }
    void setPlaylists(PlaylistsViewModel* playlists);
    PlaylistActions* actions() const { return m_actions; }
    void setActions(PlaylistActions* actions);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<std::shared_ptr<LibraryPlaylist>>& items() const { return m_items; }
    // The row of the playlist with that row id; -1 when absent.
    Q_INVOKABLE int indexOfPlaylist(const QString& key) const;
    // The dragged row passed the row of `otherKey`: it takes that row's place.
    Q_INVOKABLE void movePast(const QString& draggedKey, const QString& otherKey);
    // A drag of `rows` rows (negative: up), passing each row on the way, then the end of the drag.
    Q_INVOKABLE void dragBy(const QString& draggedKey, int rows);
    // The end of a drag: the order is stored and handed to the sidebar.
    Q_INVOKABLE void finishDrag(const QString& draggedKey);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void sourcesChanged();
    void countChanged();

private:
    void take();

    QPointer<PlaylistsViewModel> m_playlists;
    QPointer<PlaylistActions> m_actions;
    QList<std::shared_ptr<LibraryPlaylist>> m_items;
    bool m_complete = false;
    bool m_taken = false;
};
