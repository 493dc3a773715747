#pragma once

#include <QObject>

class SongActions;
class SongListController;

// A row's more button on a list page: the song's action sheet for the song
// at that index of the list, read whole from the library first.
void openSongRowMenu(QObject* owner, SongActions* actions, SongListController* list, int index);
// A tap on a row of such a page: in multi-select mode it marks the row,
// otherwise the list plays from it.
void tapSongRow(SongListController* list, int index);
