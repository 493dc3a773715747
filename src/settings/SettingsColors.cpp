/*
 * Holds the fixed table of named colours offered by the settings menus and translates a colour's
 * name when it is asked for.
 */
#include "settings/SettingsColors.h"

#include "core/Texts.h"

#include <QCoreApplication>
#include <QList>

QString ColorChoice::name() const
{
    // Translated on each call, not when the table is built, so the name follows a change of
    // language.
    return QCoreApplication::translate("SettingsColors", text);
}

const QList<ColorChoice>& primaryColorChoices()
{
    // Built once and shared by reference. The macro only marks the texts for translation. Menus
    // may use positions as values, as the lyric style page does, so the order matters.
    static const QList<ColorChoice> choices {
        { QT_TRANSLATE_NOOP("SettingsColors", "Default"), std::nullopt },
        { QT_TRANSLATE_NOOP("SettingsColors", "Red"), 0xFFF44336 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Pink"), 0xFFE91E63 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Purple"), 0xFF9C27B0 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Indigo"), 0xFF3F51B5 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Blue"), 0xFF2196F3 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Cyan"), 0xFF00BCD4 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Teal"), 0xFF009688 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Green"), 0xFF4CAF50 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Lime"), 0xFFCDDC39 },
        { QT_TRANSLATE_NOOP("SettingsColors", "Yellow"), 0xFFFFEB3B },
        { QT_TRANSLATE_NOOP("SettingsColors", "Orange"), 0xFFFF9800 },
    };
    return choices;
}
