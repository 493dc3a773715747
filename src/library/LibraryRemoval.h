#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class EventBus;
class LibraryDatabase;
class LibrarySyncService;

// What the removal of one library uses; the function members may be empty.
struct LibraryRemovalContext
{
    LibraryDatabase* database = nullptr;
    LibrarySyncService* sync = nullptr;
    EventBus* bus = nullptr;
    // Closes the confirm question.
    std::function<void()> hidePanel;
    // Whether the server is the current one.
    std::function<bool(const QString& serverId)> isCurrentServer;
    std::function<void()> pausePlayer;
    std::function<void()> clearQueue;
    std::function<void()> resetSavedQueue;
    // Forgets the server, picks the new current one and saves the registry.
    std::function<void(const QString& serverId)> removeServer;
    std::function<bool()> serverRemains;
    std::function<void()> closePage;
    std::function<void()> reloadHomeAndPlaylists;
    // The welcome and login layer must be shown.
    std::function<void()> showWelcome;
};

// Forgets every row of the server, in all its sections, with the local song
// and playlist rows of its songs and playlists, and the server itself. A
// running synchronisation of the library is stopped and waited for first, and held off until the server is gone, so
// none of its rows are written back. A database error ends the action before the server is forgotten; it reaches the
// caller.
QCoro::Task<void> deleteLibraryData(LibraryRemovalContext context, QString serverId, QString serverType);
