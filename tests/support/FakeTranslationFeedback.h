#pragma once

#include "lyrics/TranslationLines.h"

#include <QStringList>

// Records what a translation shows while it runs.
class FakeTranslationFeedback final : public TranslationFeedback
{
public:
    // Each progress shown as "message@progress".
    QStringList loading;
    int hidden = 0;
    QStringList failures;

    void showProgress(const QString& message, double progress) override
    {
        loading.append(message + u'@' + QString::number(progress));
    }
    void hideProgress() override { ++hidden; }
    void showFailure(const QString& text) override { failures.append(text); }
};
