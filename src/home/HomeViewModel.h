#pragma once

#include "browse/SongListController.h"
#include "core/PageInfo.h"
#include "core/Subscription.h"
#include "library/CurrentLibrary.h"
#include "library/LibraryRows.h"
#include "servers/CurrentServer.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

class AppSettings;
class EventBus;
class LibraryRepository;
class MusicServerClient;

// What the home lists read of the rest of the program; a test fills it with a
// library file, a fake client and a fixed clock.
struct HomeContext
{
    HomeContext() = default;
    HomeContext(CurrentLibrary& library, CurrentServer& server, SongListContext songLists = {})
        : library(library)
        , server(server)
        , songLists(std::move(songLists))
    {
    }

    CurrentLibrary& library = CurrentLibrary::none();
    CurrentServer& server = CurrentServer::none();
    EventBus* bus = nullptr;
    // The groups read and the one written (the daily seed); none reads the defaults.
    AppSettings* settings = nullptr;
    // The day the daily list belongs to; none: the system clock. A test sets it.
    std::function<QDateTime()> clock;
    // The seed's random part; none: a random one. A test makes it repeatable.
    std::function<QString(int count)> randomText;
    // What the three song lists are built with; their tiles play through its playback.
    SongListContext songLists;
};

// One tile of a home row: an album, or a song shown by its album's cover.
struct HomeTile
{
    QString key;
    // The album's item id, the cover's id and the texts of the cover request.
    QString albumId;
    QString coverArtId;
    QString album;
    QString coverArtist;
    QString title;
    QString subtitle;
    int year = 0;
};

// The lists of the home page: the Daily Recommended songs, the recently added,
// recently played, frequently played and random albums, and the recently and
// frequently played songs, with the count of loaders running now.
//
// Each load takes the generation current when it starts; a reset (the library
// was replaced) starts a new one, so a load of the old library stores nothing
// and leaves the counter alone, and the counter comes back down on every way
// out of a load of the current one, a failed read included.
class HomeViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application")
    Q_PROPERTY(int loadingCount READ loadingCount NOTIFY loadingCountChanged)
    Q_PROPERTY(bool isHomeLoading READ isHomeLoading NOTIFY loadingCountChanged)
    Q_PROPERTY(bool albumMode READ albumMode NOTIFY changed)
    Q_PROPERTY(ListModelBase* recentlyAdded READ recentlyAddedRows CONSTANT)
    Q_PROPERTY(ListModelBase* daily READ dailyRows CONSTANT)
    Q_PROPERTY(ListModelBase* recentlyPlayed READ recentlyPlayedRows CONSTANT)
    Q_PROPERTY(ListModelBase* frequentlyPlayed READ frequentlyPlayedRows CONSTANT)
    Q_PROPERTY(ListModelBase* randomAlbums READ randomAlbumRows CONSTANT)
