#pragma once

#include "browse/SongListServices.h"
#include "browse/SongRows.h"

#include <QSet>

// The songs a test put on disk (by row id), and the trims a play asked for.
class FakeSongListFiles final : public SongListFiles
{
public:
    QSet<QString> onDiskRows;
    int trims = 0;

    QCoro::Task<void> enforceCacheLimit() override
    {
        ++trims;
        co_return;
    }
    bool onDisk(const ListedSong& song) const override { return onDiskRows.contains(song.rowId); }
};
