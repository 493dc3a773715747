/*
 * Makes small blurred versions of cover pictures and switches between them with a delay. setCover
 * leads through startBlur to a blur on a worker, whose result comes back to blurred in the model's
 * own thread; from there a cover waits in m_pending until swap puts it in one of two slots. The
 * request number ties these steps together, so that a late result for an older cover is dropped.
 * The decoded images lie in a mutex-guarded store under the keys that urlOf writes into its URLs,
 * and keepShown tells the store which of them this model still needs.
 */
#include "nowplaying/BlurredCoverModel.h"

#include "core/Log.h"
#include "shell/Scheduler.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Radius 3 gives sigma 2 and 7 weights, with the centre at index 3. The radius must be above 0,
// because sigma is a divisor.
std::vector<float> gaussianWeights(int radius)
{
    const double sigma = radius * 2.0 / 3.0;
    std::vector<float> weights(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        weights[i + radius] = float(w);
        sum += w;
    }
    // Dividing by the sum makes the weights add up to 1, so that blurring leaves the overall
    // brightness as it was.
    for (float& w : weights)
        w = float(w / sum);
    return weights;
}

// One pass along rows (horizontal) or columns, clamping at the edges.
QImage blurPass(const QImage& source, const std::vector<float>& weights, bool horizontal)
{
    const int radius = int(weights.size() / 2);
    const int w = source.width();
    const int h = source.height();
    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* target = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = -radius; k <= radius; ++k) {
                // Near an edge the border pixel is counted again: at x = 0, each k from -radius to
                // 0 reads column 0.
                const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
                const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
                const float weight = weights[k + radius];
                r += qRed(p) * weight;
                g += qGreen(p) * weight;
                b += qBlue(p) * weight;
                a += qAlpha(p) * weight;
            }
            // Adding 0.5 before the cut to int rounds to the nearest value; 127.6 becomes 128, not
            // 127.
            target[x] = qRgba(int(r + 0.5f), int(g + 0.5f), int(b + 0.5f), int(a + 0.5f));
        }
    }
    return out;
}

std::optional<BlurredCover> blurFile(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        logError(u"封面图片解析失败: "_s + in.errorString());
        return std::nullopt;
    }
    return blurCoverBytes(in.readAll());
}

} // namespace

QImage gaussianBlurred(const QImage& image, int radius)
{
    if (image.isNull())
        return image;
    const std::vector<float> weights = gaussianWeights(radius);
    // blurPass reads its rows as 32-bit QRgb values, so the source must be in this format first.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // A Gaussian splits into a row pass and a column pass: at radius 3 that is 14 samples per
    // pixel instead of 49.
    return blurPass(blurPass(source, weights, true), weights, false);
}

std::optional<BlurredCover> blurCoverBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        logError(u"封面图片解析失败: "_s + reader.errorString());
        return std::nullopt;
    }
    // The blur works on the reduced picture, so the radius counts pixels of a 100-pixel-wide
    // image; the height follows the proportions, 500x400 becoming 100x80.
    image = gaussianBlurred(image.scaledToWidth(100, Qt::FastTransformation));
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, hence the conversion to RGB32.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&output, "JPEG", 100) || jpeg.isEmpty()) {
        logError(u"封面图片解析失败: "_s + u"JPEG"_s);
        return std::nullopt;
    }
    // The key is the hash of the bytes passed in, not of the JPEG, so two files with the same
    // content share one key and count as the same cover.
    return BlurredCover { jpeg, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) };
}

void BlurredCoverStore::put(const BlurredCover& cover)
{
    // Decoding happens before the lock is taken, so that callers of image() don't wait for it.
    QImage image;
    image.loadFromData(cover.jpeg, "JPEG");
    const QMutexLocker lock(&m_mutex);
    m_images.insert(cover.key, image);
    // A key put again moves to the end and counts as the newest. The recent list also holds a new
    // image until its owner names it in keep().
    m_recent.removeAll(cover.key);
    m_recent.append(cover.key);
    trim();
}

// The list replaces the owner's previous one; keys left out of it may be dropped at once.
void BlurredCoverStore::keep(const void* owner, QStringList keys)
{
    const QMutexLocker lock(&m_mutex);
    m_kept.insert(owner, std::move(keys));
    trim();
}

void BlurredCoverStore::release(const void* owner)
{
    const QMutexLocker lock(&m_mutex);
    m_kept.remove(owner);
    trim();
}

QImage BlurredCoverStore::image(const QString& key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_images.value(key);
}

qsizetype BlurredCoverStore::size() const
{
    const QMutexLocker lock(&m_mutex);
    return m_images.size();
}

// Under the lock.
void BlurredCoverStore::trim()
{
    while (m_recent.size() > recentCovers)
        m_recent.removeFirst();
    // An image stays while it is among the recent ones or in the list of at least one owner, so
    // several models can share a store.
    for (auto it = m_images.begin(); it != m_images.end();) {
        const bool kept = m_recent.contains(it.key())
            || std::any_of(
                m_kept.cbegin(), m_kept.cend(), [&](const QStringList& keys) { return keys.contains(it.key()); });
        it = kept ? std::next(it) : m_images.erase(it);
    }
}

