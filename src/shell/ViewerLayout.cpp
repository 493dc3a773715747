/*
 * Supplies the viewer pages with a QR code size, a bounded scroll position and a clipboard copy
 * that ends in a toast. The two sizing functions are pure arithmetic on their arguments and keep
 * no state.
 */
#include "shell/ViewerLayout.h"

#include "core/Texts.h"
#include "shell/Toasts.h"
#include "shell/UserPrompts.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>

using namespace Qt::StringLiterals;

void copyTextToClipboard(const QString& text, Toasts* toasts)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    if (toasts)
        toasts->showSuccessToast(QCoreApplication::translate("ViewerLayout", "Copy Success"));
}

void copyTextToClipboard(const QString& text, UserPrompts& prompts)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    prompts.showSuccessToast(QCoreApplication::translate("ViewerLayout", "Copy Success"));
}

double ViewerLayout::codeSide(double availableWidth, double availableHeight)
{
    // A 250 by 600 area gives 175, which the floor raises to 200.
    return std::max(minCodeSide, std::min(availableWidth, availableHeight) * codeShare);
}

double ViewerLayout::scrollTarget(double position, double delta, double contentHeight, double viewHeight)
{
    // Never negative, because std::clamp needs its upper bound at or above the lower one.
    const double end = std::max(0.0, contentHeight - viewHeight);
    return std::clamp(position + delta, 0.0, end);
}

void ViewerLayout::copyText(const QString& text, Toasts* toasts)
{
    copyTextToClipboard(text, toasts);
}
