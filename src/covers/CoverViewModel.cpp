#include "covers/CoverViewModel.h"

#include "core/AppServices.h"
#include "core/Events.h"
#include "core/Redact.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

CoverViewModel::CoverViewModel(QObject* parent)
    : QObject(parent)
{
    if (AppServices* services = AppServices::current()) {
        m_connections = services->eventBus().on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
            if (event.kind == BackgroundTaskType::connectServer && !event.running && !m_file)
                load();
        });
    }
}

void CoverViewModel::changeRequest()
{
    emit requestChanged();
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
    m_loadStarted = true;
    m_loading = true;
    emit stateChanged();
    const QPointer<CoverViewModel> self(this);
    const CoverRequest asked = m_request;
    try {
        const CoverResult result = co_await fetchCover(asked);
        if (!self)
            co_return;
        m_file = result.file;
        m_shownSource = asked.identityText();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qDebug().noquote() << u"加载封面失败："_s + redact(QString::fromUtf8(error.what()));
    }
    m_loading = false;
    emit stateChanged();
    if (m_file)
        emit coverLoaded(imageUrl());
}
