/*
 * Supplies a window's now-playing pages with colours drawn from the cover, appearance switches,
 * blurred-cover models and arrow-key handling for song tiles and the TV queue. A song change from
 * the control bar runs readBackdrop, which sets accent and backdrop at once from the entry's
 * colours and, for another cover file, starts readPlayedColor. Blurred-cover models and the
 * engine's image provider share one store, from which QML fetches pictures by id. Call installOn
 * before QML first uses the singleton, as create otherwise makes an instance without sources.
 */
#include "nowplaying/NowPlaying.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/ViewModelTask.h"
#include "nowplaying/NowPlayingRules.h"
#include "playback/PlaybackState.h"
#include "playback/PlayerGlobals.h"
#include "preferences/AppSettings.h"
#include "preferences/ThemeSettings.h"
#include "shell/Scheduler.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

#include <QQmlEngine>
#include <QQuickImageProvider>

using namespace Qt::StringLiterals;

namespace {

const char* const nowPlayingProperty = "tolvaneNowPlaying";
constexpr QRgb defaultCoverColor = 0xFF013C6B;

// The engine owns the provider once it is added and may outlive NowPlaying, so the store is held
// by shared pointer rather than reached through that object.
class BlurredCoverProvider : public QQuickImageProvider
{
public:
    explicit BlurredCoverProvider(std::shared_ptr<BlurredCoverStore> store)
        : QQuickImageProvider(QQuickImageProvider::Image)
        , m_store(std::move(store))
    {
    }
    QImage requestImage(const QString& id, QSize* size, const QSize&) override
    {
        // The requested size is ignored: the picture comes back as stored, and size tells its real
        // measure.
        QImage image = m_store->image(id);
        if (size)
            *size = image.size();
        return image;
    }

private:
    std::shared_ptr<BlurredCoverStore> m_store;
};

} // namespace

// Gives an object that does nothing, so that Sources::window can be a reference without null
// tests. One static instance serves all callers, which works because it holds no state.
NowPlayingWindow& NowPlayingWindow::none()
{
    class NoWindow final : public NowPlayingWindow
    {
    public:
        bool tvMode() const override { return false; }
        bool overlayShowing() const override { return false; }
        void closeOverlay() override { }
        void keepScreenOn(const void*, bool) override { }
    };
    static NoWindow window;
    return window;
}

