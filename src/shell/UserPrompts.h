#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// What a screen asks of the user: toasts, panels and dialogs. The shell's
// implementation shows them over the current page.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    virtual void showTextToast(const QString& text) = 0;
    virtual void showSuccessToast(const QString& text) = 0;
    virtual void showFailureToast(const QString& text) = 0;
    virtual void showLoading() = 0;
    // The loading toast with its message and how far the work is (0 to 1).
    virtual void showProgress(const QString& message, double progress) = 0;
    virtual void dismissLoading() = 0;
    // A panel by the name of its view; resolves with its result, none when dismissed.
    virtual QCoro::Task<std::optional<QVariant>> showPanel(QString view, QVariantMap properties, bool asDialog) = 0;
    // The confirm dialog of a removal or deletion; true when confirmed.
    virtual QCoro::Task<bool> confirm(QString text) = 0;
    // A line of text; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> askText(QString title, QString initialText, QString hint) = 0;
    // The path of a playlist file to open (or to save, under the suggested
    // name); none when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFile(QString title, bool save, QString suggestedName) = 0;

    // One that shows nothing and answers every question with none.
    static UserPrompts& none();
};
