/*
 * Finds the tiles and controls below a focus scope, moves the focus among them by arrow, Tab or
 * remembered position, and scrolls the views around the target. Two walks of the item tree feed
 * this: one stops at the nearest tile and serves the arrows and the positions, the other lists
 * each Tab stop and serves the cycling. Both run anew on every call, since views make and drop
 * tiles as they scroll. What lasts between calls is the position tags and the memory in
 * TvTabState.
 */
#include "tv/TvFocus.h"

#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Asks by class name, which also matches derived classes, because these Qt Quick classes have no
// public header to cast to. Null answers false.
bool inherits(const QObject* object, const char* className)
{
    return object && object->inherits(className);
}

// ListView and GridView derive from this class, so they count as well.
bool isFlickable(const QQuickItem* item)
{
    return inherits(item, "QQuickFlickable");
}

// A FocusScope of QML holds tiles of its own; the views and loaders, which are
// focus scopes too, are only containers.
bool takesFocus(const QQuickItem* item)
{
    // Has to come before the next test: a FocusScope is a focus scope itself and would be turned
    // away there with the views and loaders.
    if (inherits(item, "QQuickFocusScope"))
        return true;
    if (item->isFocusScope())
        return false;
    return item->activeFocusOnTab();
}

// Goes down only through items that do not take the focus. A tile that does is added and not
// looked into, so the tiles inside a FocusScope stay its own.
void collect(QQuickItem* item, QList<QQuickItem*>& out)
{
    QList<QQuickItem*> children = item->childItems();
    // A view's tiles come in the order it made them; the screen's order is the one to walk.
    if (item->parentItem() && isFlickable(item->parentItem())) {
        std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) {
            // The 1 is added because qFuzzyCompare is relative and tells apart nearly equal values
            // around 0. Tiles at (200, 0), (0, 0) and (0, 100) come out as (0, 0), (200, 0), (0,
            // 100).
            if (!qFuzzyCompare(a->y() + 1, b->y() + 1))
                return a->y() < b->y();
            return a->x() < b->x();
        });
    }
    for (QQuickItem* child : std::as_const(children)) {
        // Leaves out the whole branch below a hidden or disabled item.
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (takesFocus(child))
            out.append(child);
        else
            collect(child, out);
    }
}

// Every control below the item that takes the focus by Tab, in reading order.
void collectLeaves(QQuickItem* item, QList<QQuickItem*>& out)
{
    QList<QQuickItem*> children = item->childItems();
    if (item->parentItem() && isFlickable(item->parentItem())) {
        std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) {
            if (!qFuzzyCompare(a->y() + 1, b->y() + 1))
                return a->y() < b->y();
            return a->x() < b->x();
        });
    }
    for (QQuickItem* child : std::as_const(children)) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->activeFocusOnTab())
            out.append(child);
        // Unlike collect, goes on below a control already added. An outer control therefore stands
        // before those inside it, which tvCycleFocus relies on.
        collectLeaves(child, out);
    }
}

int positionTag(QQuickItem* item)
{
    // The false keeps the lookup from creating an attached object on tiles that have none.
    // Untagged tiles answer -1.
    auto* attached = qobject_cast<TvFocusAttached*>(qmlAttachedPropertiesObject<TvFocus>(item, false));
    return attached && attached->tagged() ? attached->position() : -1;
}

QRectF rectIn(QQuickItem* item, QQuickItem* scope)
{
    return item->mapRectToItem(scope, QRectF(0, 0, item->width(), item->height()));
}

void animateTo(QObject* flickable, const char* property, double value, int durationMs)
{
    if (durationMs <= 0) {
        flickable->setProperty(property, value);
        return;
    }
    // Without a start value the animation begins at the property's current value. The flickable
    // owns it, so it cannot outlive its target.
    auto* animation = new QPropertyAnimation(flickable, property, flickable);
    animation->setDuration(durationMs);
    animation->setEndValue(value);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// One axis of one view: the content offset that shows [start, end) of the content.
std::optional<double> offsetFor(double start, double end, double viewSize, double offset, double origin,
    double contentSize, double leadingMargin, double trailingMargin, std::optional<double> alignment)
{
    if (viewSize <= 0)
        return std::nullopt;
    double wanted = offset;
    if (alignment) {
        // 0.0 puts the item at the leading edge, 1.0 at the trailing one. An item from 500 to 600
        // in a view of 400 with 1.0 gives 500 - 300 = 200, so its end meets the view's end at 600.
        wanted = start - (viewSize - (end - start)) * *alignment;
    } else if (start < offset) {
        wanted = start;
    } else if (end > offset + viewSize) {
        wanted = end - viewSize;
    }
    // The view's margins belong to its scroll range.
    const double low = origin - leadingMargin;
    // Content shorter than the view would put the upper bound below the lower one, which
    // std::clamp does not allow. Content of 300 in a view of 400 gives -100, raised to 0 when
    // origin and margins are 0.
    const double high = std::max(low, origin + contentSize - viewSize + trailingMargin);
    wanted = std::clamp(wanted, low, high);
    // Less than half a pixel counts as already in place, so no animation is started for it.
    if (std::abs(wanted - offset) < 0.5)
        return std::nullopt;
    return wanted;
}

} // namespace

