#pragma once

#include "browse/ArtistInfoModel.h"
#include "browse/Browse.h"
#include "browse/SongLists.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A tab of the artist page that reads its rows once, when it first shows: the
// artist, the sources, the page it opens rows on, the loading flag, the rows
// and what a tap on one does are the same for every such tab; only what a tab
// reads and where a row leads differ. (The songs tab is a song list of its own.)
class ArtistTabModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY sourcesChanged)
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY sourcesChanged)
    Q_PROPERTY(QString artistId READ artistId WRITE setArtistId NOTIFY sourcesChanged)
    // Set once the tab shows; the load starts then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY sourcesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The tab's rows, with the state the list footer shows.
    Q_PROPERTY(ListModelBase* rows READ rows CONSTANT)
public:
    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    QString artistId() const { return m_artistId; }
    void setArtistId(const QString& id);
    bool active() const { return m_active; }
    void setActive(bool active);
    // For tests: the sources without a SongLists.
    void setSources(ArtistInfoSources sources) { m_sources = std::move(sources); }
    bool loading() const { return m_loading; }
    virtual ListModelBase* rows() const = 0;
    // A tapped row: its page opens on top, tinted by the portrait the row
    // loaded where that page takes a tint.
    Q_INVOKABLE virtual void open(int index, const QUrl& portrait = {}, bool dark = false) = 0;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void sourcesChanged();
    void loadingChanged();

protected:
    // `failureLog` starts the log line of a load that threw.
    ArtistTabModel(QString failureLog, QObject* parent);
    virtual QCoro::Task<void> load() = 0;
    void setLoading(bool loading);

    QPointer<Browse> m_browse;
    ArtistInfoSources m_sources;
    QString m_artistId;

private:
    void start();

    QString m_failureLog;
    QPointer<SongLists> m_lists;
    bool m_active = false;
    bool m_complete = false;
    bool m_started = false;
    bool m_loading = false;
};
