#include "browse/SongLists.h"

#include "shell/PlaylistTargetsModel.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* songListsProperty = "tolvaneSongLists";

} // namespace

SongLists::SongLists(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.source)
        m_services.source = std::make_shared<NoSongSource>();
}

SongLists::~SongLists() = default;

void SongLists::installOn(QQmlEngine& engine)
{
    engine.setProperty(songListsProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

SongLists* SongLists::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<SongLists*>(engine->property(songListsProperty).value<QObject*>())) {
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    return new SongLists(Services {});
}

SongListContext SongLists::listContext() const
{
    SongListContext context;
    context.source = m_services.source.get();
    context.sharedSource = m_services.source;
    context.scheduler = m_services.scheduler;
    context.bus = m_services.bus;
    context.setSelectionActionBar = m_services.setSelectionActionBar;
    context.play = m_services.play;
    context.selection = m_services.selection;
    return context;
}

QObject* SongLists::playlistTargets(const QStringList& songIds, QObject* sheet) const
{
    if (!m_services.playlistTargets)
        return nullptr;
    return m_services.playlistTargets(songIds, sheet);
}
