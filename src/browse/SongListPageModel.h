#pragma once

#include "browse/SongListController.h"
#include "browse/SongLists.h"
#include "shell/SongActions.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// One song list page: the list of its source with the header's play bar and
// selection bar. It decides what a tap, a double tap and Enter on a row do, and
// what the header shows; the page only draws. Made by the page with
// `SongListPageModel { lists: SongLists; actions: Shell.songActions; arguments: routeArguments }`;
// the list is made once all three are set.
class SongListPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(SongActions* actions READ actions WRITE setActions NOTIFY listsChanged)
    // The route's arguments; "pageInfo" holds the source as texts.
    Q_PROPERTY(QVariantMap arguments READ arguments WRITE setArguments NOTIFY listsChanged)
    Q_PROPERTY(SongListController* controller READ controller NOTIFY controllerChanged)
    Q_PROPERTY(ListModelBase* songs READ songs NOTIFY controllerChanged)
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
    Q_PROPERTY(int total READ total NOTIFY headerChanged)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY headerChanged)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY headerChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY headerChanged)
    // The first page answered no songs.
    Q_PROPERTY(bool empty READ empty NOTIFY headerChanged)
    Q_PROPERTY(bool removable READ removable NOTIFY controllerChanged)
    Q_PROPERTY(bool doubleClickToPlay READ doubleClickToPlay NOTIFY controllerChanged)
    Q_PROPERTY(bool powerSaveMode READ powerSaveMode NOTIFY controllerChanged)
public:
    explicit SongListPageModel(QObject* parent = nullptr);
    ~SongListPageModel() override;

    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    SongActions* actions() const { return m_actions; }
    void setActions(SongActions* actions);
    QVariantMap arguments() const { return m_arguments; }
    void setArguments(const QVariantMap& arguments);

    SongListController* controller() const { return m_controller; }
    ListModelBase* songs() const { return m_controller ? m_controller->songs() : nullptr; }
    QString title() const;
    QString subtitle() const;
    int total() const;
    bool shuffle() const;
    bool multiSelect() const { return m_controller && m_controller->multiSelect(); }
    bool allSelected() const;
    bool empty() const;
    bool removable() const;
    bool doubleClickToPlay() const;
    bool powerSaveMode() const;

    // A row was tapped, double-tapped or chosen with Enter; what follows is
    // decided by the mode, the setting and whether the song can play.
    Q_INVOKABLE void tapRow(int index);
    Q_INVOKABLE void doubleTapRow(int index);
    Q_INVOKABLE void activateRow(int index);
    // "Play All": the stored mode of the kind, then the list from its start.
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void switchPlayMode();
    Q_INVOKABLE void toggleMultiSelect();
    Q_INVOKABLE void selectAll();
    // The number shown at the row: the track in an album, else its place.
    Q_INVOKABLE QString rowNumber(int index) const;
    // The more button: the song's action sheet; "Remove" takes it off the playlist.
    Q_INVOKABLE void openSongMenu(int index);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void listsChanged();
    void controllerChanged();
    void headerChanged();

private:
    void build();
    void chooseRow(int index, bool byKey);
    void play(int index);
    void openFolder(int index);

    QPointer<SongLists> m_lists;
    QPointer<SongActions> m_actions;
    QVariantMap m_arguments;
    bool m_complete = false;
    SongListController* m_controller = nullptr;
    bool m_empty = false;
};
