#pragma once

#include "shell/LinkOpener.h"

#include <QList>
#include <QUrl>

// Records the addresses handed to the system instead of opening them; the
// handler takes them unless the test says otherwise.
class FakeLinkOpener final : public LinkOpener
{
public:
    QList<QUrl> opened;
    bool taken = true;

    bool open(const QUrl& url) override
    {
        opened.append(url);
        return taken;
    }
};
