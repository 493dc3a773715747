#pragma once

#include "browse/ArtistInfoModel.h"
#include "browse/PlaylistActions.h"
#include "browse/SongDetails.h"
#include "browse/SongListController.h"
#include "browse/SongListServices.h"
#include "browse/SongsPageRules.h"
#include "core/Enums.h"
#include "servers/CurrentServer.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class AppSettings;
class LibraryPlaylistTargetReads;
class PlaylistTargetsModel;
class QJSEngine;
class QQmlEngine;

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
    // The services every list of the window is made with, named where given
    // (`Services { .server = ..., .prompts = ... }`); each one left out stands for nothing.
    struct Services
    {
        std::shared_ptr<SongListSource> source;
        // The first load, the delayed notifications and the menus' waits; none: at once.
        Scheduler* scheduler = nullptr;
        EventBus* bus = nullptr;
        // The current server's kind and mode, which the songs page's menus follow.
        CurrentServer& server = CurrentServer::none();
        CurrentLibrary& library = CurrentLibrary::none();
        PlaybackControl& playback = PlaybackControl::none();
        UserPrompts& prompts = UserPrompts::none();
        Connectivity& connectivity = Connectivity::none();
        SongListFiles& files = SongListFiles::none();
        SongListEdits& edits = SongListEdits::none();
        SongListFrame& frame = SongListFrame::none();
        // The play modes and sorts of the kinds of list, the daily list's size,
        // "doubleClickToPlay" and "powerSaveMode"; none: the defaults, nothing saved.
        AppSettings* settings = nullptr;
        // The year the decade sheet ends with; none: this year.
        std::optional<int> year;
        QueueRandom random;
        // Owned elsewhere (by the shell); none in tests without a library.
        QPointer<PlaylistActions> playlists;
        // What the artist page reads and changes; none: it shows only the route's artist.
        ArtistInfoSources artistInfo;
        SongDetailsServices details;
    };

    explicit SongLists(Services services, QObject* parent = nullptr);
    ~SongLists() override;

    // Keeps an object the services refer to for as long as the lists live.
    void keep(std::shared_ptr<void> backing) { m_kept.push_back(std::move(backing)); }

    // Makes this the `SongLists` singleton of the engine; the engine does not own it.
    void installOn(QQmlEngine& engine);
    // The installed one, or one without services (its lists stay empty).
    static SongLists* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    const Services& services() const { return m_services; }
    PlaylistActions* playlists() const { return m_services.playlists; }
    // The context of one list; null source without services.
    SongListContext listContext() const;
    // The play mode stored for a kind of list; "all" for one that keeps none.
    PlayMode playModeFor(const QString& sourceType) const;
    // Stores and saves it; false for a kind that keeps no mode of its own.
    bool storePlayMode(const QString& sourceType, PlayMode mode) const;
    // The add-to-playlist sheet's targets, owned by the sheet.
    Q_INVOKABLE QObject* playlistTargets(const QStringList& songIds, QObject* sheet) const;

private:
    std::vector<std::shared_ptr<void>> m_kept;
    Services m_services;
    // What the add-to-playlist sheets read of the library and the server.
    std::unique_ptr<LibraryPlaylistTargetReads> m_targetReads;
};
