#pragma once

#include <QString>

#include <optional>

// The song that plays now, as seen by what changes its file: a finished
// download or a deleted local file makes it read its details (and file) again.
class PlayingSong
{
public:
    virtual ~PlayingSong() = default;

    // Its library row id; none while nothing plays.
    virtual std::optional<QString> rowId() const = 0;
    virtual void reload() = 0;

    // One without a song.
    static PlayingSong& none();
};
