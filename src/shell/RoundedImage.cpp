/*
 * Decodes a local picture on a worker thread and paints it centred inside a rounded clip. A new
 * source starts a decode, and the future watcher brings the result back to the item, stores it,
 * announces readiness and asks for a repaint. Radius and contain affect only the painting, so
 * changing them needs no new decode.
 */
#include "shell/RoundedImage.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

RoundedImage::RoundedImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, [this] {
        // A cancelled future may have no result to read.
        if (m_watcher.isCanceled())
            return;
        m_image = m_watcher.result();
        Q_EMIT readyChanged();
        update();
    });
}

RoundedImage::~RoundedImage()
{
    // Disconnecting first keeps the finished handler from running on an item being destroyed; only
    // then is the worker waited for.
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

void RoundedImage::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    decode();
}

void RoundedImage::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void RoundedImage::setContain(bool contain)
{
    if (contain == m_contain)
        return;
    m_contain = contain;
    Q_EMIT containChanged();
    update();
}

void RoundedImage::decode()
{
    const QString file = m_source.isLocalFile() ? m_source.toLocalFile() : QString();
    // An empty source and one that is not a local file both clear the picture, and readiness is
    // announced only if there was one.
    if (file.isEmpty()) {
        const bool had = !m_image.isNull();
        m_image = {};
        if (had)
            Q_EMIT readyChanged();
        update();
        return;
    }
    // Decoded at most at twice the box so long lists stay light.
    const int limit = int(std::ceil(std::max(width(), height()) * 2));
    // The worker gets copies of the path and limit and never touches the item. The previous
    // picture stays visible until the new one arrives.
    m_watcher.setFuture(QtConcurrent::run([file, limit] {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Only shrinks: a box of 100 by 60 gives limit 200, so 1000 by 500 is read as 200 by 100
        // while 150 by 150 stays. An item without a size gives 0, which means full size.
        if (limit > 0 && size.isValid() && std::max(size.width(), size.height()) > limit)
            reader.setScaledSize(size.scaled(limit, limit, Qt::KeepAspectRatio));
        return reader.read();
    }));
}

void RoundedImage::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF box(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setClipPath(clip);
    const QSizeF picture = m_image.size();
    // For a 200 by 100 picture in a 50 by 50 box, contain gives 50 by 25 and covering gives 100 by
    // 50, whose sides the clip cuts off.
    const QSizeF scaled = picture.scaled(box.size(), m_contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    painter->drawImage(target, m_image);
}
