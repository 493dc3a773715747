#pragma once

#include "core/EventBus.h"
#include "core/Events.h"
#include "shell/RouteTable.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The navigator of the pages inside the shell. It keeps the page stack, tells
// the page area what to build, and reports every change on the bus.
class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application shell")
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString currentLocation READ currentLocation NOTIFY stackChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY stackChanged)
public:
    // Whether a page of that name exists in the QML module; decides between
    // the page and its plain stand-in.
    using PageExists = std::function<bool(const QString& page)>;

    Router(EventBus& bus, std::function<bool()> tvMode, PageExists pageExists, QObject* parent = nullptr);

    int depth() const { return static_cast<int>(m_stack.size()); }
    QString currentLocation() const { return m_stack.isEmpty() ? QString() : m_stack.last().entry.location; }
    QString currentName() const { return m_stack.isEmpty() ? QString() : m_stack.last().entry.name; }
    const ResolvedRoute* current() const { return m_stack.isEmpty() ? nullptr : &m_stack.last().route; }

    // Replaces the stack with the location; false for a path the table lacks.
    Q_INVOKABLE bool go(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE bool push(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE bool pushNamed(const QString& name, const QVariantMap& pathParameters = {},
        const QVariantMap& query = {}, const QVariant& extra = {});
    Q_INVOKABLE bool replace(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void pop();
    Q_INVOKABLE bool canPop() const { return m_stack.size() > 1; }

    // The page file and the properties a route's page is built with.
    QUrl pageUrl(const ResolvedRoute& route) const;
    QVariantMap pageProperties(const ResolvedRoute& route) const;

Q_SIGNALS:
    // Page area orders; `animated` is false for every page but now-playing.
    void pagePushed(const QUrl& page, const QVariantMap& properties, bool animated);
    void pagePopped(bool animated);
    void pageReplaced(const QUrl& page, const QVariantMap& properties, bool animated);
    void stackCleared();
    void stackChanged();

private:
    struct Page
    {
        ResolvedRoute route;
        RouteEntry entry;
    };
    std::optional<Page> pageFor(const QString& location, const QVariant& extra) const;
    static bool animates(const Page& page);
    void publish(RouteChangedType type, const RouteEntry& route, const std::optional<RouteEntry>& previous);

    EventBus& m_bus;
    std::function<bool()> m_tvMode;
    PageExists m_pageExists;
    QList<Page> m_stack;
};
