#pragma once

#include "library/CurrentLibrary.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "playback/PlaybackControl.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "servers/ServerResults.h"
#include "shell/MenuEntriesModel.h"
#include "shell/RouteTable.h"
#include "shell/UserPrompts.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

class LibraryRepository;
class MusicServerClient;
class SongLists;
struct ServerKind;
Q_MOC_INCLUDE("browse/SongLists.h")

// What the artist pages reach: the current server and its library, the
// toasts, whether the network may be used now (the similar artists are asked
// only then) and the queue a song of the library is played at once in. Never
// null; each stands for nothing until given.
struct ArtistInfoSources
{
    ArtistInfoSources() = default;
    ArtistInfoSources(CurrentServer& server, CurrentLibrary& library, UserPrompts& prompts, Connectivity& connectivity,
        PlaybackControl& playback)
        : server(&server)
        , library(&library)
        , prompts(&prompts)
        , connectivity(&connectivity)
        , playback(&playback)
    {
    }

    std::shared_ptr<MusicServerClient> client() const { return server->client(); }
    LibraryRepository* repository() const { return library->repository(); }

    CurrentServer* server = &CurrentServer::none();
    CurrentLibrary* library = &CurrentLibrary::none();
    UserPrompts* prompts = &UserPrompts::none();
    Connectivity* connectivity = &Connectivity::none();
    PlaybackControl* playback = &PlaybackControl::none();
};

// The artist page's header and menu: the artist's counts, biography (as plain
// text, links taken out), rating and favourite mark, and whether its songs
// hold duplicates or unorganised files. A rating or favourite change that the
// server refuses puts the old value back.
class ArtistInfoModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY changed)
    // The artist route the page shows: the artist and the colours of the cover the user came from.
    Q_PROPERTY(ArtistRoute route READ route WRITE setRoute NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString itemId READ itemId NOTIFY changed)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
    Q_PROPERTY(QString biography READ biography NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // In stars (halves on servers rating out of 10); -1 without a rating.
    Q_PROPERTY(double stars READ stars NOTIFY changed)
    Q_PROPERTY(bool halfStars READ halfStars NOTIFY changed)
    Q_PROPERTY(bool showsRating READ showsRating NOTIFY changed)
    Q_PROPERTY(bool showsFavorite READ showsFavorite NOTIFY changed)
    Q_PROPERTY(bool starred READ starred NOTIFY changed)
    Q_PROPERTY(bool ratingBusy READ ratingBusy NOTIFY changed)
    Q_PROPERTY(bool hasDuplicates READ hasDuplicates NOTIFY changed)
    Q_PROPERTY(bool hasUnorganizedSongs READ hasUnorganizedSongs NOTIFY changed)
    // The third tab and the automatic match exist by the server kind.
    Q_PROPERTY(bool showsSimilar READ showsSimilar NOTIFY changed)
    Q_PROPERTY(bool showsAutoMatch READ showsAutoMatch NOTIFY changed)
    // The tabs (key albums, songs and, where the server tells similar artists, similar).
    Q_PROPERTY(ListModelBase* tabs READ tabs CONSTANT)
    // The server's metadata agents: key the identifier, label the name.
    Q_PROPERTY(ListModelBase* matchAgents READ matchAgents CONSTANT)
    // The "artist_song" list of the songs tab, as a songs route.
    Q_PROPERTY(SongsRoute songsRoute READ songsRoute NOTIFY changed)
    // The page and header ground, from the cover the user came from.
    Q_PROPERTY(bool hasCoverBackground READ hasCoverBackground NOTIFY changed)
    Q_PROPERTY(QColor coverBackground READ coverBackground NOTIFY changed)
    // The header's height while shown whole (the rating row needs room) and folded.
    Q_PROPERTY(int headerExpandedHeight READ headerExpandedHeight NOTIFY changed)
    Q_PROPERTY(int headerCollapsedHeight READ headerCollapsedHeight CONSTANT)
public:
    explicit ArtistInfoModel(QObject* parent = nullptr);

    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    ArtistRoute route() const { return m_route; }
    void setRoute(const ArtistRoute& route);
    // For tests: the sources without a SongLists.
    void setSources(ArtistInfoSources sources);

    const LibraryArtist& artist() const { return m_artist; }
    QString name() const { return m_artist.name; }
    QString itemId() const { return m_artist.itemId; }
    QString imageUrl() const { return m_artist.artistImageUrl.value_or(QString()); }
    QString biography() const;
    QString countText() const;
    double stars() const;
    bool halfStars() const;
    bool showsRating() const;
    bool showsFavorite() const;
    bool starred() const { return m_artist.starred.has_value(); }
    bool ratingBusy() const { return m_ratingBusy; }
    bool hasDuplicates() const { return m_hasDuplicates; }
    bool hasUnorganizedSongs() const { return m_hasUnorganized; }
    SongsRoute songsRoute() const;
    bool showsSimilar() const;
    bool showsAutoMatch() const;
    MenuEntriesModel* matchAgents() const { return m_agents; }
    MenuEntriesModel* tabs() const { return m_tabs; }
    bool hasCoverBackground() const { return m_coverBackground.has_value(); }
    QColor coverBackground() const { return m_coverBackground.value_or(QColor()); }
    int headerExpandedHeight() const;
    int headerCollapsedHeight() const { return 110; }

    QCoro::Task<void> loadArtistInfo();
    // The server's biography, only while the artist has none.
    QCoro::Task<void> refreshArtistBiography();
    // Stars as chosen (halves allowed); none: favourite unchanged.
    QCoro::Task<void> rateArtist(double value, std::optional<bool> favourite, QString successText, QString failureText);
    Q_INVOKABLE void rate(double value);
    Q_INVOKABLE void toggleFavorite();
    // The tabs as the server allows them.
    void showTabs();
    QCoro::Task<void> loadMatchAgents();
    // Applies the best-scored candidate of the agent and waits for the server's
    // biography; true once it shows.
    QCoro::Task<bool> autoMatchArtist(QString agent);
    // The same with its "Match Success" or "Match Failed" toast.
    Q_INVOKABLE void autoMatch(const QString& agent);
    // For tests: the pause between the reads after a match.
    void setMatchRetryDelay(std::chrono::milliseconds delay) { m_matchRetryDelay = delay; }
    // The route location of the two analyses of this artist.
    Q_INVOKABLE QString analysisLocation(const QString& path) const;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void start();
    // The current server's kind record; null without a client.
    const ServerKind* kind() const;
    void announceArtist();
    QList<LibraryFilter> artistFilters() const;

    SongLists* m_lists = nullptr;
    ArtistRoute m_route;
    ArtistInfoSources m_sources;
    LibraryArtist m_artist;
    std::optional<QColor> m_coverBackground;
    bool m_complete = false;
    bool m_started = false;
    bool m_ratingBusy = false;
    bool m_hasDuplicates = false;
    bool m_hasUnorganized = false;
    MenuEntriesModel* m_agents;
    MenuEntriesModel* m_tabs;
    std::chrono::milliseconds m_matchRetryDelay { 1000 };
};
