// The scanner: QR codes drawn by this program read back out of image frames
// and image files, one frame at a time.

#include "accounts/QrScanner.h"
#include "shell/QrCodeView.h"

#include "support/TestTask.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A code as a camera sees it: smaller, off-centre on a grey background.
QImage photographed(const QString& text)
{
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(QColor(90, 90, 90));
    QPainter painter(&frame);
    painter.drawImage(QPoint(180, 70), qrCodeImage(text, 300));
    return frame;
}

void settle(const QrScannerModel& model)
{
    for (int i = 0; i < 1000 && model.reading(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

} // namespace

TEST(QrScanner, ReadsTheCodesThisProgramDrawsAndNothingElse)
{
    for (const QString& text : { u"http://192.168.1.20:41234/#k=WAGglAZ0l5TZpBPtu_z0MA"_s, u"晴天 – Jay"_s }) {
        EXPECT_EQ(decodeQrImage(photographed(text)), text);
        EXPECT_EQ(decodeQrImage(qrCodeImage(text, 200)), text);
    }
    QImage blank(320, 240, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(decodeQrImage(blank));
    EXPECT_FALSE(decodeQrImage(QImage()));
}

TEST(QrScanner, TheLatestFrameDecidesAndFramesWhileOneIsReadAreDropped)
{
    const QString first = u"http://10.0.0.2:4000/#k=AAAAAAAAAAAAAAAAAAAAAA"_s;
    QrScannerModel model;
    EXPECT_EQ(model.scanText(), u"Scanning QR Code..."_s);
    model.feedFrame(photographed(first));
    model.feedFrame(photographed(u"dropped"_s));
    settle(model);
    ASSERT_TRUE(model.hasValue());
    EXPECT_EQ(model.value(), first);
    EXPECT_EQ(model.scanText(), u"Scan Result: "_s + first);

    QImage empty(640, 480, QImage::Format_RGB32);
    empty.fill(Qt::black);
    model.feedFrame(empty);
    settle(model);
    EXPECT_FALSE(model.hasValue());
    EXPECT_EQ(model.scanText(), u"Scanning QR Code..."_s);

    // A picked file is one more frame; one that is no image reads as no code.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"code.png"_s);
    ASSERT_TRUE(photographed(first).save(path));
    model.openImageFile(QUrl::fromLocalFile(path));
    settle(model);
    EXPECT_EQ(model.value(), first);
    model.openImageFile(QUrl::fromLocalFile(dir.filePath(u"missing.png"_s)));
    settle(model);
    EXPECT_FALSE(model.hasValue());
}
