import QtQuick
import QtQuick.Controls
import Tolvane

// The whole lyric text of one song, selectable: its offset applied or not,
// translations separated or not, machine-translated or not; copied, or saved
// as the song's saved lyrics.
PageFrame {
    id: page

    property string routeTitle: ""
    property var routeArguments: ({})

    title: Shell.text("Lyrics", "歌词")
    desktopActions: [
        { label: Shell.text("Copy", "复制"), icon: "\u2750", action: () => info.copy() },
        { label: Shell.text("More", "更多"), icon: "\u22EF", action: () => page.openMenu() }
    ]

    LyricsInfoPageModel {
        id: info
        lyrics: Lyrics
        songId: page.routeArguments && page.routeArguments.songId ? String(page.routeArguments.songId) : ""
    }

    function openMenu() {
        pageMenu.popup(page, page.width - 220, 52)
    }

    AppMenu {
        id: pageMenu
        objectName: "lyricsInfoMenu"
        MenuItem {
            text: info.offsetApplied ? Shell.text("Cancel Apply Lyrics Offset", "取消应用歌词偏移")
                                     : Shell.text("Apply Lyrics Offset", "应用歌词偏移")
            onTriggered: info.offsetApplied = !info.offsetApplied
        }
        MenuItem {
            text: info.separated ? Shell.text("Cancel Separate Translation", "取消分离翻译")
                                 : Shell.text("Separate Translation", "分离翻译")
            onTriggered: info.separated = !info.separated
        }
        MenuItem {
            text: info.translated ? Shell.text("Cancel Translate Lyrics", "取消翻译歌词")
                                  : Shell.text("Translate Lyrics", "翻译歌词")
            onTriggered: info.translated ? info.cancelTranslation() : info.translate()
        }
        MenuItem {
            text: Shell.text("Save Changes", "保存更改")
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
