#include "playback/Player.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/ViewModelTask.h"

#include <QMetaObject>

Player::Player(EventBus& bus, QObject* parent)
    : QObject(parent)
{
    m_volumeChanged = bus.on<VolumeChangedEvent>([this](const VolumeChangedEvent&) {
        const double volume = effectiveVolume();
        startTask(this, setVolume(volume), [this, volume] { Q_EMIT volumeApplied(volume); });
    });
}

Player::~Player() = default;

// Posted, so that a player answers after the controller's step that changed
// the queue has run to its first wait, as it did when it listened to a stream.
void Player::queueChanged(bool empty)
{
    QMetaObject::invokeMethod(
        this, [this, empty] { onQueueChanged(empty); }, Qt::QueuedConnection);
}

void Player::entryChanged()
{
    QMetaObject::invokeMethod(
        this, [this] { onEntryChanged(); }, Qt::QueuedConnection);
}
