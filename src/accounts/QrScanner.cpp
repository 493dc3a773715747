/*
 * Turns an image into the text of a QR code with zbar and keeps the latest outcome for the page
 * that shows it. A camera frame or a picked file passes one busy flag and is then worked on by a
 * pool thread, while the model's coroutine waits and afterwards publishes the result through
 * changed(). A file is first loaded and then follows the same path as a frame. The workers get
 * copies of their input and leave the model's members alone.
 */
#include "accounts/QrScanner.h"

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent>

#include <zbar.h>

#include <memory>

using namespace Qt::StringLiterals;

std::optional<QString> decodeQrImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // zbar wants the rows without padding.
    QByteArray pixels;
    // Widening one factor first makes the product a qsizetype, so a very large image does not
    // overflow int.
    pixels.reserve(qsizetype(grey.width()) * grey.height());
    // QImage aligns scan lines to four bytes: a grey row 5 pixels wide takes 8, and copying
    // width() bytes leaves out the 3 that are padding.
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());

    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    // The order matters: ZBAR_NONE addresses every symbology at once, so this call after the next
    // one would switch QR codes off again.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // Without it zbar guesses a legacy text encoding for the bytes.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> frame(
        zbar::zbar_image_create(), zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(frame.get(), unsigned(grey.width()), unsigned(grey.height()));
    // The null handler means zbar does not free the bytes. `pixels` keeps them and, being declared
    // before `frame`, outlives it.
    zbar::zbar_image_set_data(frame.get(), pixels.constData(), unsigned(pixels.size()), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), frame.get()) <= 0)
        return std::nullopt;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(frame.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        if (zbar::zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE)
            continue;
        // The length is passed because binary data may hold zero bytes, which would end a plain C
        // string early.
        const QByteArray data(zbar::zbar_symbol_get_data(symbol), int(zbar::zbar_symbol_get_data_length(symbol)));
        if (!data.isEmpty())
            return QString::fromUtf8(data);
    }
    return std::nullopt;
}

QrScannerModel::QrScannerModel(QObject* parent)
    : QObject(parent)
{
}

QrScannerModel::~QrScannerModel() = default;

QString QrScannerModel::scanText() const
{
    if (!m_value)
        return QCoreApplication::translate("QrScanner", "Scanning QR Code...");
    return QCoreApplication::translate("QrScanner", "Scan Result") + u": "_s + *m_value;
}

void QrScannerModel::feedFrame(const QImage& frame)
{
    if (m_reading)
        return;
    // Marked at once, so the frames that follow before the task runs are dropped too.
    m_reading = true;
    startTask(this, readFrame(frame), u"读取二维码失败："_s);
}

void QrScannerModel::openImageFile(const QUrl& file)
{
    if (m_reading || !file.isLocalFile())
        return;
    m_reading = true;
    startTask(this, readImageFile(file.toLocalFile()), u"读取二维码失败："_s);
}

QCoro::Task<void> QrScannerModel::readFrame(QImage frame)
{
    QPointer<QrScannerModel> self(this);
    m_reading = true;
    Q_EMIT changed();
    QFuture<std::optional<QString>> reading = QtConcurrent::run([frame] { return decodeQrImage(frame); });
    const std::optional<QString> value = co_await reading;
    if (!self)
        co_return;
    m_reading = false;
    // The latest frame decides: one without a code shows the scanning text again.
    m_value = value;
    Q_EMIT changed();
}

QCoro::Task<void> QrScannerModel::readImageFile(QString path)
{
    QPointer<QrScannerModel> self(this);
    m_reading = true;
    Q_EMIT changed();
    QFuture<QImage> loading = QtConcurrent::run([path] {
        QImageReader reader(path);
        // A picture of a code needs no more than this to read; larger ones are scaled down.
        const QSize size = reader.size();
        // With the proportions kept, 8000 by 6000 becomes 4096 by 3072. If the reader cannot tell
        // the size beforehand, the picture is read at full size.
        if (size.isValid() && (size.width() > 4096 || size.height() > 4096))
            reader.setScaledSize(size.scaled(4096, 4096, Qt::KeepAspectRatio));
        return reader.read();
    });
    const QImage image = co_await loading;
    if (!self)
        co_return;
    // A null image still goes on to readFrame(), where decoding yields nothing and clears the
    // value of an earlier scan.
    if (image.isNull())
        logWarning(u"无法读取图片文件"_s);
    // readFrame() raises the flag again before it first suspends, and a QCoro task starts running
    // when called, so no camera frame gets in between.
    m_reading = false;
    co_await readFrame(image);
}
