/*
 * Pulls in the row, filter and paging headers, and forward-declares MusicServerClient.
 */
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
