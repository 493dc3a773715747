import QtQuick
import QtQuick.Controls
import Tolvane

// A long text, selectable, in a centred column a remote can scroll with the
// arrow keys: one jump of 100 on each release.
PageFrame {
    id: page

    property string routeTitle: ""
    property textViewerRoute routeArguments
    readonly property string bodyText: routeArguments.text

    title: routeArguments.title

    // The page stack focuses the page itself; the scroll view takes it on.
    onActiveFocusChanged: if (activeFocus) scroller.forceActiveFocus()

    Flickable {
        id: scroller
        objectName: "textScroller"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(ViewerLayout.maxTextWidth, parent.width)
        contentWidth: width
        contentHeight: textBody.height + bottomPadding.height
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Component.onCompleted: forceActiveFocus()

        function jump(delta) {
            contentY = ViewerLayout.scrollTarget(contentY, delta, contentHeight, height)
        }

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
                event.accepted = true
        }
        // Repeats of a held key come as releases too; only the real one moves.
        Keys.onReleased: event => {
            if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
                return
            event.accepted = true
            if (!event.isAutoRepeat)
                scroller.jump(event.key === Qt.Key_Up ? -ViewerLayout.scrollStep : ViewerLayout.scrollStep)
        }

        TextEdit {
            id: textBody
            objectName: "viewerText"
            width: scroller.width
            padding: 16
            text: page.bodyText
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            selectByKeyboard: false
            activeFocusOnPress: false
            wrapMode: TextEdit.Wrap
            color: Shell.theme.onSurface
            selectionColor: Shell.theme.primary
            selectedTextColor: Shell.theme.onPrimary
            font.pixelSize: Math.round(15 * Shell.theme.textScale)
        }
        Item {
            id: bottomPadding
            anchors.top: textBody.bottom
            width: 1
            height: Format.controlBarPadding(0, 0)
        }
    }
}
