#pragma once

#include <QStringList>

struct sqlite3;

// The library's own SQL functions, added to every connection.
//
// holds_any_id(first, second, ids): 1 when either multi-value text ("/a/b/")
// holds one of the ids (a JSON array of texts) as a whole value, which is what
// instr(first, '/' || id || '/') > 0 OR instr(second, ...) > 0 tells for each
// id; 0 otherwise, also for NULL texts. A screen of artists asks a dozen ids of
// every song of the library: one call per row that looks each value up instead
// of two text searches per id.
void addLibrarySqlFunctions(sqlite3* db);

// The ids argument of holds_any_id.
QString idListArgument(const QStringList& ids);
