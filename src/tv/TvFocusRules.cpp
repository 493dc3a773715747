/*
 * Maps a key pressed at the edge of a screen area to the action to take, from nothing but the
 * arguments. The functions keep no state and move no focus; carrying out the answer is left to the
 * caller. Keys without a rule mostly come back as Ignored.
 */
#include "tv/TvFocusRules.h"

int TvFocusRules::librariesEdge(bool menuFocused, int key)
{
    if (menuFocused) {
        if (key == Qt::Key_Right)
            return FocusPage;
        if (key == Qt::Key_Left || key == Qt::Key_Up)
            return PassOn;
        return Ignored;
    }
    if (key == Qt::Key_Left)
        return FocusMenu;
    if (key == Qt::Key_Up || key == Qt::Key_Right)
        return PassOn;
    return Ignored;
}

int TvFocusRules::libraryListEdge(bool listFocused, int key)
{
    if (listFocused) {
        if (key == Qt::Key_Right)
            return OpenLibrarySettings;
        if (key == Qt::Key_Up)
            return FocusHeader;
        return Ignored;
    }
    return key == Qt::Key_Down ? FocusList : Ignored;
}

int TvFocusRules::songsPageEdge(int row, int key, bool embedded)
{
    // An embedded page has no cover to go to, so Left is ignored there, while Up from row 2 leads
    // to the header, which it does only when embedded.
    const bool coverBuilt = !embedded;
    switch (row) {
    case 0:
        return key == Qt::Key_Right ? FocusList : Ignored;
    case 1:
        if (key == Qt::Key_Left)
            return coverBuilt ? FocusCover : Ignored;
        return key == Qt::Key_Down ? FocusList : Ignored;
    case 2:
        if (key == Qt::Key_Up)
            return embedded ? FocusHeader : Ignored;
        if (key == Qt::Key_Left)
            return coverBuilt ? FocusCover : Ignored;
        return Ignored;
    default:
        return Ignored;
    }
}

int TvFocusRules::searchEdge(int group, int key, bool historyShown, bool resultsFocusable)
{
    if (group == FieldGroup) {
        if (key == Qt::Key_Down) {
            // The history goes before the results. With neither to go to, Down is Consumed, unlike
            // the field's other keys, which are passed on.
            if (historyShown)
                return FocusHistory;
            return resultsFocusable ? FocusResults : Consumed;
        }
        return PassOn;
    }
    return key == Qt::Key_Up ? FocusField : Ignored;
}
