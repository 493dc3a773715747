/*
 * Decodes a picture on a worker thread, optionally whitens and blurs it there, and paints the
 * outcome scaled into the item. A change of source, size limit, blur or silhouette starts a new
 * decode from copies of the current properties. The future watcher brings the image back to the
 * item's thread, where it is stored and a repaint requested. Resizes need a new decode only for
 * blurred pictures, and a timer holds that back until the size stops changing.
 */
#include "shell/FilteredImage.h"

#include <QImageReader>
#include <QPainter>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One box pass along the rows (or the columns), edges repeated.
void boxPass(QImage& image, int radius, bool alongRows)
{
    const int width = image.width();
    const int height = image.height();
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int window = 2 * radius + 1;
    std::vector<QRgb> line(static_cast<std::size_t>(length));
    auto pixel = [&](int lineIndex, int i) -> QRgb& {
        return alongRows ? reinterpret_cast<QRgb*>(image.scanLine(lineIndex))[i]
                         : reinterpret_cast<QRgb*>(image.scanLine(i))[lineIndex];
    };
    auto clamped = [length](int i) { return std::clamp(i, 0, length - 1); };
    // Each line is copied before it is overwritten, because the running sums still need the
    // original values of pixels already replaced.
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i)
            line[std::size_t(i)] = pixel(l, i);
        int sum[4] = { 0, 0, 0, 0 };
        auto add = [&](QRgb c, int sign) {
            sum[0] += sign * qAlpha(c);
            sum[1] += sign * qRed(c);
            sum[2] += sign * qGreen(c);
            sum[3] += sign * qBlue(c);
        };
        // The first window is centred on pixel 0; positions before the start count the edge pixel
        // again, so the divisor is the full window everywhere.
        for (int k = -radius; k <= radius; ++k)
            add(line[std::size_t(clamped(k))], 1);
        for (int i = 0; i < length; ++i) {
            // At pixel i the sums cover i - radius to i + radius. Dropping the leftmost and adding
            // the next on the right moves the window by one, so the cost per pixel does not grow
            // with the radius.
            pixel(l, i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(line[std::size_t(clamped(i - radius))], -1);
            add(line[std::size_t(clamped(i + radius + 1))], 1);
        }
    }
}

} // namespace

void gaussianBlur(QImage& image, double sigma)
{
    // Written as a negation so that a NaN sigma is turned away too.
    if (!(sigma > 0) || image.isNull())
        return;
    // Averaging needs premultiplied colour, or transparent pixels would bleed their hidden colour
    // into the edges. It also gives the 32-bit pixels that the box pass casts to.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Three boxes of width w have the variance 3 (w² - 1) / 12 = sigma².
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    // Solved for the radius with w = 2r + 1: a sigma of 10 gives 9.51, rounded to 10, so each box
    // is 21 pixels wide. Rows and columns are blurred separately, which equals a square box at
    // less cost.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, radius, true);
        boxPass(image, radius, false);
    }
}

void whiteSilhouette(QImage& image)
{
    if (image.isNull())
        return;
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            // In premultiplied form, white at a given opacity has all colour channels equal to
            // alpha.
            row[x] = qRgba(alpha, alpha, alpha, alpha);
        }
    }
}

FilteredImage::FilteredImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    // Setting a new future makes the watcher drop the earlier one, so when properties change
    // quickly only the latest decode arrives here.
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, [this] {
        if (m_watcher.isCanceled())
            return;
        m_image = m_watcher.result();
        Q_EMIT readyChanged();
        update();
    });
    m_resized.setSingleShot(true);
    m_resized.setInterval(150);
    // Only the blur depends on the item's size; an unblurred picture is simply scaled anew when
    // painted.
    connect(&m_resized, &QTimer::timeout, this, [this] {
        if (m_blur > 0)
            decode();
    });
}

FilteredImage::~FilteredImage()
{
    // Disconnecting first keeps a late result from reaching an item that is being destroyed.
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

void FilteredImage::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    decode();
}

void FilteredImage::setSourceSize(const QSize& size)
{
    if (size == m_sourceSize)
        return;
    m_sourceSize = size;
    Q_EMIT sourceSizeChanged();
    decode();
}

void FilteredImage::setBlur(double blur)
{
    if (blur == m_blur)
        return;
    m_blur = blur;
    Q_EMIT blurChanged();
    decode();
}

void FilteredImage::setSilhouette(bool silhouette)
{
    if (silhouette == m_silhouette)
        return;
    m_silhouette = silhouette;
    Q_EMIT silhouetteChanged();
    decode();
}

void FilteredImage::setContain(bool contain)
{
    if (contain == m_contain)
        return;
    m_contain = contain;
    Q_EMIT containChanged();
    update();
}

void FilteredImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Restarts the interval on every change of size, so a continuous resize leads to one decode at
    // its end; a mere move does not count.
    if (newGeometry.size() != oldGeometry.size())
        m_resized.start();
}

void FilteredImage::decode()
{
    // Qt's file classes know resources by a colon path: qrc:/a/b.png becomes :/a/b.png. Any other
    // scheme yields an empty name, which clears the picture.
    const QString file = m_source.isLocalFile() ? m_source.toLocalFile()
        : m_source.scheme() == u"qrc"           ? u':' + m_source.path()
                                                : QString();
    if (file.isEmpty()) {
        const bool had = !m_image.isNull();
        m_image = {};
        if (had)
            Q_EMIT readyChanged();
        update();
        return;
    }
    // The worker gets copies and never touches the item, whose properties may change while it
    // runs.
    const QSize limit = m_sourceSize;
    const QSizeF box = size();
    const double sigma = m_blur;
    const bool silhouette = m_silhouette;
    const bool contain = m_contain;
    m_watcher.setFuture(QtConcurrent::run([file, limit, box, sigma, silhouette, contain] {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Just large enough to cover the limit, never larger than the picture.
        const QSize covering = size.scaled(limit, Qt::KeepAspectRatioByExpanding);
        // A 4000 x 2000 picture with a limit of 200 x 200 is read at 400 x 200. A 300 x 150 one
        // with a limit of 400 x 400 would have to grow, so it is read at its own size.
        if (limit.isValid() && !limit.isEmpty() && size.isValid() && covering.width() < size.width())
            reader.setScaledSize(covering);
        QImage image = reader.read();
        if (silhouette)
            whiteSilhouette(image);
        if (sigma > 0 && !image.isNull()) {
            // The sigma is given in pixels of the box; the picture is drawn scaled.
            const QSizeF shown
                = QSizeF(image.size()).scaled(box, contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
            // A 400 pixel wide picture shown 200 wide has a scale of 0.5, so a sigma of 10 in the
            // box becomes 20 in the picture. Without a usable box the sigma is taken as it is.
            const double scale = box.isEmpty() || shown.isEmpty() ? 1.0 : shown.width() / image.width();
            gaussianBlur(image, sigma / scale);
        }
        return image;
    }));
}

void FilteredImage::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF box(0, 0, width(), height());
    painter->setClipRect(box);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_contain);
    const QSizeF scaled
        = QSizeF(m_image.size()).scaled(box.size(), m_contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    // Centred in the box: a 400 x 200 picture in a 100 x 100 box covers it as 200 x 100 from x =
    // -50, the clip cutting both sides, or is contained as 100 x 50 from y = 25.
    const QRectF target(
        box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    painter->drawImage(target, m_image);
}
