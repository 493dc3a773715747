/*
 * Encodes a text with libqrencode and draws its modules on a white square image, with an optional
 * picture over the centre. One helper does the encoding for both users: setText runs it only to
 * learn whether the text fits, and painting runs it again on the stored text. Each paint makes a
 * new image as large as the item's shorter side and draws it from the top left corner.
 */
#include "shell/QrCodeView.h"

#include <QFile>
#include <QPainter>

#include <qrencode.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int quietZone = 4;

struct QrCodeDeleter
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};
struct QrInputDeleter
{
    void operator()(QRinput* input) const { QRinput_free(input); }
};

// The modules of the text, or null. The text goes in as UTF-8 bytes, so that
// every character survives; an empty text makes a code without data.
std::unique_ptr<QRcode, QrCodeDeleter> encode(const QString& text)
{
    // Version 0 lets the library choose the smallest version that holds the data.
    std::unique_ptr<QRinput, QrInputDeleter> input(QRinput_new2(0, QR_ECLEVEL_H));
    if (!input)
        return nullptr;
    const QByteArray bytes = text.toUtf8();
    // An empty text skips the append, which fails for zero bytes and would make the result null.
    if (!bytes.isEmpty()
        && QRinput_append(
               input.get(), QR_MODE_8, bytes.size(), reinterpret_cast<const unsigned char*>(bytes.constData()))
            != 0)
        return nullptr;
    return std::unique_ptr<QRcode, QrCodeDeleter>(QRcode_encodeInput(input.get()));
}

QImage centreImage()
{
    // Loaded once, at first use; a null image means no centre is drawn.
    static const QImage image = [] {
        const QString path = u":/Tolvane/assets/icons/app_icon.ico"_s;
        return QFile::exists(path) ? QImage(path) : QImage();
    }();
    return image;
}

} // namespace

QImage qrCodeImage(const QString& text, int side, const QImage& centre)
{
    const auto code = encode(text);
    if (!code || side <= 0)
        return {};
    const int modules = code->width + 2 * quietZone;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The unit may be fractional: a code 21 wide has 29 modules with its margins, so side 100
    // gives about 3.448. Module 0 then spans pixels 14 to 17 and module 1 spans 17 to 21; the
    // widths differ but the edges meet.
    const double unit = double(side) / modules;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of a module byte is its colour, 1 for black; the other bits describe
            // its role.
            if (code->data[y * code->width + x] & 1) {
                // Whole-pixel edges shared by neighbours, so modules meet without seams.
                const int left = qRound((x + quietZone) * unit);
                const int top = qRound((y + quietZone) * unit);
                const int right = qRound((x + quietZone + 1) * unit);
                const int bottom = qRound((y + quietZone + 1) * unit);
                painter.drawRect(left, top, right - left, bottom - top);
            }
        }
    }
    if (!centre.isNull()) {
        const double box = side * 0.2;
        const QRectF target((side - box) / 2, (side - box) / 2, box, box);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, centre);
    }
    return image;
}

QrCodeView::QrCodeView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void QrCodeView::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Set before the signal, which announces `text` and `valid` together.
    m_valid = encode(text) != nullptr;
    Q_EMIT textChanged();
    update();
}

void QrCodeView::paint(QPainter* painter)
{
    const int side = static_cast<int>(std::min(width(), height()));
    const QImage image = qrCodeImage(m_text, side, centreImage());
    if (!image.isNull())
        painter->drawImage(QPointF(0, 0), image);
}