void TvFocusAttached::setPosition(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

QList<QQuickItem*> tvFocusChildren(QQuickItem* scope)
{
    QList<QQuickItem*> out;
    if (scope)
        collect(scope, out);
    return out;
}

QQuickItem* tvFocusedChild(QQuickItem* scope)
{
    if (!scope || !scope->window())
        return nullptr;
    QQuickItem* focused = scope->window()->activeFocusItem();
    // isAncestorOf is false for the item itself, so focus on the bare scope counts as none of its
    // children having it. The loop below compares the child separately for the same reason.
    if (!focused || !scope->isAncestorOf(focused))
        return nullptr;
    for (QQuickItem* child : tvFocusChildren(scope)) {
        if (child == focused || child->isAncestorOf(focused))
            return child;
    }
    return nullptr;
}

int tvPositionOf(QQuickItem* scope, QQuickItem* child)
{
    if (!scope || !child)
        return -1;
    QQuickItem* focused = scope->window() ? scope->window()->activeFocusItem() : nullptr;
    // Starts at the focused item when it lies inside the child, so the innermost tag wins: a
    // FocusScope holding tagged tiles answers with the focused tile's position, not its own.
    QQuickItem* from = focused && child->isAncestorOf(focused) ? focused : child;
    for (QQuickItem* item = from; item && item != scope; item = item->parentItem()) {
        const int tag = positionTag(item);
        if (tag >= 0)
            return tag;
        // The child's own tag has been read by now; tags further up belong to other rows.
        if (item == child)
            break;
    }
    return int(tvFocusChildren(scope).indexOf(child));
}

bool tvMounted(QQuickItem* item)
{
    return item && item->isVisible() && item->window();
}

void tvBringIntoView(QQuickItem* item, std::optional<double> alignment, int durationMs)
{
    if (!item)
        return;
    // Does not stop at the first view: a tile in a row inside a scrolling page needs both the row
    // and the page to move.
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!isFlickable(view))
            continue;
        auto* content = view->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        // In the content item's coordinates, the ones contentX and contentY are measured in.
        const QRectF place = rectIn(item, content);
        const auto number = [view](const char* name) { return view->property(name).toDouble(); };
        const auto x = offsetFor(place.left(), place.right(), view->width(), number("contentX"), number("originX"),
            number("contentWidth"), number("leftMargin"), number("rightMargin"), alignment);
        const auto y = offsetFor(place.top(), place.bottom(), view->height(), number("contentY"), number("originY"),
            number("contentHeight"), number("topMargin"), number("bottomMargin"), alignment);
        // A view that scrolls one way only keeps its other offset.
        const bool horizontal
            = number("contentWidth") + number("leftMargin") + number("rightMargin") > view->width() + 0.5;
        const bool vertical
            = number("contentHeight") + number("topMargin") + number("bottomMargin") > view->height() + 0.5;
        if (x && horizontal)
            animateTo(view, "contentX", *x, durationMs);
        if (y && vertical)
            animateTo(view, "contentY", *y, durationMs);
    }
}

