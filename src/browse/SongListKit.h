#pragma once

#include "browse/SongListController.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class PlaylistActions;
class SongActions;
class SongLists;

// Multi-select on the song list of a page: the mode, the selected rows and
// the selection bar's actions on them. Every song-list page owns one over its
// list; QML reaches it as the page model's `selection`.
class SongSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the page model of a song list")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The bar the control bar shows while songs are selected; the page makes it.
    Q_PROPERTY(QObject* bar READ bar WRITE setBar NOTIFY barChanged)
    // The keys of the bar's buttons, in their order; none before the list is made.
    Q_PROPERTY(ListModelBase* actions READ actions NOTIFY listChanged)
public:
    explicit SongSelection(QObject* parent = nullptr);

    // The page's list, once it made it.
    void setList(SongListController* list);
    SongListController* list() const { return m_list; }

    bool active() const { return m_list && m_list->multiSelect(); }
    // Every row of a list that has rows is selected.
    bool allSelected() const;
    int count() const { return m_list ? m_list->selectedCount() : 0; }
    QObject* bar() const { return m_bar; }
    void setBar(QObject* bar);
    ListModelBase* actions() const { return m_list ? m_list->selectionActions() : nullptr; }

    // Enters the mode, handing the bar to the control bar, or leaves it.
    Q_INVOKABLE void toggle();
    // Selects every loaded row, or none when all of them were.
    Q_INVOKABLE void selectAll();
    // A button of the bar: its action on the selected songs.
    Q_INVOKABLE void run(const QString& key);
    // Leaves the mode when in it (another page opens).
    void leave();

Q_SIGNALS:
    void changed();
    void barChanged();
    void listChanged();

private:
    QPointer<SongListController> m_list;
    QPointer<QObject> m_bar;
};

// How the rows of a page answer a tap.
enum class SongRowTaps {
    // A tap selects in multi-select mode and plays otherwise, whatever the row shows.
    atOnce,
    // The songs page's: a folder opens, a song that cannot play now does
    // nothing, and with "doubleClickToPlay" a single tap only selects.
    asSongsPage,
};

// What a tap, a double tap, Enter and the more button do on a row of a page's
// song list. Every song-list page owns one over its list; QML reaches it as the
// page model's `rows`.
class SongRowActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the page model of a song list")
public:
    SongRowActions(SongRowTaps taps, QObject* parent = nullptr);

    // The page's list and the lists it was made with, once it made it.
    void setList(SongListController* list, SongLists* lists);
    // The song sheet and the folder route go through them; the shell's, which outlives every page.
    void setActions(SongActions* actions) { m_actions = actions; }

    // "doubleClickToPlay" of the personalisation settings, where the rows follow it.
    bool doubleClickToPlay() const;

    // A row was tapped, double-tapped or chosen with Enter; what follows is
    // decided by the mode, the setting and whether the song can play.
    Q_INVOKABLE void tap(int index);
    Q_INVOKABLE void doubleTap(int index);
    Q_INVOKABLE void activate(int index);
    // The more button: the song's action sheet; "Remove" takes it off the playlist.
    Q_INVOKABLE void openMenu(int index);
    // Plays the list from the row.
    Q_INVOKABLE void play(int index);

private:
    void choose(int index, bool byKey);
    void openFolder(int index);

    SongRowTaps m_taps;
    QPointer<SongListController> m_list;
    QPointer<SongLists> m_lists;
    QPointer<SongActions> m_actions;
};