public:
    enum Section { RecentlyAddedSection, DailySection, RecentlyPlayedSection, FrequentlyPlayedSection, RandomSection };
    Q_ENUM(Section)

    explicit HomeViewModel(HomeContext context, QObject* parent = nullptr);
    ~HomeViewModel() override;

    SongListController* dailySongs() const { return m_dailySongs; }
    SongListController* recentSongs() const { return m_recentSongs; }
    SongListController* frequentSongs() const { return m_frequentSongs; }
    const std::optional<QList<LibraryAlbum>>& recentlyAddedAlbums() const { return m_recentlyAddedAlbums; }
    const std::optional<QList<LibraryAlbum>>& recentAlbums() const { return m_recentAlbums; }
    const std::optional<QList<LibraryAlbum>>& frequentAlbums() const { return m_frequentAlbums; }
    const std::optional<QList<LibraryAlbum>>& randomAlbums() const { return m_randomAlbums; }
    const std::optional<QString>& dailyDate() const { return m_dailyDate; }

    int loadingCount() const { return m_loadingCount; }
    bool isHomeLoading() const { return m_loadingCount > 0; }
    int homeLoadingCount() const { return m_loadingCount; }
    bool albumMode() const;
    quint64 generation() const { return m_generation; }

    ListModelBase* recentlyAddedRows() const { return m_recentlyAddedRows; }
    ListModelBase* dailyRows() const { return m_dailyRows; }
    ListModelBase* recentlyPlayedRows() const { return m_recentlyPlayedRows; }
    ListModelBase* frequentlyPlayedRows() const { return m_frequentlyPlayedRows; }
    ListModelBase* randomAlbumRows() const { return m_randomRows; }

    // Starts the five loaders when a server is current and none runs.
    void loadHomeSections();
    void loadDailyRecommendations();
    void loadRecentlyAddedAlbums();
    void loadRecentlyPlayed();
    void loadFrequentlyPlayed();
    void loadRandomAlbums();
    // A new seed when forced or when the stored one is not of today.
    void checkDailySeed(bool force);
    Q_INVOKABLE void refreshHome();
    // The library was removed or replaced: every list empties, the counter
    // goes to 0 and loads still out are forgotten.
    void reset();

    // Built afresh at each call: the seed and day of now.
    PageInfo dailyRecommendedSource() const;
    // The columns of the daily grid at that width: one per 300 points, 1 to 3.
    Q_INVOKABLE static int dailyColumns(double width);
    // Where a tap on the tile leads: "/songs" with the album's list, or the
    // daily list for the "more" link; "" for a song tile (it plays).
    Q_INVOKABLE QString albumLocation(int section, int index) const;
    Q_INVOKABLE QString dailyMoreLocation() const;
    // Plays the section's song list from that song.
    Q_INVOKABLE void playSong(int section, int index);

    static constexpr int sectionPageSize = 20;

Q_SIGNALS:
    void loadingCountChanged();
    // After each list changed.
    void changed();

private:
    // Starts one album query; its answer goes to `target` unless a reset came between.
    void loadAlbums(SortType sort, std::optional<QList<LibraryAlbum>>* target, const QString& doneLog);
    void loadPlayed(SortType sort, SongListController* songs, std::optional<QList<LibraryAlbum>>* albums);
    void raiseCount();
    // Only a load of the current generation lowers the counter: the reset set it to 0.
    void lowerCount(quint64 generation);
    void setAlbums(std::optional<QList<LibraryAlbum>>* target, QList<LibraryAlbum> albums);
    void setSongs(SongListController* list, QList<LibrarySong> songs);
    void refreshRows();
    const std::optional<QList<LibraryAlbum>>* albumsOf(int section) const;
    SongListController* songsOf(int section) const;
    SongListController* makeList(PageInfo source, PlayMode mode);
    QDateTime now() const;

    HomeContext m_context;
    int m_loadingCount = 0;
    quint64 m_generation = 0;
    SongListController* m_dailySongs = nullptr;
    SongListController* m_recentSongs = nullptr;
    SongListController* m_frequentSongs = nullptr;
    // The tiles of the three song lists, made from their whole songs.
    QHash<SongListController*, QList<HomeTile>> m_songTiles;
    std::optional<QList<LibraryAlbum>> m_recentlyAddedAlbums;
    std::optional<QList<LibraryAlbum>> m_recentAlbums;
    std::optional<QList<LibraryAlbum>> m_frequentAlbums;
    std::optional<QList<LibraryAlbum>> m_randomAlbums;
    std::optional<QString> m_dailyDate;
    RowListModel<HomeTile>* m_recentlyAddedRows;
    RowListModel<HomeTile>* m_dailyRows;
    RowListModel<HomeTile>* m_recentlyPlayedRows;
    RowListModel<HomeTile>* m_frequentlyPlayedRows;
    RowListModel<HomeTile>* m_randomRows;
    std::vector<Subscription> m_subscriptions;
};

// The tiles of the rows, as the page shows them.
HomeTile albumTile(const LibraryAlbum& album);
HomeTile songTile(const LibrarySong& song);
// "year: 1999", with "Unknown" for 1970 and before where the row asks for it.
QString albumYearText(int year, bool unknownBefore1971);
