#pragma once

#include "shell/UserPrompts.h"

#include <QStringList>

#include <functional>

// Records what a screen shows; answers its questions with what the test set.
class FakeUserPrompts final : public UserPrompts
{
public:
    // Every toast in order, its text after the mark of its kind.
    QStringList toasts;
    QString textMark;
    QString successMark;
    QString failureMark;
    int loadingShown = 0;
    // The message of each progress shown, in order.
    QStringList progress;
    int loadingDismissed = 0;
    // A panel's answer; none without one.
    std::function<QCoro::Task<std::optional<QVariant>>(QString view, QVariantMap properties, bool asDialog)> panel;
    QStringList confirmations;
    bool confirmAnswer = false;
    std::optional<QString> textAnswer;
    std::optional<QString> fileAnswer;

    void showTextToast(const QString& text) override { toasts.append(textMark + text); }
    void showSuccessToast(const QString& text) override { toasts.append(successMark + text); }
    void showFailureToast(const QString& text) override { toasts.append(failureMark + text); }
    void showLoading() override { ++loadingShown; }
    void showProgress(const QString& message, double) override { progress.append(message); }
    void dismissLoading() override { ++loadingDismissed; }
    QCoro::Task<std::optional<QVariant>> showPanel(QString view, QVariantMap properties, bool asDialog) override
    {
        if (!panel)
            co_return std::nullopt;
        co_return co_await panel(std::move(view), std::move(properties), asDialog);
    }
    QCoro::Task<bool> confirm(QString text) override
    {
        confirmations.append(text);
        co_return confirmAnswer;
    }
    QCoro::Task<std::optional<QString>> askText(QString, QString, QString) override { co_return textAnswer; }
    QCoro::Task<std::optional<QString>> chooseFile(QString, bool, QString) override { co_return fileAnswer; }
};
