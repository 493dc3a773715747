import QtQuick
import QtQuick.Controls
import Tolvane

// The whole lyric text of one song, selectable: its offset applied or not,
// translations separated or not, machine-translated or not; copied, or saved
// as the song's saved lyrics.
PageFrame {
    id: page

    property string routeTitle: ""
    property songRoute routeArguments

    title: qsTr("Lyrics")
    desktopActions: [
        { label: qsTr("Copy"), icon: "\u2750", action: () => info.copy() },
        { label: qsTr("More"), icon: "\u22EF", action: () => page.openMenu() }
    ]

    LyricsInfoPageModel {
        id: info
        lyrics: Lyrics
        songId: page.routeArguments.songId
    }

    function openMenu() {
        pageMenu.popup(page, page.width - 220, 52)
    }

    AppMenu {
        id: pageMenu
        objectName: "lyricsInfoMenu"
        MenuItem {
            text: info.offsetApplied ? qsTr("Cancel Apply Lyrics Offset")
                                     : qsTr("Apply Lyrics Offset")
            onTriggered: info.offsetApplied = !info.offsetApplied
        }
        MenuItem {
            text: info.separated ? qsTr("Cancel Separate Translation")
                                 : qsTr("Separate Translation")
            onTriggered: info.separated = !info.separated
        }
        MenuItem {
            text: info.translated ? qsTr("Cancel Translate Lyrics")
                                  : qsTr("Translate Lyrics")
            onTriggered: info.translated ? info.cancelTranslation() : info.translate()
        }
        MenuItem {
            text: qsTr("Save Changes")
            onTriggered: info.save()
        }
    }

    onActiveFocusChanged: if (activeFocus) scroller.forceActiveFocus()

    Flickable {
        id: scroller
        objectName: "lyricsInfoScroller"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(800, parent.width)
        contentWidth: width
        contentHeight: textBody.height + bottomPadding.height
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Component.onCompleted: forceActiveFocus()

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
                event.accepted = true
        }
        Keys.onReleased: event => {
            if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
                return
            event.accepted = true
            if (!event.isAutoRepeat)
                contentY = ViewerLayout.scrollTarget(contentY, event.key === Qt.Key_Up ? -100 : 100,
                    contentHeight, height)
        }

        TextEdit {
            id: textBody
            objectName: "lyricsInfoText"
            width: scroller.width
            padding: 16
            text: info.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            selectByKeyboard: false
            activeFocusOnPress: false
            wrapMode: TextEdit.Wrap
            color: Shell.theme.onSurface
            selectionColor: Shell.theme.primary
            selectedTextColor: Shell.theme.onPrimary
            font.pixelSize: 16
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            id: bottomPadding
            anchors.top: textBody.bottom
            width: 1
            height: Format.controlBarPadding(0, 0)
        }
    }
}
