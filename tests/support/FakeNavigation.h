#pragma once

#include "shell/Navigation.h"

#include <QStringList>

// Records where a screen sends the user: paths, and names with their query
// as "name?key=value&...".
class FakeNavigation final : public Navigation
{
public:
    QStringList pushed;
    // The object that travelled with each push; empty for a plain one.
    QList<QVariant> extras;
    QStringList links;
    bool linkOpens = true;

    void push(const QString& location) override { pushWith(location, {}); }
    void pushWith(const QString& location, const QVariant& extra) override
    {
        pushed.append(location);
        extras.append(extra);
    }
    void pushNamed(const QString& name, const QVariantMap& query) override
    {
        QStringList pairs;
        for (auto it = query.constBegin(); it != query.constEnd(); ++it)
            pairs.append(it.key() + u'=' + it.value().toString());
        pushed.append(name + (pairs.isEmpty() ? QString() : u'?' + pairs.join(u'&')));
        extras.append(QVariant());
    }
    bool openLink(const QString& address) override
    {
        links.append(address);
        return linkOpens;
    }
};
