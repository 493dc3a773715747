#pragma once

#include "browse/ArtistInfoModel.h"
#include "browse/PlaylistActions.h"
#include "browse/SongDetails.h"
#include "browse/SongListController.h"
#include "browse/SongsPageRules.h"
#include "core/Enums.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class PlaylistTargetsModel;
class QJSEngine;
class QQmlEngine;

// What the songs page reaches beyond its list; every member may be empty.
struct SongsPageServices
{
    // The current server's kind and mode; none without a current server.
    std::function<std::optional<SongsPageServer>()> currentServer;
    // Stores and saves the sort of a kind of list; false for a kind without one.
    std::function<bool(const QString& sourceType, SortType sort)> storeSortType;
    // Stores and saves "suggestionSize" and "suggestionListId" of the data fetch settings.
    std::function<void(int size)> storeSuggestionSize;
    std::function<void(const QString& listId)> storeSuggestionListId;
    // Tells the home that the daily recommendations were drawn anew.
    std::function<void()> recommendationsChanged;
    // The album record; `force` asks the server.
    std::function<QCoro::Task<std::optional<LibraryAlbum>>(QString albumId, bool force)> fetchAlbumDetail;
    // Rates (rating set) or stars/unstars the album on the server through
    // runServerCall: false after a failure, whose toast it showed.
    std::function<QCoro::Task<bool>(QString albumId, std::optional<int> rating, std::optional<bool> star)> changeAlbum;
    std::function<void(const QString&)> showSuccessToast;
    std::function<void(const QString&)> showFailureToast;
    std::function<void()> showLoading;
    std::function<void()> dismissLoading;
    // A panel by its view name; answers its result (the chosen row of a sheet).
    std::function<QCoro::Task<std::optional<QVariant>>(QString view, QVariantMap properties, bool asDialog)> showPanel;
    // The year the decade sheet starts from.
    std::function<int()> currentYear;
    // Deletes the playlist (its server id) on the server and, when the server
    // took it, its rows here; shows the outcome (or the offline refusal) itself.
    std::function<QCoro::Task<void>(QString playlistId)> deletePlaylist;
    // Leaves the page.
    std::function<void()> closePage;
};

// What the song lists of a window are made with. The composition root fills
// it; QML reaches it as the singleton `SongLists`, and each list page hands it
// to its own page model.
class SongLists : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The playlist operations; null without services.
    Q_PROPERTY(PlaylistActions* playlists READ playlists CONSTANT)
public:
    struct Services
    {
        std::shared_ptr<SongListSource> source;
        // The first load and the delayed notifications; none: the list loads at once.
        Scheduler* scheduler = nullptr;
        EventBus* bus = nullptr;
        std::function<void(QObject*)> setSelectionActionBar;
        SongListPlayback play;
        SongListSelectionServices selection;
        // The play mode stored for a kind of list, and the store of a new one.
        std::function<PlayMode(const QString& sourceType)> playModeFor;
        // False for a kind that keeps no mode of its own.
        std::function<bool(const QString& sourceType, PlayMode mode)> storePlayMode;
        // "doubleClickToPlay" of the personalisation settings.
        std::function<bool()> doubleClickToPlay;
        // "powerSaveMode" of the theme settings: a still playing mark.
        std::function<bool()> powerSaveMode;
        // The targets of the add-to-playlist sheet for these songs; none without a library.
        std::function<PlaylistTargetsModel*(QStringList songIds, QObject* parent)> playlistTargets;
        // Owned elsewhere (by the shell); none in tests without a library.
        QPointer<PlaylistActions> playlists;
        // What the artist page reads and changes; none: it shows only the route's artist.
        ArtistInfoSources artistInfo;
        SongsPageServices page;
        SongDetailsServices details;
    };

    explicit SongLists(Services services, QObject* parent = nullptr);
    ~SongLists() override;

    // Makes this the `SongLists` singleton of the engine; the engine does not own it.
    void installOn(QQmlEngine& engine);
    // The installed one, or one without services (its lists stay empty).
    static SongLists* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    const Services& services() const { return m_services; }
    PlaylistActions* playlists() const { return m_services.playlists; }
    // The context of one list; null source without services.
    SongListContext listContext() const;
    // The add-to-playlist sheet's targets, owned by the sheet.
    Q_INVOKABLE QObject* playlistTargets(const QStringList& songIds, QObject* sheet) const;

private:
    Services m_services;
};
