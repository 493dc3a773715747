#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A local picture drawn inside a rounded box (half the size gives a circle),
// decoded and scaled on a worker thread. `contain` fits the whole picture,
// otherwise it covers the box and is cropped.
class RoundedImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool contain READ contain WRITE setContain NOTIFY containChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
public:
    explicit RoundedImage(QQuickItem* parent = nullptr);
    ~RoundedImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool contain() const { return m_contain; }
    void setContain(bool contain);
    bool ready() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void containChanged();
    void readyChanged();

private:
    void decode();

    QUrl m_source;
    double m_radius = 0;
    bool m_contain = false;
    QImage m_image;
    QFutureWatcher<QImage> m_watcher;
};
