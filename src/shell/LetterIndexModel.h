#pragma once

#include "shell/RowListModel.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The letter index bar of long alphabetical lists: while the user drags over
// the bar, the letter under the pointer is selected and announced with the
// place of its slot; the end of the drag clears the selection. Its rows are
// the letters, with the role letter.
class LetterIndexModel : public RowListModel<QString>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList letters READ letters WRITE setLetters NOTIFY lettersChanged)
    // The height of one letter's slot, from the bar's layout.
    Q_PROPERTY(double slotHeight MEMBER m_slotHeight NOTIFY lettersChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(double pointerOffset READ pointerOffset NOTIFY selectedIndexChanged)
public:
    explicit LetterIndexModel(QObject* parent = nullptr);

    QStringList letters() const { return rows(); }
    void setLetters(const QStringList& letters);
    void setSlotHeight(double height) { m_slotHeight = height; }
    int selectedIndex() const { return m_selectedIndex; }
    double pointerOffset() const { return m_pointerOffset; }

    // The letter of a slot, empty for none.
    Q_INVOKABLE QString letterAt(int index) const
    {
        return index >= 0 && index < rows().size() ? at(index) : QString();
    }
    // The slot under a vertical offset within the bar, -1 for none.
    int indexAt(double offset) const;
    // The start of a drag and every move: selects the letter under the pointer
    // and announces it with the vertical centre of its slot within the bar.
    // An offset over no letter changes nothing.
    Q_INVOKABLE void dragTo(double offset);
    // The end or cancel of the drag.
    Q_INVOKABLE void release();

Q_SIGNALS:
    void lettersChanged();
    void selectedIndexChanged();
    void letterChosen(int index, double slotCentre);
    void released();

private:
    double m_slotHeight = 20;
    int m_selectedIndex = -1;
    double m_pointerOffset = 0;
};
