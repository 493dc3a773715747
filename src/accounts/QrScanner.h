#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The text of the first QR code in the image that holds one, read as UTF-8;
// none when the image shows no readable code.
std::optional<QString> decodeQrImage(const QImage& image);

// The scanner page's side: image frames go to a worker one at a time (frames
// that come while one is read are dropped), and the latest frame's code is
// what the page shows and opens. A picked image file is one more frame.
class QrScannerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString scanText READ scanText NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(bool reading READ reading NOTIFY changed)
public:
    explicit QrScannerModel(QObject* parent = nullptr);
    ~QrScannerModel() override;

    QString scanText() const;
    bool hasValue() const { return m_value.has_value(); }
    QString value() const { return m_value.value_or(QString()); }
    bool reading() const { return m_reading; }

    // A camera frame; dropped while an earlier one is being read.
    void feedFrame(const QImage& frame);
    // Reads an image file as one frame.
    Q_INVOKABLE void openImageFile(const QUrl& file);

    QCoro::Task<void> readFrame(QImage frame);
    QCoro::Task<void> readImageFile(QString path);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
    bool m_reading = false;
};
