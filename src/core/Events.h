#pragma once

#include "core/Enums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Every kind of event the application bus carries. Each is a plain record that
// the publisher fills; listeners get it as a const reference.
//
// Besides these, three things are published as themselves: an
// AudioOutputDevice, a QList<AudioOutputDevice>, and the downloader's task as
// std::shared_ptr<DownloadTask>, so that every progress report shows the same
// living object.

class LibrarySong;
class LibraryArtist;
class LibraryAlbum;
class LibraryPlaylist;

// A long task starts, progresses or ends.
struct BackgroundTaskEvent
{
    BackgroundTaskType kind = BackgroundTaskType::connectServer;
    // The task is in progress; false means it ended.
    bool running = false;
    // Work is actually being done; false means the task waits.
    bool active = false;
    int count = 0;
    // Shown in the task strip.
    std::optional<QString> message;
    // The route a tap on the task opens.
    std::optional<QString> route;
};

// Stored library data changed. Exactly the fields that apply are set.
struct SongUpdatedEvent
{
    std::shared_ptr<LibrarySong> song;
    // Songs whose favourite state changed.
    std::optional<QList<std::shared_ptr<LibrarySong>>> songs;
    std::shared_ptr<LibraryArtist> artist;
    std::shared_ptr<LibraryAlbum> album;
};

struct PlaylistChangedEvent
{
    std::shared_ptr<LibraryPlaylist> playlist;
    OperationType operation = OperationType::add;
};

struct LibraryReloadEvent
{
    // True when the current library's data changed and only needs reloading;
    // false when the library is gone or was replaced.
    bool reloadOnly = false;
};

// A route as the navigator reports it.
struct RouteEntry
{
    // Empty for a route without a name.
    QString name;
    QString location;
};

struct RouteChangedEvent
{
    RouteChangedType type = RouteChangedType::didPush;
    RouteEntry route;
    std::optional<RouteEntry> previousRoute;
};

struct AppLifecycleEvent
{
    // "AppLifecycleState.resumed", ".inactive", ".paused" or ".hidden".
    QString state;
};

// A connection check of the current server ended. A failure carries its kind
// when the server's answer was recognised (a refused password, say).
struct ServerCheckedEvent
{
    QString serverId;
    bool connected = false;
    std::optional<MSExceptionType> failure;
};

struct LineChangedEvent
{
    // The client now uses its first host line.
    bool onMainLine = true;
};

// Lyrics read from the tags of a freshly cached file.
struct SongTagLyricEvent
{
    QString songId;
    QString lyric;
};

// The song's audio is complete in the cache.
struct SongCachedEvent
{
    QString songId;
};

struct LocalSongsChangedEvent
{
};

struct SleepTimerChangedEvent
{
};

struct VolumeChangedEvent
{
};

// A setting that other screens draw with changed (the loop switch, the
// gestures, the rewind step); the now-playing views redraw.
struct AppearanceChangedEvent
{
};

// A settings group was saved; screens and the theme that draw from it follow.
struct SettingsChangedEvent
{
    // The group's preferences key, such as "theme_settings".
    QString group;
};

// The application root applied a new theme; views that keep colours of their
// own rebuild.
struct ThemeAppliedEvent
{
};
using ThemeChangedEvent = ThemeAppliedEvent;

struct MusicServerSavedEvent
{
};

struct SongsDeletedEvent
{
    QStringList songIds;
};

struct RecommendationsRefreshedEvent
{
};

// An output device of the local player.
struct AudioOutputDevice
{
    QString name;
    QString description;

    friend bool operator==(const AudioOutputDevice&, const AudioOutputDevice&) = default;
};
