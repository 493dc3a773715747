#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Blurs the picture in place with a Gaussian of that sigma (in pixels of the
// picture), as three box passes; a sigma of 0 or less leaves it as it is.
void gaussianBlur(QImage& image, double sigma);
// Keeps the picture's shape and paints it white.
void whiteSilhouette(QImage& image);

// A local picture decoded on a worker thread, at most at `sourceSize`, and
// drawn covering the box (cropped) or, with `contain`, inside it. It can be
// blurred (`blur` is the Gaussian sigma in pixels of the box) or drawn as a
// white silhouette. The Quick effects of this Qt need a GPU scene graph; this
// draws in the software one as well.
class FilteredImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceSizeChanged)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(bool silhouette READ silhouette WRITE setSilhouette NOTIFY silhouetteChanged)
    Q_PROPERTY(bool contain READ contain WRITE setContain NOTIFY containChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // The size the picture was decoded at.
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY readyChanged)
public:
    explicit FilteredImage(QQuickItem* parent = nullptr);
    ~FilteredImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QSize sourceSize() const { return m_sourceSize; }
    void setSourceSize(const QSize& size);
    double blur() const { return m_blur; }
    void setBlur(double blur);
    bool silhouette() const { return m_silhouette; }
    void setSilhouette(bool silhouette);
    bool contain() const { return m_contain; }
    void setContain(bool contain);
    bool ready() const { return !m_image.isNull(); }
    QSize decodedSize() const { return m_image.size(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void sourceSizeChanged();
    void blurChanged();
    void silhouetteChanged();
    void containChanged();
    void readyChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void decode();

    QUrl m_source;
    QSize m_sourceSize;
    double m_blur = 0;
    bool m_silhouette = false;
    bool m_contain = false;
    QImage m_image;
    QFutureWatcher<QImage> m_watcher;
    // A blurred picture is made again once a resize has settled.
    QTimer m_resized;
};
