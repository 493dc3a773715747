#pragma once

#include "core/Enums.h"

#include <QHashFunctions>
#include <QList>

#include <optional>

// One page of a list answer.
template<typename T> struct PagedList
{
    QList<T> items; // in server order
    std::optional<int> total; // absent when the server does not report it
    int page = 1; // counting from 1
    int pageSize = 0; // 0 where a whole list comes in one page
};

// One sort criterion of a list request; the kinds use the first of a list.
struct SortOption
{
    Sort sort = Sort::recentAdd;
    bool descending = false;

    ListSortOrder order() const { return descending ? ListSortOrder::desc : ListSortOrder::asc; }
    bool operator==(const SortOption& other) const = default;
};

inline size_t qHash(const SortOption& option, size_t seed = 0)
{
    return qHashMulti(seed, int(option.sort), option.descending);
}
