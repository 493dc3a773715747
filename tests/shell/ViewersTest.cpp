/*
 * Checks the viewers' size and scroll arithmetic against worked numbers, and the QR picture by a
 * round trip. For the round trip, qrCodeImage draws a text, decodeQr writes the picture to a
 * temporary file and runs the external zbarimg program on it, and the result must equal the
 * original text. An empty text and one too long for a code are checked on the image alone.
 */
#include "shell/QrCodeView.h"
#include "shell/ViewerLayout.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What zbarimg reads from the picture; none when it finds no code. Binary mode
// keeps UTF-8 text as it is.
std::optional<QString> decodeQr(const QImage& image, QString* failure)
{
    // The directory is removed when the function returns, so the decoder has to be done with the
    // file by then.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"code.png"_s);
    if (!image.save(file)) {
        *failure = u"cannot save"_s;
        return std::nullopt;
    }
    QProcess zbar;
    zbar.start(u"zbarimg"_s, { u"--quiet"_s, u"--raw"_s, u"-Sbinary"_s, file });
    // False after 20 seconds, and also when the program could not start. The second wait lets the
    // killed process end before its QProcess is destroyed.
    if (!zbar.waitForFinished(20000)) {
        zbar.kill();
        zbar.waitForFinished();
        *failure = u"zbarimg did not finish"_s;
        return std::nullopt;
    }
    if (zbar.exitCode() != 0) {
        *failure = QString::fromUtf8(zbar.readAllStandardError());
        return std::nullopt;
    }
    // Just one byte is cut below, so a text that ends in a line break itself keeps its own.
    QByteArray out = zbar.readAllStandardOutput();
    // --raw ends the text with one line break of its own.
    if (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}

// A red square with a white disc in its centre: 12 + 40 + 12 = 64 pixels each way.
QImage badge()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(0xE5, 0x39, 0x35));
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(12, 12, 40, 40));
    return image;
}

} // namespace

TEST(UrlViewer, CodeSideIsSevenTenthsOfTheSmallerSideButAtLeast200)
{
    struct Case
    {
        double width, height, side;
    };
    // The orientation does not matter: 0.7 * 600 = 420 both ways. A side of 250 gives 175 and is
    // raised to 200, while 286 gives 200.2, just above the floor.
    for (const Case& c : { Case { 1000, 600, 420 }, Case { 600, 1000, 420 }, Case { 1000, 250, 200 },
             Case { 286, 2000, 200.2 }, Case { 0, 0, 200 } })
        EXPECT_DOUBLE_EQ(ViewerLayout::codeSide(c.width, c.height), c.side) << c.width << "x" << c.height;
}

TEST(UrlViewer, QrCodeDecodesBackToTheAddress)
{
    // A missing decoder fails the test instead of skipping it, so the round trip cannot silently
    // go unchecked.
    if (QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty())
        GTEST_FAIL() << "zbarimg (zbar-tools) is missing";
    const QString longPath = u"https://example.org/releases/"_s + QString(u'a').repeated(400) + u"?v=1&b=2#notes"_s;
    struct Case
    {
        QString text;
        int side;
        bool withBadge;
    };
    // The third text mixes non-ASCII characters with a literal %20, which must come back neither
    // encoded nor decoded. The last one is 443 characters long and gets a larger picture.
    const QList<Case> cases {
        { u"https://example.org/download"_s, 420, true },
        { u"https://example.org/download"_s, 200, false },
        { u"http://127.0.0.1:8080/说明?标题=晴天&x=%20"_s, 300, true },
        { longPath, 600, true },
    };
    for (const Case& c : cases) {
        const QImage image = qrCodeImage(c.text, c.side, c.withBadge ? badge() : QImage());
        ASSERT_FALSE(image.isNull()) << c.text.toStdString();
        EXPECT_EQ(image.size(), QSize(c.side, c.side));
        // The quiet zone around the code stays white.
        EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
        QString failure;
        const auto decoded = decodeQr(image, &failure);
        ASSERT_TRUE(decoded.has_value()) << c.text.toStdString() << ": " << failure.toStdString();
        EXPECT_EQ(*decoded, c.text);
    }
}

TEST(UrlViewer, EmptyAddressStillDrawsACodeAndOverlongTextDrawsNone)
{
    const QImage empty = qrCodeImage({}, 210);
    ASSERT_FALSE(empty.isNull());
    // Some modules are black: the finder patterns at least.
    int black = 0;
    // Each comparison adds 0 or 1, and only pure black counts.
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            black += empty.pixel(x, y) == qRgb(0, 0, 0);
    // At least a tenth of the picture: more than 4410 of 44100 pixels.
    EXPECT_GT(black, 210 * 210 / 10);
    // Lowercase text needs byte mode, where the largest QR code holds 2953 bytes, so 4000 cannot
    // fit.
    EXPECT_TRUE(qrCodeImage(QString(u'x').repeated(4000), 400).isNull());
}

TEST(TextViewer, ArrowJumpsStayInsideTheScrollableExtent)
{
    struct Case
    {
        double position, delta, content, view, target;
    };
    // The target is held between 0 and content minus view, here 2000 - 500 = 1500: 1450 + 100
    // stops at 1500, and 50 - 100 stops at 0.
    for (const Case& c : {
             Case { 0, 100, 2000, 500, 100 },
             Case { 150, -100, 2000, 500, 50 },
             Case { 50, -100, 2000, 500, 0 },
             Case { 1450, 100, 2000, 500, 1500 },
             // A text shorter than the window does not move.
             Case { 0, 100, 300, 500, 0 },
         })
        EXPECT_DOUBLE_EQ(ViewerLayout::scrollTarget(c.position, c.delta, c.content, c.view), c.target)
            << c.position << "+" << c.delta;
}
