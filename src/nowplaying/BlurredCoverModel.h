#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class Scheduler;

// A cover made small and strongly blurred, with the MD5 of the file it came
// from: two covers are the same when their keys are.
struct BlurredCover
{
    QByteArray jpeg;
    QString key;
};

// The covers' file bytes -> a 100 px wide, Gaussian-blurred (radius 14)
// JPEG of quality 100 and the bytes' MD5; none when the bytes do not decode.
std::optional<BlurredCover> blurCoverBytes(const QByteArray& bytes);
// The blur itself, on a decoded image, in place: radius 14, 29 weights,
// standard deviation two thirds of the radius.
QImage gaussianBlurred(const QImage& image, int radius = 14);

// The blurred images the backgrounds show, by key, for the image provider.
// It holds the covers each model shows or is about to show and the few put
// last (an image may still be on its way to the screen), not every cover of
// the session.
class BlurredCoverStore
{
public:
    static constexpr qsizetype recentCovers = 4;

    void put(const BlurredCover& cover);
    // The keys an owner (a model) shows or will show; those it kept before may go.
    void keep(const void* owner, QStringList keys);
    void release(const void* owner);
    QImage image(const QString& key) const;
    qsizetype size() const;

private:
    void trim();

    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
    // The last put last.
    QStringList m_recent;
    QHash<const void*, QStringList> m_kept;
};

// The two slots a cover background crossfades between. A new cover is
// blurred off the UI thread 1 s after it was asked for, and shown 2 s after
// the last request; only the latest request counts, so a slow blur of an
// older song never replaces a newer one. The first cover shows at once.
class BlurredCoverModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the now-playing views' owners")
    Q_PROPERTY(QUrl slotA READ slotA NOTIFY changed)
    Q_PROPERTY(QUrl slotB READ slotB NOTIFY changed)
    Q_PROPERTY(bool frontIsA READ frontIsA NOTIFY changed)
public:
    // Reads and blurs one cover file; runs on a worker.
    using Blur = std::function<QFuture<std::optional<BlurredCover>>(QString file)>;

    // `blur` empty: the model's own single worker thread. `fallbackBytes`:
    // the default background's file, blurred once at the start.
    BlurredCoverModel(Scheduler& scheduler, std::shared_ptr<BlurredCoverStore> store, Blur blur = {},
        QByteArray fallbackBytes = {}, QObject* parent = nullptr);
    ~BlurredCoverModel() override;

    // The current song's cover file; empty: no cover.
    Q_INVOKABLE void setCover(const QString& file);

    QUrl slotA() const { return urlOf(m_slotA); }
    QUrl slotB() const { return urlOf(m_slotB); }
    bool frontIsA() const { return m_frontIsA; }
    const std::optional<BlurredCover>& front() const { return m_frontIsA ? m_slotA : m_slotB; }
    const std::optional<BlurredCover>& slotACover() const { return m_slotA; }
    const std::optional<BlurredCover>& slotBCover() const { return m_slotB; }

    static constexpr int coverDelayMs = 1000;
    static constexpr int swapDelayMs = 2000;

Q_SIGNALS:
    void changed();

private:
    void startBlur(quint64 request, QString file, bool first);
    void blurred(quint64 request, std::optional<BlurredCover> cover, bool first);
    void swap();
    void keepShown();
    QUrl urlOf(const std::optional<BlurredCover>& cover) const;

    Scheduler& m_scheduler;
    std::shared_ptr<BlurredCoverStore> m_store;
    std::unique_ptr<QThreadPool> m_pool;
    Blur m_blur;
    std::optional<BlurredCover> m_slotA;
    std::optional<BlurredCover> m_slotB;
    std::optional<BlurredCover> m_fallback;
    std::optional<BlurredCover> m_pending;
    bool m_frontIsA = true;
    quint64 m_request = 0;
    std::optional<quint64> m_delay;
    std::optional<quint64> m_swap;
};
