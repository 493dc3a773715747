#pragma once

#include "nowplaying/SongRecords.h"

#include <QStringList>

// Answers every lookup with an empty song while `known`; records each asked
// id as "row <id>" or "item <id>".
class FakeSongRecords final : public SongRecords
{
public:
    bool known = true;
    QStringList asked;

    QCoro::Task<std::optional<LibrarySong>> storedSong(QString rowId) override
    {
        asked.append(QStringLiteral("row ") + rowId);
        co_return known ? std::optional<LibrarySong>(LibrarySong {}) : std::nullopt;
    }
    QCoro::Task<std::optional<LibrarySong>> serverSong(QString itemId) override
    {
        asked.append(QStringLiteral("item ") + itemId);
        co_return known ? std::optional<LibrarySong>(LibrarySong {}) : std::nullopt;
    }
};
