#include "playback/Player.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "playback/DetachedTask.h"

#include <QPointer>

using namespace Qt::StringLiterals;

Player::Player(QueueController& queueController, EventBus& bus, QObject* parent)
    : QObject(parent)
    , m_queueController(queueController)
{
    m_volumeChanged = bus.on<VolumeChangedEvent>(
        [this](const VolumeChangedEvent&) { runDetached(setVolume(effectiveVolume()), u"[player] 设置音量失败: "_s); });
}

Player::~Player() = default;
