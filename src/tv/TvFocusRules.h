#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the Libraries tab, its server list, the songs page and the search
// page do with a key that reached the edge of a row (the focus did not move).
// The pages only carry the answer out.
class TvFocusRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum Edge {
        // Not handled here: the enclosing row's handler may take it.
        Ignored,
        // Handed to the TV home (tab bar, neighbouring tab).
        PassOn,
        FocusMenu,
        FocusPage,
        FocusHeader,
        FocusList,
        FocusCover,
        FocusField,
        FocusHistory,
        FocusResults,
        // Handled, with nothing to do.
        Consumed,
        OpenLibrarySettings,
    };
    Q_ENUM(Edge)

    // The search page's groups.
    enum SearchGroup { FieldGroup = 0, ResultsGroup = 1, HistoryGroup = 2 };
    Q_ENUM(SearchGroup)

    using QObject::QObject;

    // The side menu (or a page) of the Libraries tab.
    Q_INVOKABLE static int librariesEdge(bool menuFocused, int key);
    // The server list (or its header) of the Library List page.
    Q_INVOKABLE static int libraryListEdge(bool listFocused, int key);
    // A row of the songs page (0 cover panel, 1 header, 2 list); the cover
    // panel is built only on the standalone page.
    Q_INVOKABLE static int songsPageEdge(int row, int key, bool embedded);
    // A group of the search page; `historyShown` and `resultsFocusable` say
    // what is on screen below the field.
    Q_INVOKABLE static int searchEdge(int group, int key, bool historyShown, bool resultsFocusable);
};
