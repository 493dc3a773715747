#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Where a screen sends the user: another page, or an address outside.
class Navigation
{
public:
    virtual ~Navigation() = default;

    virtual void push(const QString& location) = 0;
    // The same with the object that travels with the page (a genre, ...).
    virtual void pushWith(const QString& location, const QVariant& extra) = 0;
    virtual void pushNamed(const QString& name, const QVariantMap& query) = 0;
    // Opens an address through the one allow-list (http, https, mailto);
    // false when it was refused or could not be opened.
    virtual bool openLink(const QString& address) = 0;

    // One that goes nowhere.
    static Navigation& none();
};
