#pragma once

#include "browse/AlbumsPageModel.h"
#include "browse/Browse.h"
#include "browse/BrowseRows.h"
#include "browse/SearchPageModel.h"
#include "browse/SongListController.h"
#include "browse/SongLists.h"
#include "shell/SongActions.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The remote's search tab: the library is searched half a second after the
// last change of the text, so the on-screen keyboard's letters do not each
// start a search. The last result that found anything stays on screen until
// another one finds something; the history shows only while nothing is found
// or running.
class TvSearchPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY browseChanged)
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY browseChanged)
    Q_PROPERTY(SongActions* actions MEMBER m_actions NOTIFY browseChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY stateChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY stateChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY stateChanged)
    Q_PROPERTY(QStringList history READ history NOTIFY stateChanged)
    Q_PROPERTY(bool showHistory READ showHistory NOTIFY stateChanged)
    Q_PROPERTY(bool showResults READ showResults NOTIFY stateChanged)
    Q_PROPERTY(bool noData READ noData NOTIFY stateChanged)
    Q_PROPERTY(ListModelBase* artists READ artists CONSTANT)
    Q_PROPERTY(ListModelBase* albums READ albums CONSTANT)
    Q_PROPERTY(ListModelBase* songs READ songs NOTIFY controllerChanged)
    Q_PROPERTY(SongListController* controller READ controller NOTIFY controllerChanged)
public:
    static constexpr int searchDelayMs = 500;

    explicit TvSearchPageModel(QObject* parent = nullptr);
    ~TvSearchPageModel() override;

    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    QString text() const { return m_text; }
    // Every change restarts the half-second wait before `runTvSearch`.
    void setText(const QString& text);
    bool searching() const { return m_searching; }
    bool searched() const { return m_searched; }
    bool hasResult() const { return m_result.has_value(); }
    const std::optional<SearchResult>& result() const { return m_result; }
    QString lastKeyword() const { return m_lastKeyword; }
    QStringList history() const;
    bool showHistory() const;
    bool showResults() const { return !m_searching && (!m_searched || hasResult()); }
    bool noData() const { return !m_searching && m_searched && !hasResult(); }
    ListModelBase* artists() const { return m_artists; }
    ListModelBase* albums() const { return m_albums; }
    ListModelBase* songs() const { return m_controller ? m_controller->songs() : nullptr; }
    SongListController* controller() const { return m_controller; }

    Q_INVOKABLE void runTvSearch();
    // The keyboard's submit: a text that is not empty goes into the history.
    Q_INVOKABLE void submit();
    // A history entry: it becomes the text and is searched at once.
    Q_INVOKABLE void searchHistoryEntry(const QString& keyword);
    Q_INVOKABLE void removeHistoryEntry(const QString& keyword);
    Q_INVOKABLE void openArtist(int index);
    Q_INVOKABLE void openAlbum(int index);
    Q_INVOKABLE void tapSong(int index);
    Q_INVOKABLE void openSongMenu(int index);
    // The label of a song row: its place in the result.
    Q_INVOKABLE static QString rowNumber(int index);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void browseChanged();
    void textChanged();
    void stateChanged();
    void controllerChanged();

private:
    void start();
    void searchDone(const QString& keyword, SearchResult found);

    QPointer<Browse> m_browse;
    QPointer<SongLists> m_lists;
    SongActions* m_actions = nullptr;
    bool m_complete = false;
    QString m_text;
    QString m_lastKeyword;
    bool m_searching = false;
    bool m_searched = false;
    std::optional<SearchResult> m_result;
    quint64 m_searchTimer = 0;
    BrowseRows<ArtistTile>* m_artists;
    BrowseRows<AlbumTile>* m_albums;
    SongListController* m_controller = nullptr;
    std::shared_ptr<SearchSongSource> m_songSource;
};