NowPlaying::NowPlaying(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_store(std::make_shared<BlurredCoverStore>())
    , m_bar(new ControlBarViewModel(m_sources.bar, this))
{
    // Has to come before the panel is made: scheduler() dereferences this pointer, and the panel
    // is handed *this in its constructor.
    if (!m_sources.scheduler) {
        m_ownScheduler = std::make_unique<TimerScheduler>();
        m_sources.scheduler = m_ownScheduler.get();
    }
    m_panel = new NowPlayingPanelModel(*this, this);
    connect(m_bar, &ControlBarViewModel::songChanged, this, &NowPlaying::readBackdrop);
    connect(m_bar, &ControlBarViewModel::playingChanged, m_panel, &NowPlayingPanelModel::updateRotation);
    connect(this, &NowPlaying::appearanceChanged, m_panel, &NowPlayingPanelModel::updateRotation);
    if (EventBus* bus = m_sources.bar.bus) {
        // Three events end in the one appearanceChanged signal, on which the panel updates its
        // rotation and QML rereads the style flags.
        m_themeApplied = bus->on<ThemeAppliedEvent>([this](const ThemeAppliedEvent&) { Q_EMIT appearanceChanged(); });
        m_appearance
            = bus->on<AppearanceChangedEvent>([this](const AppearanceChangedEvent&) { Q_EMIT appearanceChanged(); });
        m_settingsSaved = bus->on<SettingsChangedEvent>([this](const SettingsChangedEvent& event) {
            if (event.group == ThemeSettings::key)
                Q_EMIT appearanceChanged();
        });
    }
    // Takes in a song that was current before the connections were made.
    readBackdrop();
}

// As a child object the panel would otherwise go only in ~QObject, after m_sources and the other
// members are destroyed, and its calls back into this object would reach dead members.
NowPlaying::~NowPlaying()
{
    // The panel gives back its share of the lock while the services still exist.
    delete m_panel;
    m_panel = nullptr;
}

void NowPlaying::installOn(QQmlEngine& engine)
{
    engine.setProperty(nowPlayingProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // The engine takes over the provider, so nothing here deletes it.
    engine.addImageProvider(u"blurredcover"_s, new BlurredCoverProvider(m_store));
}

QString NowPlaying::sleepTimerText() const
{
    return m_bar->sleepTimerSuffix().value_or(QString());
}

bool NowPlaying::powerSaveMode() const
{
    const AppSettings* settings = m_sources.bar.settings;
    return settings && settings->themeSettings.powerSaveMode;
}

bool NowPlaying::circleCoverStyle() const
{
    const AppSettings* settings = m_sources.bar.settings;
    // Without settings the cover style is the circle and autoWakeScreen is on, while powerSaveMode
    // is off.
    return !settings || settings->themeSettings.albumCoverStyle == AlbumCoverStyle::circle;
}

bool NowPlaying::autoWakeScreen() const
{
    const AppSettings* settings = m_sources.bar.settings;
    return !settings || settings->displaySettings.autoWakeScreen;
}

NowPlaying* NowPlaying::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<NowPlaying*>(engine->property(nowPlayingProperty).value<QObject*>())) {
            // Keeps the engine from deleting an object that C++ code installed and owns.
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    auto* standalone = new NowPlaying(Sources {});
    // installOn did not run for this instance, so it registers the provider itself; one already
    // present under the name is left in place.
    if (engine && !engine->imageProvider(u"blurredcover"_s))
        engine->addImageProvider(u"blurredcover"_s, new BlurredCoverProvider(standalone->m_store));
    return standalone;
}

// The caller owns the model. Each model gets the same store as the image provider, which is how
// QML can find its picture.
std::unique_ptr<BlurredCoverModel> NowPlaying::makeBlurredCover()
{
    return std::make_unique<BlurredCoverModel>(
        *m_sources.scheduler, m_store, m_sources.blur, m_sources.fallbackBackground);
}

QString NowPlaying::coverFile() const
{
    const QUrl url = m_bar->coverUrl();
    // readPlayedColor opens the cover by file path, so a cover that is not a local file counts as
    // none here.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QColor NowPlaying::backdropColorOf(const std::optional<CoverColors>& colors)
{
    QColor base = QColor::fromRgba(defaultCoverColor);
    if (colors && colors->muted.isValid())
        base = colors->muted;
    else if (colors && colors->vibrant.isValid())
        base = colors->vibrant;
    // Hue, saturation and alpha stay and only the lightness is replaced. The default colour has a
    // lightness of (1 + 107) / 2 / 255, about 0.21, so even it is drawn lighter than its constant.
    float h = 0, s = 0, l = 0, a = 0;
    base.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, 0.32f, a);
}

QColor NowPlaying::lyricAccentOf(const std::optional<CoverColors>& colors)
{
    return colors && colors->lightVibrant.isValid() ? colors->lightVibrant : QColor(Qt::white);
}

QColor NowPlaying::playedColorOf(const CoverPalette& palette)
{
    for (const std::optional<QColor>& swatch :
        { palette.darkMuted, palette.darkVibrant, palette.muted, palette.vibrant }) {
        // A swatch can be absent or hold an invalid colour; either way the next one gets its turn.
        if (swatch && swatch->isValid())
            return *swatch;
    }
    return QColor(Qt::transparent);
}

// coverFile is taken by value because the coroutine can outlive the call: after co_await a
// reference might point at a string that is gone.
QCoro::Task<void> NowPlaying::readPlayedColor(QString coverFile)
{
    // The object may be deleted while the worker reads, so self is tested before any member is
    // used after the wait.
    const QPointer<NowPlaying> self(this);
    QColor colour = Qt::transparent;
    if (!coverFile.isEmpty()) {
        // Loading and analysing the picture on a pool thread keeps the interface responsive. The
        // lambda has its own copy of the path and does not touch this object.
        QFuture<CoverPalette> reading = QtConcurrent::run([coverFile] { return coverPaletteOf(QImage(coverFile)); });
        const CoverPalette palette = co_await reading;
        colour = playedColorOf(palette);
    }
    // A newer cover came while this one was read.
    if (!self || m_paletteFile != coverFile || colour == m_playedColor)
        co_return;
    m_playedColor = colour;
    Q_EMIT playedColorChanged();
}

void NowPlaying::readBackdrop()
{
    if (const QString file = coverFile(); file != m_paletteFile) {
        // Set before the task starts: the coroutine compares its file with m_paletteFile, and for
        // an empty file it has nothing to wait for, so it can reach that test within this call.
        m_paletteFile = file;
        startTask(this, readPlayedColor(file), u"读取封面色板失败: "_s);
    }
    std::optional<CoverColors> colors;
    if (PlayerGlobals* players = m_sources.bar.players) {
        if (const std::optional<AudioInfo>& entry = players->state().currentEntry())
            colors = entry->coverColors;
    }
    // The accent is settled first because the backdrop check below returns early.
    const QColor accent = lyricAccentOf(colors);
    if (accent != m_lyricAccent) {
        m_lyricAccent = accent;
        Q_EMIT lyricAccentChanged();
    }
    const QColor colour = backdropColorOf(colors);
    if (colour == m_backdropColor)
        return;
    m_backdropColor = colour;
    Q_EMIT backdropColorChanged();
}

namespace {

std::optional<ArrowKey> arrowOf(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return ArrowKey::up;
    case Qt::Key_Down:
        return ArrowKey::down;
    case Qt::Key_Left:
        return ArrowKey::left;
    case Qt::Key_Right:
        return ArrowKey::right;
    default:
        return std::nullopt;
    }
}

} // namespace

int NowPlaying::songTileKey(int key, int focusRow, int focusColumn, bool hasTap)
{
    const std::optional<ArrowKey> arrow = arrowOf(key);
    if (!arrow)
        return 0;
    // The leading :: picks the free function; without it the name would mean this static member.
    return int(::songTileKey(*arrow, focusRow, focusColumn, hasTap));
}

QVariantMap NowPlaying::tvQueueKey(int key, int focusedIndex, int count)
{
    const std::optional<ArrowKey> arrow = arrowOf(key);
    // For other keys the map holds just the unchanged index; the absent entries read as undefined
    // in QML, which counts as false.
    if (!arrow)
        return { { u"focusedIndex"_s, focusedIndex } };
    const TvQueueKeyResult r = ::tvQueueKey(*arrow, focusedIndex, count);
    return {
        { u"focusedIndex"_s, r.focusedIndex },
        { u"moveFocus"_s, r.moveFocus },
        { u"scrollToStart"_s, r.scrollToStart },
        { u"up"_s, r.up },
        { u"toControls"_s, r.toControls },
    };
}
