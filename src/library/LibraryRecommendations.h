#pragma once

#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "model/Enums.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class MusicServerClient;

// The daily recommendations: a set of songs drawn at random from the client's
// library, marked with the recommendation id in their local data, so the same
// set comes back all day and across restarts. A new set is drawn when refresh
// is set or when fewer than `size` songs carry the id; a library that cannot
// fill a whole set recommends nothing. The caller's filters narrow the answer
// in memory without changing the stored set.
QCoro::Task<PagedList<LibrarySong>> fetchDailyRecommendations(MusicServerClient& client, SortType sort,
    int longestSeconds, int size, QString recommendationId,
    std::optional<QList<LibraryFilter>> filters = std::nullopt, bool refresh = false);

// The songs of one library marked with the id, with their local data, in the
// order of the sort type.
QCoro::Task<QList<LibrarySong>> queryRecommendedSongs(
    QString recommendationId, SortType sort, QString sectionId, QString serverId);
// Removes the marks of one library; other libraries keep theirs.
QCoro::Task<void> clearRecommendationMarks(QString sectionId, QString serverId);
