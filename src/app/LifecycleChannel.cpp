#include "app/LifecycleChannel.h"

#include "app/AppServices.h"
#include "core/Events.h"
#include "core/Log.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

QString lifecycleText(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return u"AppLifecycleState.resumed"_s;
    case Qt::ApplicationInactive:
        return u"AppLifecycleState.inactive"_s;
    case Qt::ApplicationSuspended:
        return u"AppLifecycleState.paused"_s;
    case Qt::ApplicationHidden:
        return u"AppLifecycleState.hidden"_s;
    }
    return u"AppLifecycleState.resumed"_s;
}

QString onLifecycleMessage(AppServices& services, const QString& text)
{
    logDebug(u"应用生命周期："_s + text);
    services.setAppInBackground(text == u"AppLifecycleState.paused"_s || text == u"AppLifecycleState.inactive"_s);
    services.eventBus().fire(AppLifecycleEvent { text });
    return text;
}

LifecycleChannel::LifecycleChannel(AppServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { onLifecycleMessage(m_services, lifecycleText(state)); });
}
