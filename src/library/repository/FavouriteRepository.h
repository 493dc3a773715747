#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class MusicServerClient;

// The favourite mark lives on the server and is mirrored in the song rows'
// `starred` column (the date it was set).

// Sets (favourite true) or clears the mark of the current server's songs with
// these item ids, one server call after the other. Offline or without a
// current client it only shows the offline toast. Every song the server
// accepted is written to the database and, with notify, announced, also when
// a later one is refused; the answer is true only when every song changed.
// With notify a refusal shows the failure toast. Database errors reach the caller.
QCoro::Task<bool> toggleFavourite(bool favourite, QStringList itemIds, bool notify = true);
// The same with the client and its server's id given; null is taken as offline.
QCoro::Task<bool> toggleFavourite(
    MusicServerClient* client, QString serverId, bool favourite, QStringList itemIds, bool notify = true);

// The mark of the server's song rows with this item id, in every section:
// now, or none.
QCoro::Task<void> setSongStarred(QString itemId, QString serverId);
QCoro::Task<void> clearSongStarred(QString itemId, QString serverId);
