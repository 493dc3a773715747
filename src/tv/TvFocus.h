#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The position tag of a tile: its place in its row (0, 1, 2, ...). Tiles made
// by a list or grid view carry their model index, since the view makes and
// drops them as they scroll and their order among the made ones says nothing:
//
//     AlbumCard { TvFocus.position: index }
//
// A tile without a tag counts by its place among the scope's children.
class TvFocusAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY positionChanged)
public:
    using QObject::QObject;
    int position() const { return m_position; }
    void setPosition(int position);
    bool tagged() const { return m_position >= 0; }

Q_SIGNALS:
    void positionChanged();

private:
    int m_position = -1;
};

class TvFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only attached")
    QML_ATTACHED(TvFocusAttached)
public:
    static TvFocusAttached* qmlAttachedProperties(QObject* object) { return new TvFocusAttached(object); }
};

// The children of a focus scope as the remote walks them: the nearest visible,
// enabled items below the scope that take the focus (a control taking the
// focus by Tab, or a FocusScope, which holds tiles of its own). List views,
// grid views and loaders are looked through: their tiles are the scope's. In
// reading order; a view's tiles by their place on the screen.
QList<QQuickItem*> tvFocusChildren(QQuickItem* scope);
// The child that has the focus itself or holds it; none when the focus is
// elsewhere.
QQuickItem* tvFocusedChild(QQuickItem* scope);
// The child's position: the tag of the focused item or of its nearest tagged
// ancestor up to the child, else the child's place among the children.
int tvPositionOf(QQuickItem* scope, QQuickItem* child);
// A scope counts as mounted while it exists and is visible.
bool tvMounted(QQuickItem* item);
// Scrolls every list or flickable around the item so that it shows. With an
// alignment the item is put there (1.0: at the trailing edge of the view), else
// the view moves only as far as needed. Animated over `durationMs` (0: at once).
void tvBringIntoView(QQuickItem* item, std::optional<double> alignment, int durationMs);
// Moves the focus to the child of the scope nearest in the arrow's direction.
// Never leaves the scope and never wraps: at an edge nothing moves, which is
// how the key handlers see an edge. Answers whether the focus moved.
bool tvMoveFocus(QQuickItem* scope, int qtKey);
// Tab and Backtab: the next or previous control below the scope that takes
// the focus by Tab, going round inside the scope instead of leaving it.
bool tvCycleFocus(QQuickItem* scope, bool forward);

// The focus memory one TV tab or page shares between its rows: the child the
// focus stood on at the last key-down and the position of the tile focused
// after the last key-up, so that moving between rows keeps the column.
class TvTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        int rememberedPosition READ rememberedPosition WRITE setRememberedPosition NOTIFY rememberedPositionChanged)
    Q_PROPERTY(bool hasRememberedPosition READ hasRememberedPosition NOTIFY rememberedPositionChanged)
    Q_PROPERTY(QQuickItem* keyDownChild READ keyDownChild WRITE setKeyDownChild NOTIFY keyDownChildChanged)
public:
    using QObject::QObject;

    // -1 while none is remembered.
    int rememberedPosition() const { return m_rememberedPosition.value_or(-1); }
    void setRememberedPosition(int position);
    bool hasRememberedPosition() const { return m_rememberedPosition.has_value(); }
    QQuickItem* keyDownChild() const { return m_keyDownChild; }
    void setKeyDownChild(QQuickItem* child);

    // Forgets the remembered position and the key-down child.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void clearKeyDownChild() { setKeyDownChild(nullptr); }

    // Entering a row: the tile at the remembered position (the last one when
    // the row is shorter); with none remembered, the tile the scope had before
    // (the scope gives it back itself) or else the first. With `scroll` the
    // views around it bring it to their trailing edge over 200 ms.
    Q_INVOKABLE void focusTvItem(QQuickItem* scope, bool scroll);
    // The tile that focusTvItem would focus; none for an empty scope or when
    // the scope's own history decides.
    QQuickItem* focusTarget(QQuickItem* scope) const;

Q_SIGNALS:
    void rememberedPositionChanged();
    void keyDownChildChanged();

private:
    std::optional<int> m_rememberedPosition;
    QPointer<QQuickItem> m_keyDownChild;
};
