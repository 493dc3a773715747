#include "settings/SettingsColors.h"

#include "core/Texts.h"

#include <QList>

QString ColorChoice::name() const
{
    return pickText(QString::fromUtf16(english), QString::fromUtf16(chinese));
}

const QList<ColorChoice>& primaryColorChoices()
{
    static const QList<ColorChoice> choices {
        { u"Default", u"默认", std::nullopt },
        { u"Red", u"红色", 0xFFF44336 },
        { u"Pink", u"粉色", 0xFFE91E63 },
        { u"Purple", u"紫色", 0xFF9C27B0 },
        { u"Indigo", u"靛蓝色", 0xFF3F51B5 },
        { u"Blue", u"蓝色", 0xFF2196F3 },
        { u"Cyan", u"青色", 0xFF00BCD4 },
        { u"Teal", u"蓝绿色", 0xFF009688 },
        { u"Green", u"绿色", 0xFF4CAF50 },
        { u"Lime", u"黄绿色", 0xFFCDDC39 },
        { u"Yellow", u"黄色", 0xFFFFEB3B },
        { u"Orange", u"橙色", 0xFFFF9800 },
    };
    return choices;
}
