/*
 * Stores the theme in use and announces a change only when the new value differs.
 */
#include "core/ThemeSelection.h"

using namespace Qt::StringLiterals;

ThemeSelectionHolder::ThemeSelectionHolder(ThemeSelection selection, QObject* parent)
    : QObject(parent)
    , m_selection(selection)
{
}

void ThemeSelectionHolder::setSelection(const ThemeSelection& selection)
{
    // An equal value would otherwise make every binding run again for nothing.
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

QString ThemeSelectionHolder::themeModeName() const
{
    switch (m_selection.themeMode) {
    case ThemeMode::light:
        return u"light"_s;
    case ThemeMode::dark:
        return u"dark"_s;
    // Leaves the switch, so a value outside the enum also reads as "system".
    case ThemeMode::system:
        break;
    }
    return u"system"_s;
}
