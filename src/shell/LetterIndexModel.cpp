/*
 * Maps a pointer's offset along the bar to a letter slot, then keeps and announces the selection
 * until the drag is released.
 */
#include "shell/LetterIndexModel.h"

#include <cmath>

LetterIndexModel::LetterIndexModel(QObject* parent)
    : RowListModel<QString>({ { "letter", [](const QString& letter) { return letter; } } }, parent)
{
}

void LetterIndexModel::setLetters(const QStringList& letters)
{
    if (letters == rows())
        return;
    assign(letters, [](const QString& letter) { return letter; });
    Q_EMIT lettersChanged();
}

int LetterIndexModel::indexAt(double offset) const
{
    if (m_slotHeight <= 0 || offset < 0 || std::isnan(offset))
        return -1;
    // With slots 20 high, an offset of 45 falls in slot 2, whose centre is announced as 50. The
    // range is checked before narrowing to int.
    const auto index = qint64(std::floor(offset / m_slotHeight));
    return index < rows().size() ? int(index) : -1;
}

void LetterIndexModel::dragTo(double offset)
{
    m_pointerOffset = offset;
    const int index = indexAt(offset);
    if (index < 0)
        return;
    const bool changed = index != m_selectedIndex;
    m_selectedIndex = index;
    if (changed)
        Q_EMIT selectedIndexChanged();
    // Sent on every move over a letter, even within the same slot.
    Q_EMIT letterChosen(index, index * m_slotHeight + m_slotHeight / 2);
}

void LetterIndexModel::release()
{
    const bool changed = m_selectedIndex != -1;
    m_selectedIndex = -1;
    if (changed)
        Q_EMIT selectedIndexChanged();
    Q_EMIT released();
}
