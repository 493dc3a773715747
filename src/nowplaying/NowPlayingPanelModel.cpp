/*
 * Follows the control bar's open state and song for the panel, and keeps the rotation, the blurred
 * cover and the screen lock in step with them. Changes of playing state or appearance are not
 * listened for here, so updateRotation has to be called from outside for those. The services are
 * held by reference and used in the destructor, so they must outlive this object.
 */
#include "nowplaying/NowPlayingPanelModel.h"

#include "nowplaying/NowPlaying.h"

NowPlayingPanelModel::NowPlayingPanelModel(NowPlaying& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_blurredCover(services.makeBlurredCover())
{
    ControlBarViewModel* bar = services.bar();
    connect(bar, &ControlBarViewModel::panelOpenChanged, this, &NowPlayingPanelModel::openOrClosed);
    connect(bar, &ControlBarViewModel::songChanged, this, [this] {
        updateRotation();
        m_blurredCover->setCover(m_services.coverFile());
    });
    // The signals report only later changes, so the present song and an already open panel are
    // handled here.
    m_blurredCover->setCover(services.coverFile());
    updateRotation();
    if (open())
        openOrClosed();
}

NowPlayingPanelModel::~NowPlayingPanelModel()
{
    if (m_holdsScreen)
        m_services.keepScreenOn(this, false);
}

bool NowPlayingPanelModel::open() const
{
    return m_services.bar()->panelOpen();
}

void NowPlayingPanelModel::setShowSuggestions(bool show)
{
    if (show == m_showSuggestions)
        return;
    m_showSuggestions = show;
    Q_EMIT showSuggestionsChanged();
}

void NowPlayingPanelModel::close()
{
    m_services.bar()->setPanelOpen(false);
}

void NowPlayingPanelModel::openOrClosed()
{
    if (open()) {
        // The setting is read only on opening. Changing it while the panel is open does not take
        // or drop the lock until the panel closes or opens again.
        if (m_services.autoWakeScreen() && !m_holdsScreen) {
            m_holdsScreen = true;
            m_services.keepScreenOn(this, true);
        }
    } else {
        // Closing always gives the lock back and returns to the cover.
        if (m_holdsScreen) {
            m_holdsScreen = false;
            m_services.keepScreenOn(this, false);
        }
        setShowSuggestions(false);
    }
    Q_EMIT openChanged();
}

void NowPlayingPanelModel::updateRotation()
{
    const RotationStep step
        = panelRotation(m_services.powerSaveMode(), m_services.circleCoverStyle(), m_services.playing());
    if (step == m_rotation)
        return;
    m_rotation = step;
    Q_EMIT rotationChanged();
}
