#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class EventBus;
class LibraryDatabase;
class LibrarySyncService;

// The page, the playback and the server registry as the removal of a library
// steps through them, in the order of the declarations below.
class LibraryRemovalSteps
{
public:
    virtual ~LibraryRemovalSteps() = default;

    // Closes the confirm question.
    virtual void hidePanel() = 0;
    // Whether the server is the current one; its playback stops first.
    virtual bool isCurrentServer(const QString& serverId) const = 0;
    virtual void pausePlayer() = 0;
    virtual void clearQueue() = 0;
    virtual void resetSavedQueue() = 0;
    // Forgets the server, picks the new current one and saves the registry.
    virtual void removeServer(const QString& serverId) = 0;
    virtual bool serverRemains() const = 0;
    virtual void closePage() = 0;
    virtual void reloadHomeAndPlaylists() = 0;
    // The welcome and login layer must be shown.
    virtual void showWelcome() = 0;
};

// What the removal of one library uses.
struct LibraryRemovalContext
{
    LibraryRemovalSteps& steps;
    LibraryDatabase* database = nullptr;
    LibrarySyncService* sync = nullptr;
    EventBus* bus = nullptr;
};

// Forgets every row of the server, in all its sections, with the local song
// and playlist rows of its songs and playlists, and the server itself. A
// running synchronisation of the library is stopped and waited for first, and held off until the server is gone, so
// none of its rows are written back. A database error ends the action before the server is forgotten; it reaches the
// caller.
QCoro::Task<void> deleteLibraryData(LibraryRemovalContext context, QString serverId, QString serverType);
