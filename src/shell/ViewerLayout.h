#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Toasts;
class UserPrompts;

// Puts the text on the system clipboard and says so with the success toast.
void copyTextToClipboard(const QString& text, Toasts* toasts);
void copyTextToClipboard(const QString& text, UserPrompts& prompts);

// The measures and steps of the URL and text viewer pages, decided here so
// they can be checked without a window.
class ViewerLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double scrollStep READ scrollStepValue CONSTANT)
    Q_PROPERTY(double maxTextWidth READ maxTextWidthValue CONSTANT)
public:
    static constexpr double codeShare = 0.7;
    static constexpr double minCodeSide = 200;
    static constexpr double scrollStep = 100;
    static constexpr double maxTextWidth = 800;

    using QObject::QObject;
    static double scrollStepValue() { return scrollStep; }
    static double maxTextWidthValue() { return maxTextWidth; }

    // The QR code's side: 0.7 of the smaller of the two, at least 200.
    Q_INVOKABLE static double codeSide(double availableWidth, double availableHeight);
    // Where a jump of `delta` from `position` lands, kept inside the scrollable
    // extent (none when the content fits).
    Q_INVOKABLE static double scrollTarget(double position, double delta, double contentHeight, double viewHeight);
    Q_INVOKABLE static void copyText(const QString& text, Toasts* toasts);
};
