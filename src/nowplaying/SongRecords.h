#pragma once

#include "library/LibraryRows.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class CurrentLibrary;
class CurrentServer;

// How the control bar's song buttons read the record of the song they act on.
class SongRecords
{
public:
    virtual ~SongRecords() = default;

    // The library's song of a row id; none when it is not in the library.
    virtual QCoro::Task<std::optional<LibrarySong>> storedSong(QString rowId) = 0;
    // The song's record by its server item id, read through the current
    // server; none without a library or a client.
    virtual QCoro::Task<std::optional<LibrarySong>> serverSong(QString itemId) = 0;

    // One that knows no song.
    static SongRecords& none();
};

// The program's one: the current library, and the current server's client.
class LibrarySongRecords final : public SongRecords
{
public:
    LibrarySongRecords(CurrentLibrary& library, CurrentServer& server)
        : m_library(library)
        , m_server(server)
    {
    }

    QCoro::Task<std::optional<LibrarySong>> storedSong(QString rowId) override;
    QCoro::Task<std::optional<LibrarySong>> serverSong(QString itemId) override;

private:
    CurrentLibrary& m_library;
    CurrentServer& m_server;
};
