#include "nowplaying/NowPlayingController.h"

#include <QCoreApplication>

#include "core/AppNotifiers.h"
#include "core/Texts.h"
#include "nowplaying/BlurredCoverModel.h"
#include "nowplaying/NowPlaying.h"

using namespace Qt::StringLiterals;

NowPlayingController::NowPlayingController(QObject* parent)
    : QObject(parent)
    , m_tabTitles(new RowListModel<QString>({ { "title", [](const QString& title) { return title; } } }, this))
{
    readTabTitles();
}

void NowPlayingController::readTabTitles()
{
    const QString suggestion = QCoreApplication::translate("NowPlayingController", "Suggestion");
    const QString song = QCoreApplication::translate("NowPlayingController", "Song");
    const QString lyrics = QCoreApplication::translate("NowPlayingController", "Lyrics");
    const QList<QString> titles = !m_wide ? QList<QString> { suggestion, song, lyrics }
        : m_landscape                     ? QList<QString> { suggestion, lyrics }
                                          : QList<QString> { suggestion, song };
    m_tabTitles->assign(titles, [](const QString& title) { return title; });
}

void NowPlayingController::setLandscape(bool landscape)
{
    if (landscape == m_landscape)
        return;
    m_landscape = landscape;
    readTabTitles();
    Q_EMIT tabsChanged();
}

NowPlayingController::~NowPlayingController()
{
    // A page that goes gives back its share, whatever tab it was on.
    if (m_services && m_holdsScreen)
        m_services->keepScreenOn(this, false);
}

void NowPlayingController::setServices(NowPlaying* services)
{
    if (services == m_services)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_services && m_holdsScreen)
        m_services->keepScreenOn(this, false);
    m_holdsScreen = false;
    m_services = services;
    m_blurredCover.reset();
    if (m_services) {
        m_blurredCover = m_services->makeBlurredCover();
        ControlBarViewModel* bar = m_services->bar();
        m_connections.append(connect(bar, &ControlBarViewModel::songChanged, this, &NowPlayingController::songChanged));
        m_connections.append(
            connect(bar, &ControlBarViewModel::playingChanged, this, &NowPlayingController::updateRotation));
        m_connections.append(
            connect(bar, &ControlBarViewModel::panelOpenChanged, this, &NowPlayingController::updateKeepScreenOn));
        m_connections.append(
            connect(m_services, &NowPlaying::appearanceChanged, this, &NowPlayingController::updateRotation));
        m_blurredCover->setCover(m_services->coverFile());
    }
    updateRotation();
    updateKeepScreenOn();
    Q_EMIT servicesChanged();
}

void NowPlayingController::setThreeTabsIndex(int index)
{
    if (index == m_threeTabs)
        return;
    m_threeTabs = index;
    updateKeepScreenOn();
    Q_EMIT tabsChanged();
}

void NowPlayingController::setTwoTabsIndex(int index)
{
    if (index == m_twoTabs)
        return;
    m_twoTabs = index;
    updateKeepScreenOn();
    Q_EMIT tabsChanged();
}

void NowPlayingController::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    readTabTitles();
    updateKeepScreenOn();
    Q_EMIT tabsChanged();
}

void NowPlayingController::setTabSwipe(bool busy)
{
    if (busy != m_tabSwipeEnabled)
        return;
    m_tabSwipeEnabled = !busy;
    Q_EMIT tabSwipeEnabledChanged();
}

void NowPlayingController::updateKeepScreenOn()
{
    if (!m_services)
        return;
    const bool want = pageKeepsScreenOn(m_services->bar()->panelOpen(), m_wide, m_threeTabs, m_twoTabs);
    if (want == m_holdsScreen)
        return;
    m_holdsScreen = want;
    m_services->keepScreenOn(this, want);
}

void NowPlayingController::updateRotation()
{
    const RotationStep step = m_services
        ? pageRotation(m_services->powerSaveMode(), m_services->circleCoverStyle(), m_services->playing())
        : RotationStep::reset;
    if (step == m_rotation)
        return;
    m_rotation = step;
    Q_EMIT rotationChanged();
}

QVariantMap NowPlayingController::columnParts(double heightLimit) const
{
    const ControlsColumnParts parts
        = controlsColumnParts(heightLimit < 0 ? std::nullopt : std::optional<double>(heightLimit));
    return { { QStringLiteral("titleLinks"), parts.titleLinks }, { QStringLiteral("lyricLine"), parts.lyricLine },
        { QStringLiteral("progress"), parts.progress } };
}

QVariantMap NowPlayingController::wideSplit(double availableHeight) const
{
    const WideControlsSplit split = wideControlsSplit(availableHeight);
    return { { QStringLiteral("coverHeight"), split.coverHeight },
        { QStringLiteral("columnLimit"), split.columnLimit } };
}

void NowPlayingController::songChanged()
{
    updateRotation();
    if (m_blurredCover && m_services)
        m_blurredCover->setCover(m_services->coverFile());
}
