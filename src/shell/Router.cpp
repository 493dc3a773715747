/*
 * Keeps a stack of resolved pages and turns each navigation into a signal for the page area, an
 * event on the bus and a stackChanged for bound properties. A location is resolved before the
 * stack is touched, so an unknown one returns false and leaves everything as it was. Push, replace
 * and pop change the stack first and then announce it in that fixed order, so a listener that
 * reads the router already finds the new top page.
 */
#include "shell/Router.h"

#include "core/Log.h"

using namespace Qt::StringLiterals;

Router::Router(EventBus& bus, std::function<bool()> tvMode, PageExists pageExists, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_tvMode(std::move(tvMode))
    , m_pageExists(std::move(pageExists))
{
}

std::optional<Router::Page> Router::pageFor(const QString& location, const QVariant& extra) const
{
    // An empty tvMode function counts as off. The mode is asked at each navigation, so pages
    // already on the stack keep the variant they were resolved with.
    auto route = resolveLocation(location, m_tvMode && m_tvMode(), extra);
    if (!route) {
        logWarning(u"未知路由："_s + location);
        return std::nullopt;
    }
    Page page { *route, { route->spec->name, location } };
    return page;
}

bool Router::animates(const Page& page)
{
    // Compares the table's path, not the location, so a query makes no difference.
    return page.route.spec->path == u"/now_playing"_s;
}

QUrl Router::pageUrl(const ResolvedRoute& route) const
{
    // Without a pageExists function every route gets the placeholder page.
    if (m_pageExists && m_pageExists(route.page))
        return QUrl(u"qrc:/Tolvane/"_s + route.page + u".qml"_s);
    return QUrl(u"qrc:/Tolvane/RoutePlaceholderPage.qml"_s);
}

QVariantMap Router::pageProperties(const ResolvedRoute& route) const
{
    QVariantMap properties { { u"routeTitle"_s, pageTitleOf(route.page) } };
    // Only a built page of a route that takes arguments declares them, typed by its route.
    if (route.arguments.isValid() && m_pageExists && m_pageExists(route.page))
        properties.insert(u"routeArguments"_s, route.arguments);
    return properties;
}

bool Router::go(const QString& location, const QVariant& extra)
{
    auto page = pageFor(location, extra);
    if (!page)
        return false;
    // Each page that goes is reported as removed, the last one first.
    while (!m_stack.isEmpty()) {
        // Taken off before reporting, so the event names the page now uncovered: for A, B, C it
        // tells C over B, B over A, then A over nothing.
        const Page removed = m_stack.takeLast();
        publish(RouteChangedType::didRemove, removed.entry,
            m_stack.isEmpty() ? std::nullopt : std::optional<RouteEntry>(m_stack.last().entry));
    }
    Q_EMIT stackCleared();
    m_stack.append(*page);
    Q_EMIT pagePushed(pageUrl(page->route), pageProperties(page->route), false);
    publish(RouteChangedType::didPush, page->entry, std::nullopt);
    Q_EMIT stackChanged();
    return true;
}

bool Router::push(const QString& location, const QVariant& extra)
{
    auto page = pageFor(location, extra);
    if (!page)
        return false;
    // Copied before the append, after which last() would be the new page itself.
    const std::optional<RouteEntry> below
        = m_stack.isEmpty() ? std::nullopt : std::optional<RouteEntry>(m_stack.last().entry);
    m_stack.append(*page);
    Q_EMIT pagePushed(pageUrl(page->route), pageProperties(page->route), animates(*page));
    publish(RouteChangedType::didPush, page->entry, below);
    Q_EMIT stackChanged();
    return true;
}

bool Router::pushNamed(
    const QString& name, const QVariantMap& pathParameters, const QVariantMap& query, const QVariant& extra)
{
    QMap<QString, QString> parameters;
    for (auto it = pathParameters.cbegin(); it != pathParameters.cend(); ++it)
        parameters.insert(it.key(), it.value().toString());
    const auto path = pathForName(name, parameters);
    if (!path) {
        logWarning(u"未知路由名称："_s + name);
        return false;
    }
    QList<std::pair<QString, QString>> items;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        // A null value leaves its key out of the location. The map iterates by key, so the query
        // comes out sorted.
        if (!it.value().isNull())
            items.append({ it.key(), it.value().toString() });
    }
    return push(buildLocation(*path, items), extra);
}

bool Router::replace(const QString& location, const QVariant& extra)
{
    // With nothing to replace this is a full push, reported as didPush.
    if (m_stack.isEmpty())
        return push(location, extra);
    auto page = pageFor(location, extra);
    if (!page)
        return false;
    const RouteEntry old = m_stack.last().entry;
    m_stack.last() = *page;
    Q_EMIT pageReplaced(pageUrl(page->route), pageProperties(page->route), false);
    publish(RouteChangedType::didReplace, page->entry, old);
    Q_EMIT stackChanged();
    return true;
}

void Router::pop()
{
    // The last page stays, so last() below has an entry to report.
    if (!canPop())
        return;
    const Page popped = m_stack.takeLast();
    Q_EMIT pagePopped(animates(popped));
    publish(RouteChangedType::didPop, popped.entry, m_stack.last().entry);
    Q_EMIT stackChanged();
}

void Router::publish(RouteChangedType type, const RouteEntry& route, const std::optional<RouteEntry>& previous)
{
    m_bus.fire(RouteChangedEvent { type, route, previous });
}
