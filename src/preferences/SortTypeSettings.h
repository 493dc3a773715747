#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QJsonObject>

#include <optional>

// "sort_type_settings": the order of each kind of list. Saved by the list pages
// through the store directly.
struct SortTypeSettings
{
    static inline const QString key = QStringLiteral("sort_type_settings");

    SortType albumSortType = SortType::addTimeDesc;
    SortType artistSortType = SortType::artistAsc;
    SortType allSongSortType = SortType::addTimeDesc;
    SortType localSongSortType = SortType::addTimeDesc;
    SortType starredSongSortType = SortType::starTimeDesc;
    SortType suggestSongSortType = SortType::addTimeDesc;
    SortType albumSongSortType = SortType::albumAsc;
    SortType songListSongSortType = SortType::idAsc;
    SortType folderSortType = SortType::nameAsc;
    SortType genreSortType = SortType::nameAsc;

    // The field that orders a song list of this page type, or null for a kind
    // that has none.
    SortType* songSortTypeFor(const QString& pageType);
    std::optional<SortType> songSortTypeOf(const QString& pageType) const;

    static SortTypeSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static SortTypeSettings fromJson(const QJsonObject& object);
};
