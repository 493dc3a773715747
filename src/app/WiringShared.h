#pragma once

// What the stage files of the composition root share; nothing outside src/app/ includes it.

#include "app/AppServices.h"
#include "preferences/AppSettings.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>

// The settings group as it is now; its defaults while no preferences are open.
template<typename Group> std::function<Group()> settingsGroup(AppServices& services, Group AppSettings::*member)
{
    return [&services, member] {
        const AppSettings* settings = services.settings();
        return settings ? settings->*member : Group::groupAbsent();
    };
}

// The library's favourite change; false while no library is open.
std::function<QCoro::Task<bool>(bool, QStringList)> favouriteToggleFor(AppServices& services);