BlurredCoverModel::BlurredCoverModel(Scheduler& scheduler, std::shared_ptr<BlurredCoverStore> store, Blur blur,
    QByteArray fallbackBytes, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_store(std::move(store))
    , m_blur(std::move(blur))
{
    if (!m_blur) {
        // One worker: covers are decoded one after the other, never on the UI thread.
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(1);
        QThreadPool* pool = m_pool.get();
        m_blur = [pool](QString file) { return QtConcurrent::run(pool, blurFile, std::move(file)); };
    }
    // The fallback is blurred right here in the constructor, so it is ready before the first
    // setCover; if it can't be decoded, m_fallback stays empty.
    if (!fallbackBytes.isEmpty()) {
        m_fallback = blurCoverBytes(fallbackBytes);
        if (m_fallback && m_store)
            m_store->put(*m_fallback);
    }
    keepShown();
}

// The scheduled callbacks capture this object and must be cancelled before it goes. Releasing the
// keys last lets the store drop images that no other owner keeps.
BlurredCoverModel::~BlurredCoverModel()
{
    if (m_delay)
        m_scheduler.cancel(*m_delay);
    if (m_swap)
        m_scheduler.cancel(*m_swap);
    if (m_pool)
        m_pool->waitForDone();
    if (m_store)
        m_store->release(this);
}

// While slot A is empty the blur starts at once. Later calls wait coverDelayMs, and each new call
// cancels the one waiting, so skipping quickly through three songs blurs only the last cover.
void BlurredCoverModel::setCover(const QString& file)
{
    const quint64 request = ++m_request;
    if (m_delay)
        m_scheduler.cancel(*std::exchange(m_delay, std::nullopt));
    if (!m_slotA) {
        startBlur(request, file, true);
        return;
    }
    m_delay = m_scheduler.schedule(coverDelayMs, [this, request, file] {
        m_delay.reset();
        startBlur(request, file, false);
    });
}

void BlurredCoverModel::startBlur(quint64 request, QString file, bool first)
{
    if (file.isEmpty()) {
        blurred(request, m_fallback, first);
        return;
    }
    auto* watcher = new QFutureWatcher<std::optional<BlurredCover>>(this);
    // Connected before setFuture, so that a future which finishes at once is still noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, first] {
        watcher->deleteLater();
        std::optional<BlurredCover> cover;
        // A cancelled future has no result; the cover then stays empty and is handled like a
        // failed blur.
        if (watcher->future().isValid() && watcher->future().resultCount() > 0)
            cover = watcher->future().result();
        blurred(request, std::move(cover), first);
    });
    watcher->setFuture(m_blur(std::move(file)));
}

void BlurredCoverModel::blurred(quint64 request, std::optional<BlurredCover> cover, bool first)
{
    // A newer cover was asked for meanwhile: this one is of an older song.
    if (request != m_request)
        return;
    if (first && !m_slotA) {
        // The first cover appears without a swap, and the fallback stands in when its blur failed.
        m_slotA = cover ? cover : m_fallback;
        if (m_slotA && m_store)
            m_store->put(*m_slotA);
        keepShown();
        if (m_slotA)
            Q_EMIT changed();
        return;
    }
    // After the first cover, a failed blur leaves the shown one in place.
    if (!cover)
        return;
    const std::optional<BlurredCover>& shown = front();
    if (shown && shown->key == cover->key) {
        // The latest song shows what is already in front: a cover of an
        // earlier song still waiting for the swap must not come after it.
        m_pending.reset();
        if (m_swap)
            m_scheduler.cancel(*std::exchange(m_swap, std::nullopt));
        keepShown();
        return;
    }
    if (m_store)
        m_store->put(*cover);
    // The image is stored and its key kept ahead of the swap, so it can be served as soon as the
    // cover comes to the front.
    m_pending = std::move(cover);
    keepShown();
    // A newer cover replaces the pending one and starts the swap delay afresh.
    if (m_swap)
        m_scheduler.cancel(*m_swap);
    m_swap = m_scheduler.schedule(swapDelayMs, [this] {
        m_swap.reset();
        swap();
    });
}

// New covers go to the slot that is not in front, so the previous one stays available behind it.
// With X in slot A, Y goes to B, then Z replaces X in A.
void BlurredCoverModel::swap()
{
    if (!m_pending)
        return;
    if (!m_slotB || m_frontIsA) {
        m_slotB = std::exchange(m_pending, std::nullopt);
        m_frontIsA = false;
    } else {
        m_slotA = std::exchange(m_pending, std::nullopt);
        m_frontIsA = true;
    }
    keepShown();
    Q_EMIT changed();
}

// Must run after each change to the slots or m_pending: the store goes by the last list it got,
// and would otherwise hold old images or drop needed ones.
void BlurredCoverModel::keepShown()
{
    if (!m_store)
        return;
    QStringList keys;
    for (const std::optional<BlurredCover>* cover : { &m_slotA, &m_slotB, &m_pending, &m_fallback }) {
        if (*cover)
            keys.append((*cover)->key);
    }
    m_store->keep(this, std::move(keys));
}

// An empty slot shows the fallback; without one the URL is empty. As the key is part of the URL, a
// different picture gets a different URL.
QUrl BlurredCoverModel::urlOf(const std::optional<BlurredCover>& cover) const
{
    const std::optional<BlurredCover>& shown = cover ? cover : m_fallback;
    return shown ? QUrl(u"image://blurredcover/"_s + shown->key) : QUrl();
}
