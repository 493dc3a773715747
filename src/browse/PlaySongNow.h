#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class LibraryRepository;
class PlaybackControl;

// Plays one library song (by its row id) at once: a queue of its own when
// there is none, else moved (or put) right after the current entry and made
// current. A key without a song does nothing.
QCoro::Task<void> playLibrarySongNow(LibraryRepository* repository, PlaybackControl& queue, QString key);
