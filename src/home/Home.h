#pragma once

#include "home/BackgroundTasksModel.h"
#include "home/DownloadManagerModel.h"
#include "home/HomeViewModel.h"
#include "home/LocalFileActions.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;
class SongListSource;

// What the home, task and download screens work with; the composition root fills it.
struct HomeServices
{
    HomeServices() = default;
    // The lists, the download manager and the dialogs on one library, server and stores.
    // The home's song lists are made with `songLists`.
    HomeServices(CurrentLibrary& library, CurrentServer& server, LocalSongStores& stores, PlayingSong& playing,
        UserPrompts& prompts, SongListContext songLists = {})
        : home(library, server, std::move(songLists))
        , downloads(library, server, stores, prompts)
        , files(library, server, stores, playing)
    {
    }

    HomeContext home;
    // The song lists' source when `home.songLists.source` is not set; kept by the home.
    std::shared_ptr<SongListSource> songSource;
    BackgroundTaskRegistry* tasks = nullptr;
    DownloadManagerContext downloads;
    LocalFileContext files;
};

// The home page's side of the window: the home lists, the background tasks
// and the download manager, made once for the life of the program. QML reaches it as the singleton `Home`.
class Home : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(HomeViewModel* model READ model CONSTANT)
    Q_PROPERTY(BackgroundTasksModel* tasks READ tasks CONSTANT)
    Q_PROPERTY(DownloadManagerModel* downloads READ downloads CONSTANT)
    Q_PROPERTY(LocalFileActions* files READ files CONSTANT)
public:
    explicit Home(HomeServices services, QObject* parent = nullptr);
    ~Home() override;

    // Makes this the `Home` singleton of the engine; the engine does not own it.
    void installOn(QQmlEngine& engine);
    // The installed one, or one without services (its lists stay empty).
    static Home* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    HomeViewModel* model() const { return m_model; }
    BackgroundTasksModel* tasks() const { return m_tasks; }
    DownloadManagerModel* downloads() const { return m_downloads; }
    LocalFileActions* files() const { return m_files; }

private:
    // Answers nothing; the lists of a home without services use it.
    std::shared_ptr<SongListSource> m_source;
    HomeViewModel* m_model = nullptr;
    BackgroundTasksModel* m_tasks = nullptr;
    DownloadManagerModel* m_downloads = nullptr;
    LocalFileActions* m_files = nullptr;
};
