#pragma once

#include "shell/Navigation.h"

#include <QStringList>

// Records where a screen sends the user: paths, and names with their query
// as "name?key=value&...".
class FakeNavigation final : public Navigation
{
public:
    QStringList pushed;
    QStringList links;
    bool linkOpens = true;

    void push(const QString& location) override { pushed.append(location); }
    void pushNamed(const QString& name, const QVariantMap& query) override
    {
        QStringList pairs;
        for (auto it = query.constBegin(); it != query.constEnd(); ++it)
            pairs.append(it.key() + u'=' + it.value().toString());
        pushed.append(name + (pairs.isEmpty() ? QString() : u'?' + pairs.join(u'&')));
    }
    bool openLink(const QString& address) override
    {
        links.append(address);
        return linkOpens;
    }
};
