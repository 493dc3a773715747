/*
 * Builds the four objects the home, task and download screens work with and offers them to QML as
 * one instance, which installOn must set on the engine before QML first asks for it.
 */
#include "home/Home.h"

#include "browse/SongSource.h"

#include <QQmlEngine>

namespace {

constexpr const char* engineProperty = "tolvaneHome";

} // namespace

Home::Home(HomeServices services, QObject* parent)
    : QObject(parent)
{
    if (!services.home.songLists.source) {
        m_source = services.songSource ? services.songSource : std::make_shared<NoSongSource>();
        // Set before services.home is moved into the view model, which builds its song lists from
        // it.
        services.home.songLists.source = m_source.get();
    }
    m_model = new HomeViewModel(std::move(services.home), this);
    m_tasks = new BackgroundTasksModel(services.tasks, this);
    m_downloads = new DownloadManagerModel(std::move(services.downloads), this);
    m_files = new LocalFileActions(std::move(services.files), this);
}

Home::~Home()
{
    // The lists refer to the source; they go first.
    delete m_model;
}

void Home::installOn(QQmlEngine& engine)
{
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Home* Home::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<Home*>(engine->property(engineProperty).value<QObject*>())) {
            // Without this the engine would own the installed object and delete it.
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    return new Home(HomeServices {});
}