bool tvMoveFocus(QQuickItem* scope, int qtKey)
{
    // A FocusScope with tiles of its own is one child here, so an arrow leads from the whole of it
    // to a neighbour, not between its tiles.
    QQuickItem* current = tvFocusedChild(scope);
    if (!current)
        return false;
    const QRectF from = rectIn(current, scope);
    QQuickItem* best = nullptr;
    double bestMain = std::numeric_limits<double>::max();
    double bestCross = std::numeric_limits<double>::max();
    bool bestOverlaps = false;
    const bool horizontal = qtKey == Qt::Key_Left || qtKey == Qt::Key_Right;
    for (QQuickItem* child : tvFocusChildren(scope)) {
        if (child == current)
            continue;
        const QRectF to = rectIn(child, scope);
        // A candidate lies beyond the current tile's edge, not just a little
        // off its centre: tiles of one row differ in height while one grows.
        double main = 0;
        switch (qtKey) {
        case Qt::Key_Right:
            // Distance between the centres, or 0 when the candidate is not that way. From a tile
            // spanning 0 to 100, one spanning 110 to 210 has its centre at 160, beyond 100, and
            // gives 160 - 50 = 110.
            main = to.center().x() > from.right() ? to.center().x() - from.center().x() : 0;
            break;
        case Qt::Key_Left:
            main = to.center().x() < from.left() ? from.center().x() - to.center().x() : 0;
            break;
        case Qt::Key_Down:
            main = to.center().y() > from.bottom() ? to.center().y() - from.center().y() : 0;
            break;
        case Qt::Key_Up:
            main = to.center().y() < from.top() ? from.center().y() - to.center().y() : 0;
            break;
        default:
            return false;
        }
        if (main <= 0)
            continue;
        // Tiles in the same band (row or column) come before tiles further off it.
        const bool overlaps = horizontal ? to.top() < from.bottom() && to.bottom() > from.top()
                                         : to.left() < from.right() && to.right() > from.left();
        const double cross = horizontal ? std::abs(to.center().y() - from.center().y())
                                        : std::abs(to.center().x() - from.center().x());
        // Sharing the band outweighs any distance: for Right, a tile 600 away in the same row
        // beats one 100 away in another. Otherwise the shorter way along the arrow wins, and
        // within half a pixel the smaller offset across it.
        const bool better = overlaps != bestOverlaps
            ? overlaps
            : (main < bestMain - 0.5 || (std::abs(main - bestMain) <= 0.5 && cross < bestCross));
        if (!best || better) {
            best = child;
            bestMain = main;
            bestCross = cross;
            bestOverlaps = overlaps;
        }
    }
    if (!best)
        return false;
    best->forceActiveFocus(Qt::OtherFocusReason);
    tvBringIntoView(best, std::nullopt, 200);
    return true;
}

bool tvCycleFocus(QQuickItem* scope, bool forward)
{
    if (!scope)
        return false;
    QList<QQuickItem*> leaves;
    collectLeaves(scope, leaves);
    if (leaves.isEmpty())
        return false;
    QQuickItem* focused = scope->window() ? scope->window()->activeFocusItem() : nullptr;
    qsizetype at = -1;
    // Runs to the end on purpose: outer controls come first in the list, so the last match is the
    // innermost one holding the focus.
    for (qsizetype i = 0; i < leaves.size(); ++i) {
        if (leaves.at(i) == focused || leaves.at(i)->isAncestorOf(focused))
            at = i;
    }
    const qsizetype count = leaves.size();
    // With no focus inside, forward starts at the first control and backward at the last. The
    // second modulo is there because % keeps the sign in C++: backward from 0 of 5 gives -1, then
    // 4.
    const qsizetype next = at < 0 ? (forward ? 0 : count - 1) : ((at + (forward ? 1 : -1)) % count + count) % count;
    QQuickItem* target = leaves.at(next);
    target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    tvBringIntoView(target, std::nullopt, 200);
    return true;
}

void TvTabState::setRememberedPosition(int position)
{
    // Any negative position means none is remembered, which matches the -1 the getter answers.
    const std::optional<int> value = position >= 0 ? std::optional<int>(position) : std::nullopt;
    if (value == m_rememberedPosition)
        return;
    m_rememberedPosition = value;
    Q_EMIT rememberedPositionChanged();
}

void TvTabState::setKeyDownChild(QQuickItem* child)
{
    if (child == m_keyDownChild)
        return;
    m_keyDownChild = child;
    Q_EMIT keyDownChildChanged();
}

void TvTabState::clear()
{
    setRememberedPosition(-1);
    setKeyDownChild(nullptr);
}

QQuickItem* TvTabState::focusTarget(QQuickItem* scope) const
{
    const QList<QQuickItem*> children = tvFocusChildren(scope);
    if (children.isEmpty())
        return nullptr;
    if (!m_rememberedPosition) {
        // Null tells the caller that the scope already has an item to give the focus back to.
        if (scope->scopedFocusItem())
            return nullptr;
        return children.first();
    }
    for (qsizetype i = 0; i < children.size(); ++i) {
        const int tag = positionTag(children.at(i));
        // An untagged tile counts by its place. With 7 remembered and tiles tagged 5 to 9, the
        // third matches by its tag, though its place is 2.
        if ((tag >= 0 ? tag : int(i)) == *m_rememberedPosition)
            return children.at(i);
    }
    return children.last();
}

void TvTabState::focusTvItem(QQuickItem* scope, bool scroll)
{
    if (!scope)
        return;
    // Null stands for an empty scope or for one with its own focus history; neither gets the focus
    // forced on it here.
    QQuickItem* target = focusTarget(scope);
    if (!target) {
        // The scope gives the focus back to the tile it had; only the view
        // still has to show it.
        if (scroll && scope->scopedFocusItem())
            tvBringIntoView(tvFocusedChild(scope), 1.0, 200);
        return;
    }
    if (scroll)
        tvBringIntoView(target, 1.0, 200);
    target->forceActiveFocus(Qt::OtherFocusReason);
}
