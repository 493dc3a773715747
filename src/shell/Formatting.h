#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Small texts and measures shared by many views and services.

// A byte count as a number and a unit (B, KB, MB, GB, TB by powers of 1024) with
// exactly `decimals` digits after the point; counts below 1 give "0 B". Counts of
// 1024^5 and more stay in TB.
QString formatByteSize(qint64 bytes, int decimals = 0);

// The colour with its HSL lightness set to `amount` (0 to 1); alpha, hue and
// saturation are kept.
QColor adjustLightness(const QColor& color, double amount = 0.8);

// MD5 of the bytes as 32 lower-case hexadecimal characters.
QString bytesDigestHex(const QByteArray& bytes);

// Bottom space that keeps page content clear of the control bar.
double controlBarBottomPadding(double bottomSafeInset, int musicControllerOffset);

// The same helpers for QML.
class Format : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Format(QObject* parent = nullptr);

    Q_INVOKABLE QString byteSize(double bytes, int decimals = 0) const;
    Q_INVOKABLE QColor lightness(const QColor& color, double amount = 0.8) const;
    Q_INVOKABLE double controlBarPadding(double bottomSafeInset, int musicControllerOffset) const;
};
