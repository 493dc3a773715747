#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The QR code of a text: black modules on white with a quiet zone of four
// modules, scaled to `side` pixels. With a centre image, it covers the middle
// fifth; the code is made with the highest error correction so it still reads.
// An empty text gives the code of no data. A null image when the text is too
// long for any QR version.
QImage qrCodeImage(const QString& text, int side, const QImage& centre = {});

// Draws a text as a QR code, as wide as the item.
class QrCodeView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Whether the text fits in a QR code at all.
    Q_PROPERTY(bool valid READ valid NOTIFY textChanged)
public:
    explicit QrCodeView(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool valid() const { return m_valid; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    bool m_valid = true;
};
