/*
 * Turns changes of a view's request into cover lookups, one at a time. A change starts the timer
 * m_evaluate, and evaluate() then begins the first load, at once or after m_delay, or a new one
 * when the request's identity text differs from m_shownSource. loadCoverImage() keeps m_loading
 * set while it waits, stores the file and the identity it asked for, and starts m_evaluate again
 * if the request moved on meanwhile. A finished server connection on the bus leads to load()
 * directly.
 */
#include "covers/CoverViewModel.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Redact.h"

#include <QDebug>

using namespace Qt::StringLiterals;

CoverService::CoverService(CoverLookupFunction lookup, EventBus* bus, QObject* parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
    , m_bus(bus)
{
}

CoverViewModel::CoverViewModel(QObject* parent)
    : CoverViewModel({}, nullptr, parent)
{
}

CoverViewModel::CoverViewModel(Lookup lookup, EventBus* bus, QObject* parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{
    // With interval 0 it fires once control is back in the event loop. Setting id, title and album
    // in a row starts it three times, but evaluate() runs once and sees all three.
    m_evaluate.setSingleShot(true);
    m_evaluate.setInterval(0);
    connect(&m_evaluate, &QTimer::timeout, this, &CoverViewModel::evaluate);
    m_delay.setSingleShot(true);
    m_delay.setInterval(firstLoadDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &CoverViewModel::load);
    listenTo(bus);
}

void CoverViewModel::listenTo(EventBus* bus)
{
    m_connections = Subscription();
    if (!bus)
        return;
    // Goes past evaluate(), which would not ask again for an item already looked up without
    // success. If a lookup is running, load() does nothing; if the first-load delay is pending, it
    // is cut short.
    m_connections = bus->on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
        if (event.kind == BackgroundTaskType::connectServer && !event.running && !m_file && hasSource())
            load();
    });
}

void CoverViewModel::setService(CoverService* service)
{
    if (service == m_service)
        return;
    m_service = service;
    m_lookup = service ? service->lookup() : Lookup();
    listenTo(service ? service->bus() : nullptr);
    Q_EMIT serviceChanged();
}

void CoverViewModel::changeRequest()
{
    Q_EMIT requestChanged();
    m_evaluate.start();
}

bool CoverViewModel::hasSource() const
{
    return !m_request.id.isEmpty() || m_request.title.has_value();
}

void CoverViewModel::setDelayLoad(bool delay)
{
    if (delay == m_delayLoad)
        return;
    m_delayLoad = delay;
    Q_EMIT delayLoadChanged();
}

void CoverViewModel::evaluate()
{
    // Nothing is lost by returning here: the pending delay ends in load(), which reads the request
    // as it is then, and a running lookup compares the request again when it ends.
    if (m_loading || m_delay.isActive() || !hasSource())
        return;
    if (!m_loadStarted) {
        if (m_delayLoad)
            m_delay.start();
        else
            load();
        return;
    }
    // Another item than the one looked up last, whether or not that one had a
    // cover: a view reused for it must not keep the placeholder for good.
    if (m_shownSource != m_request.identityText())
        load();
}

void CoverViewModel::setCoverType(int type)
{
    if (type < 0 || type > int(CoverType::song) || type == int(m_request.type))
        return;
    m_request.type = CoverType(type);
    changeRequest();
}

void CoverViewModel::setItemId(const QString& id)
{
    if (id == m_request.id)
        return;
    m_request.id = id;
    changeRequest();
}

void CoverViewModel::setCoverArtId(const QString& id)
{
    m_request.coverArtId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    changeRequest();
}

void CoverViewModel::setTitle(const QString& title)
{
    // An empty text is stored as none because hasSource() asks only whether a title is present; an
    // empty one would otherwise count as something to look up.
    m_request.title = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
    changeRequest();
}

void CoverViewModel::setAlbum(const QString& album)
{
    m_request.album = album.isEmpty() ? std::nullopt : std::optional<QString>(album);
    changeRequest();
}

void CoverViewModel::setArtist(const QString& artist)
{
    if (artist == m_request.artist)
        return;
    m_request.artist = artist;
    changeRequest();
}

void CoverViewModel::setRequest(CoverRequest request)
{
    m_request = std::move(request);
    changeRequest();
}

QUrl CoverViewModel::imageUrl() const
{
    return m_file ? QUrl::fromLocalFile(*m_file) : QUrl();
}

void CoverViewModel::load()
{
    loadCoverImage();
}

QCoro::Task<void> CoverViewModel::loadCoverImage()
{
    if (m_loading)
        co_return;
    m_delay.stop();
    m_loadStarted = true;
    m_loading = true;
    Q_EMIT stateChanged();
    const QPointer<CoverViewModel> self(this);
    // The request may change during the wait, so the identity stored below is that of this copy.
    // If A is asked and the view turns to B meanwhile, m_shownSource becomes A's text, differs
    // from B's, and the last step starts the lookup for B.
    const CoverRequest asked = m_request;
    try {
        // The lookup is kept here: a lookup that is a coroutine lambda reads its
        // captures from it after this view may have gone.
        const Lookup lookupOnce = m_lookup;
        CoverResult result;
        if (lookupOnce) {
            QCoro::Task<CoverResult> lookup = lookupOnce(asked);
            result = co_await std::move(lookup);
        }
        // A view that went while its lookup ran is not touched.
        if (!self)
            co_return;
        m_file = result.file;
        // Stored even when no file was found, so evaluate() does not ask again for an item without
        // a cover.
        m_shownSource = asked.identityText();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qDebug().noquote() << u"加载封面失败："_s + redact(QString::fromUtf8(error.what()));
    }
    m_loading = false;
    Q_EMIT stateChanged();
    if (m_file)
        Q_EMIT coverLoaded(imageUrl());
    // The item changed while the lookup ran.
    if (self && m_shownSource != m_request.identityText())
        m_evaluate.start();
}
