/*
 * Holds one window's set of services and passes them on to its lists, play-mode storage and
 * add-to-playlist sheets. The object is put on the QML engine as a property by installOn, and
 * create later finds it there when QML asks for the singleton. installOn therefore has to run
 * before QML first uses the singleton, or the engine gets an instance without services.
 */
#include "browse/SongLists.h"

#include "core/ViewModelTask.h"
#include "library/repository/LibraryRepository.h"
#include "preferences/AppSettings.h"
#include "shell/PlaylistTargetsModel.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// The key under which installOn stores the object and create looks it up; both must use the same
// one.
constexpr const char* songListsProperty = "tolvaneSongLists";

} // namespace

// m_targetReads is built from m_services, not from the parameter, which has been moved from by
// then. This relies on m_services being declared before m_targetReads.
SongLists::SongLists(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_targetReads(std::make_unique<LibraryPlaylistTargetReads>(m_services.library, m_services.server))
{
    // From here on the source is non-null, so listContext can hand out its raw pointer unchecked.
    if (!m_services.source)
        m_services.source = std::make_shared<NoSongSource>();
}

SongLists::~SongLists() = default;

void SongLists::installOn(QQmlEngine& engine)
{
    // Stored as a plain QObject pointer because create reads back exactly that type before casting
    // it.
    engine.setProperty(songListsProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

SongLists* SongLists::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<SongLists*>(engine->property(songListsProperty).value<QObject*>())) {
            // An engine normally owns what a singleton factory returns and would delete this
            // object along with itself.
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    return new SongLists(Services {});
}

SongListContext SongLists::listContext() const
{
    // source and sharedSource name the same object; the shared one lets a context keep it alive.
    return SongListContext { .source = m_services.source.get(),
        .scheduler = m_services.scheduler,
        .bus = m_services.bus,
        .playback = m_services.playback,
        .prompts = m_services.prompts,
        .connectivity = m_services.connectivity,
        .library = m_services.library,
        .files = m_services.files,
        .edits = m_services.edits,
        .frame = m_services.frame,
        .settings = m_services.settings,
        .random = m_services.random,
        .sharedSource = m_services.source };
}

PlayMode SongLists::playModeFor(const QString& sourceType) const
{
    return m_services.settings ? m_services.settings->playModeSettings.playModeFor(sourceType) : PlayMode::all;
}

bool SongLists::storePlayMode(const QString& sourceType, PlayMode mode) const
{
    AppSettings* settings = m_services.settings;
    // A refused mode ends here, so settings are written only after a change was accepted.
    if (!settings || !settings->playModeSettings.setPlayModeFor(sourceType, mode))
        return false;
    settings->savePlayModeSettings();
    return true;
}

QObject* SongLists::playlistTargets(const QStringList& songIds, QObject* sheet) const
{
    if (!m_services.library.repository() || !m_services.bus)
        return nullptr;
    // Playlist operations that are gone, or were not given, are replaced by choices that stand for
    // nothing.
    PlaylistTargetChoices& choices
        = m_services.playlists ? *m_services.playlists.data() : PlaylistTargetChoices::none();
    return new PlaylistTargetsModel(songIds, *m_targetReads, choices, *m_services.bus, sheet);
}
