#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <limits>

// The measures of the sheet frame, the action sheet and the confirm dialog,
// decided here so they can be checked without a window. A height of 0 or
// less, or an infinite one, means "not given".
class SheetLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
public:
    static constexpr double actionRowHeight = 48;
    static constexpr double actionSheetChrome = 70;
    static constexpr double minDialogHeight = 300;

    using QObject::QObject;
    static double rowHeight() { return actionRowHeight; }

    Q_INVOKABLE static bool isPortrait(double width, double height) { return height > width; }
    static bool isGiven(double value) { return value > 0 && std::isfinite(value); }

    // Half the screen in portrait, the whole available height in landscape.
    Q_INVOKABLE static double frameHeight(
        double givenHeight, bool portrait, double screenHeight, double availableHeight)
    {
        if (isGiven(givenHeight))
            return givenHeight;
        return portrait ? screenHeight / 2 : availableHeight;
    }
    // The full width in portrait, 0.4 of the screen in landscape.
    Q_INVOKABLE static double frameWidth(double givenWidth, bool portrait, double screenWidth, double availableWidth)
    {
        if (portrait)
            return availableWidth;
        return isGiven(givenWidth) ? givenWidth : screenWidth * 0.4;
    }

    Q_INVOKABLE static double actionSheetContentHeight(int entries, double bottomInset)
    {
        return actionRowHeight * entries + actionSheetChrome + bottomInset;
    }
    // The frame height an action sheet asks for; 0 leaves the frame's default.
    Q_INVOKABLE static double actionSheetHeight(int entries, double bottomInset, bool portrait, double screenHeight)
    {
        const double content = actionSheetContentHeight(entries, bottomInset);
        return portrait && content < screenHeight * 0.5 ? content : 0;
    }
    Q_INVOKABLE static bool actionSheetScrolls(int entries, double bottomInset, double screenHeight)
    {
        return actionSheetContentHeight(entries, bottomInset) > screenHeight * 0.5;
    }
    // In landscape the larger of half the available height and 300; in
    // portrait 0, the frame's default.
    Q_INVOKABLE static double confirmDialogHeight(bool portrait, double availableHeight)
    {
        return portrait ? 0 : std::max(availableHeight / 2, minDialogHeight);
    }
};
