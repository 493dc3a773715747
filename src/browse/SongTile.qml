import QtQuick
import QtQuick.Controls
import Tolvane

// One song row, 64 px high: the number (or the playing mark, or the check box
// in multi-select mode), the title over the marks, the label box and the
// artists and album, and the more button. What each part shows is decided by
// the list's model; the row only draws it and reports taps.
Item {
    id: tile

    property string number: ""
    property string numberTone: "normal"
    property string discBadge: ""
    property string title: ""
    property string titleTone: "normal"
    property string subtitle: ""
    property string labels: ""
    property bool unknownDuration: false
    property bool starMark: false
    property bool cachedMark: false
    property bool current: false
    property bool playing: false
    property bool available: true
    property bool selected: false
    property bool multiSelect: false
    property bool showMore: true
    property bool stillMark: false
    property bool doubleClickToPlay: false
    property bool focused: false

    signal tapped()
    signal doubleTapped()
    signal moreClicked()

    // The text colours; the remote's screens draw light text on their dark ground.
    property color titleInk: Shell.theme.onSurface
    property color detailInk: Shell.theme.onSurfaceVariant
    readonly property color highlight: unknownDuration ? "#FF9800" : Shell.theme.primary
    readonly property color border: unknownDuration ? "#FF9800" : Qt.alpha(Shell.theme.primary, 0.7)

    function toneColor(tone, normal) {
        switch (tone) {
        case "accent": return tile.highlight
        case "fresh": return "#4CAF50"
        case "dimmed": return "#9E9E9E"
        default: return normal
        }
    }

    implicitHeight: 64
    Accessible.role: Accessible.ListItem
    Accessible.name: tile.title

    Rectangle {
        anchors.fill: parent
        color: tile.current ? "#1F000000" : (hover.hovered || tile.focused ? Qt.alpha(Shell.theme.onSurface, 0.06) : "transparent")
    }

    HoverHandler { id: hover }
    TapHandler {
        onTapped: {
            if (tapCount === 1)
                tile.tapped()
        }
        onDoubleTapped: tile.doubleTapped()
    }

    Item {
        id: leading
        objectName: "songTileLeading"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30

        // The disc badge sits at the number's upper right, beside it, never on it.
        Label {
            id: numberLabel
            objectName: "songTileNumber"
            visible: !tile.playing && !tile.multiSelect
            anchors.verticalCenter: parent.verticalCenter
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.horizontalCenterOffset: disc.visible ? -disc.width / 2 : 0
            width: Math.min(implicitWidth, parent.width)
            horizontalAlignment: Text.AlignHCenter
            text: tile.number
            color: tile.toneColor(tile.numberTone, tile.detailInk)
            font.pixelSize: tile.number.length > 3 ? 11 : 13
            elide: Text.ElideRight
        }
        Rectangle {
            id: disc
            objectName: "songTileDisc"
            visible: tile.discBadge !== "" && !tile.playing && !tile.multiSelect
            anchors.left: numberLabel.right
            anchors.leftMargin: 1
            anchors.bottom: numberLabel.verticalCenter
            width: Math.max(12, discLabel.implicitWidth + 4)
            height: 12
            radius: 6
            color: Shell.theme.secondary
            Label {
                id: discLabel
                anchors.centerIn: parent
                text: tile.discBadge
                color: Shell.theme.onPrimary
                font.pixelSize: 8
            }
        }
        PlayingIndicator {
            objectName: "songTilePlaying"
            visible: tile.playing && !tile.multiSelect
            anchors.centerIn: parent
            color: tile.highlight
            still: tile.stillMark
        }
        CheckBox {
            objectName: "songTileCheck"
            visible: tile.multiSelect
            anchors.centerIn: parent
            checked: tile.selected
            Accessible.name: tile.title
            onClicked: tile.tapped()
        }
    }

    Column {
        anchors.left: leading.right
        anchors.leftMargin: 12
        anchors.right: more.visible ? more.left : parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Label {
            objectName: "songTileTitle"
            width: parent.width
            text: tile.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: tile.toneColor(tile.titleTone, tile.titleInk)
            font.pixelSize: Math.round(15 * Shell.theme.textScale)
        }
        Row {
            id: line
            width: parent.width
            height: 16
            spacing: 4

            Label {
                objectName: "songTileStar"
                visible: tile.starMark
                anchors.verticalCenter: parent.verticalCenter
                text: "♥"
                color: "#F44336"
                font.pixelSize: 11
            }
            Label {
                objectName: "songTileCached"
                visible: tile.cachedMark
                anchors.verticalCenter: parent.verticalCenter
                text: "⇩"
                color: "#4CAF50"
                font.pixelSize: 11
                Accessible.name: qsTr("Cached")
            }
            Rectangle {
                id: labelBox
                objectName: "songTileLabels"
                visible: tile.labels !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(labelText.implicitWidth + 8, line.width / 2)
                height: 15
                radius: 3
                color: "transparent"
                border.width: 1
                border.color: tile.border
                Label {
                    id: labelText
                    anchors.centerIn: parent
                    width: parent.width - 6
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.labels
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: tile.highlight
                    font.pixelSize: 10
                }
            }
            Label {
                objectName: "songTileSubtitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, line.width - x)
                text: tile.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: tile.detailInk
                font.pixelSize: Math.round(12 * Shell.theme.textScale)
            }
        }
    }

    ToolButton {
        id: more
        objectName: "songTileMore"
        visible: tile.showMore
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: "⋮"
        palette.buttonText: Shell.theme.onSurfaceVariant
        Accessible.name: qsTr("More")
        onClicked: tile.moreClicked()
    }
}
