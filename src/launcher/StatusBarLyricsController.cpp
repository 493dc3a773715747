/*
 * Calls from the application arrive in handleStatusBarCall, which checks the argument types and
 * then creates, updates or removes the status item. The content view is made with the first item
 * and outlives it, so the lyric and button list carry over when the item is replaced or hidden. A
 * new width for an existing item takes effect through a timer that removes the item and creates it
 * again. Button clicks go back over the same channel.
 */
#include "launcher/StatusBarLyricsController.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

inline const QString channelName = QStringLiteral("cn.qelmor.tolvane/statusbar");

// A generic list counts only if each element is a string. An empty list passes too, and so sets an
// empty row of buttons.
bool isTextList(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return true;
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(
        list.cbegin(), list.cend(), [](const QVariant& item) { return item.typeId() == QMetaType::QString; });
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A map of text to text: every value a text (a null one does not count).
bool isTextMap(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = value.toMap();
    return std::all_of(
        map.cbegin(), map.cend(), [](const QVariant& item) { return item.typeId() == QMetaType::QString; });
}

} // namespace

StatusBarLyricsController::StatusBarLyricsController(SystemStatusBar& statusBar, QObject* parent)
    : QObject(parent)
    , m_statusBar(statusBar)
{
    m_widthSettle.setSingleShot(true);
    m_widthSettle.setInterval(widthSettleMs);
    connect(&m_widthSettle, &QTimer::timeout, this, [this] {
        // The old item has to go first, since showItem does nothing while one exists.
        removeItem();
        showItem();
    });
}

StatusBarLyricsController::~StatusBarLyricsController()
{
    // A call still on its way must not reach a controller that is gone.
    if (m_statusBarChannel)
        m_statusBarChannel->setMethodCallHandler({});
}

void StatusBarLyricsController::setUp(MethodMessenger& messenger)
{
    m_statusBarChannel.emplace(messenger, channelName, MethodMessenger::Side::launcher);
    m_statusBarChannel->setMethodCallHandler(
        [this](const MethodCall& call, MethodReply reply) { handleStatusBarCall(call, std::move(reply)); });
}

void StatusBarLyricsController::handleStatusBarCall(const MethodCall& call, MethodReply reply)
{
    if (call.method == u"showStatusItems"_s) {
        // Arguments that are not a map change nothing, yet the call is still answered with
        // success.
        if (call.arguments.typeId() == QMetaType::QVariantMap) {
            const QVariantMap arguments = call.arguments.toMap();
            const QVariant buttons = arguments.value(u"buttons"_s);
            const QVariant width = arguments.value(u"width"_s);
            // The two arguments are judged separately: one that is missing or of the wrong type
            // becomes nullopt and leaves its current setting alone, while the other still applies.
            applyStatusItems(isTextList(buttons) ? std::optional<QStringList>(buttons.toStringList()) : std::nullopt,
                isNumber(width) ? std::optional<double>(width.toDouble()) : std::nullopt);
        }
        reply(MethodResult::success());
    } else if (call.method == u"hideStatusItems"_s) {
        // A timeout still pending would call showItem and bring the hidden item back.
        m_widthSettle.stop();
        removeItem();
        reply(MethodResult::success());
    } else if (call.method == u"updateLyrics"_s) {
        // One value that is not text makes the whole update ignored, while an empty map passes and
        // shows the default text. The view exists from the first show onwards, so updates also
        // reach it while the item is hidden.
        if (isTextMap(call.arguments) && m_statusBarView) {
            const QVariantMap arguments = call.arguments.toMap();
            m_statusBarView->lyricView()->setLyricText(
                arguments.contains(u"lyric"_s) ? arguments.value(u"lyric"_s).toString() : u"Tolvane"_s);
        }
        reply(MethodResult::success());
    } else {
        reply(MethodResult::notImplemented());
    }
}

void StatusBarLyricsController::applyStatusItems(std::optional<QStringList> buttons, std::optional<double> width)
{
    if (width) {
        // Stored before showItem runs below, so that a first item is created at the requested
        // width. For an existing item each call restarts the timer: changes at 0, 100 and 200 ms
        // lead to one replacement at about 350 ms.
        m_statusItemWidth = *width;
        // Each step of a dragged width slider would replace the item; the
        // steps of one drag are coalesced into one replacement.
        if (m_statusItem)
            m_widthSettle.start();
    }
    if (!m_statusItem)
        showItem();
    if (buttons && m_statusBarView) {
        m_statusBarView->setDisplayedButtons(*buttons);
        // While the buttons have the lyric line's place the new list is laid out at once;
        // otherwise it waits for the pointer to enter.
        if (!m_statusBarView->lyricViewVisible())
            m_statusBarView->showButtons();
    }
}

void StatusBarLyricsController::showItem()
{
    if (m_statusItem)
        return;
    m_statusItem = m_statusBar.createItem(m_statusItemWidth);
    // Position and height come from the new item; only the width is replaced by the configured
    // one.
    QRectF frame = m_statusItem->buttonFrame();
    frame.setWidth(m_statusItemWidth);
    m_statusItem->setButtonFrame(frame);
    if (m_statusBarView) {
        m_statusBarView->setFrame(frame);
        // The button positions depend on the frame's width, so a row that is showing is placed
        // again for the new frame.
        if (!m_statusBarView->lyricViewVisible())
            m_statusBarView->showButtons();
    } else {
        m_statusBarView = std::make_unique<StatusBarControlView>(frame, m_statusBar.thickness());
        m_statusBarView->onControled = [this](const QString& name) { sendPlayControl(name); };
        m_statusBarView->onAppButton = [this] {
            // Read at the time of the click, so the action may be set or changed after the view is
            // made.
            if (appButtonAction)
                appButtonAction();
        };
    }
    m_statusItem->addContentView(m_statusBarView.get());
    Q_EMIT statusItemChanged();
}

void StatusBarLyricsController::removeItem()
{
    if (!m_statusItem)
        return;
    // Ends only the item; the view stays for the next showItem.
    m_statusItem.reset();
    Q_EMIT statusItemChanged();
}

void StatusBarLyricsController::sendPlayControl(const QString& name)
{
    if (m_statusBarChannel)
        m_statusBarChannel->invokeMethod(u"playControl"_s, QVariantMap { { u"type"_s, name } });
}
