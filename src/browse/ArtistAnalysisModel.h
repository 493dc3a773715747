#pragma once

#include "browse/ArtistInfoModel.h"
#include "browse/LibraryAnalyses.h"

#include "core/Subscription.h"
#include "shell/RouteTable.h"
#include "shell/RowListModel.h"

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The rows of the three analysis pages of an artist's songs, by `kind`:
// "groups" (the duplicate groups, a badge with the number of copies),
// "copies" (the copies of one group, best first, with their reasons and the
// delete line whose differing part is highlighted) and "unorganized" (the
// songs at another folder depth, with their paths).
class ArtistAnalysisModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY sourcesChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY sourcesChanged)
    // The artist of the groups and of the unorganized songs.
    Q_PROPERTY(ArtistRoute artist READ artist WRITE setArtist NOTIFY sourcesChanged)
    // The songs whose copies the "copies" kind shows.
    Q_PROPERTY(DuplicateRoute copiesOf READ copiesOf WRITE setCopiesOf NOTIFY sourcesChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The server can delete songs (Emby, Jellyfin, Plex): the copies offer it.
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY sourcesChanged)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        TimeRole,
        ReasonsRole,
        BeforeRole,
        HighlightedRole,
        AfterRole,
        BadgeRole,
        OpenedRole,
        CopiedRole,
        ItemIdRole,
        CoverItemIdRole,
        CoverArtIdRole,
        CoverTitleRole,
        CoverAlbumRole,
        CoverArtistRole,
    };

    explicit ArtistAnalysisModel(QObject* parent = nullptr);
    ~ArtistAnalysisModel() override;

    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    ArtistRoute artist() const { return m_artist; }
    void setArtist(const ArtistRoute& artist);
    DuplicateRoute copiesOf() const { return m_copiesOf; }
    void setCopiesOf(const DuplicateRoute& songs);
    void setSources(ArtistInfoSources sources) { m_sources = std::move(sources); }
    bool canDelete() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QCoro::Task<void> load();
    const QList<DuplicateCopyInfo>& copies() const { return m_copies; }
    const QList<DuplicateSongGroup>& groups() const { return m_groups; }
    // Takes the songs deleted on the server out of the groups (which stay) or the copies.
    void songsDeleted(const QStringList& itemIds);
    // The text the row's copy button puts on the clipboard: the delete line or the path.
    Q_INVOKABLE QString copyText(int row) const;
    Q_INVOKABLE void copy(int row);
    // Plays the row's song at once.
    Q_INVOKABLE void play(int row);
    // The add-to-playlist sheet for the copy; the copies load again once it closes.
    QCoro::Task<void> addToPlaylist(int row);
    Q_INVOKABLE void openAddToPlaylist(int row);
    // The delete dialog for the copy, on servers that delete songs.
    QCoro::Task<void> deleteCopy(int row);
    Q_INVOKABLE void openDelete(int row);
    // The detail page's location of a group.
    Q_INVOKABLE QString groupLocation(int row);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void sourcesChanged();
    void countChanged();

private:
    void start();
    void reset(std::function<void()> fill);
    QString rowKey(int row) const;

    SongLists* m_lists = nullptr;
    QString m_kind;
    ArtistRoute m_artist;
    DuplicateRoute m_copiesOf;
    ArtistInfoSources m_sources;
    bool m_complete = false;
    bool m_started = false;
    QList<DuplicateSongGroup> m_groups;
    QList<DuplicateCopyInfo> m_copies;
    QList<CommandTextSpans> m_spans;
    // The reasons of each copy, as its card lists them (role "reason").
    QList<std::shared_ptr<RowListModel<QString>>> m_reasons;
    QList<LibrarySong> m_unorganized;
    QSet<int> m_opened;
    QSet<int> m_copied;
    Subscription m_deletions;
    Subscription m_localChanges;
};
