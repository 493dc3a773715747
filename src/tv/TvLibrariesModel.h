#pragma once

#include "shell/RowListModel.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The Libraries tab's side menu: six sections, each with its page, and the
// section shown. The tab opens on the songs.
class TvLibrariesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The sections (title, tag) in menu order; the tag is the page's position.
    Q_PROPERTY(ListModelBase* sections READ sections CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    // The sources of the two song pages: all songs and the root folder.
    Q_PROPERTY(QVariantMap songsSource READ songsSource CONSTANT)
    Q_PROPERTY(QVariantMap folderSource READ folderSource CONSTANT)
public:
    enum Section { LibraryList = 0, Songs = 1, Albums = 2, Artists = 3, Folders = 4, Genres = 5 };
    Q_ENUM(Section)
    static constexpr int sectionCount = 6;

    explicit TvLibrariesModel(QObject* parent = nullptr);

    ListModelBase* sections() const { return m_sections; }
    int currentPage() const { return m_currentPage; }
    // Out-of-range pages are ignored.
    void setCurrentPage(int page);
    QVariantMap songsSource() const;
    QVariantMap folderSource() const;
    // A server row's kind (its stored name): the index of its mark, -1 for an unknown kind.
    Q_INVOKABLE static int kindIndex(const QString& kind);
    // The row's title: the nickname, else the kind's display name.
    Q_INVOKABLE static QString serverTitle(const QString& nickname, const QString& kind);

Q_SIGNALS:
    void currentPageChanged();

private:
    int m_currentPage = Songs;
    // A section's tag; its title is read in the language of the moment.
    RowListModel<int>* m_sections;
};
