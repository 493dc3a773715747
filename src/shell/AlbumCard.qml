import QtQuick
import QtQuick.Controls
import Tolvane

// A cover with a title and an optional subtitle for the remote-control
// screens; it grows by 8 to the left, top and right while it has focus.
FocusScope {
    id: card

    property string title: ""
    property string subtitle: ""
    property int coverType: 0
    property string itemId: ""
    property string coverArtId: ""
    property string songTitle: ""
    property string album: ""
    property string artist: ""
    property real cornerRadius: 6
    // Fits the whole picture (albums, songs); otherwise it covers the square (artists).
    property bool contain: true
    property Component placeholder: null
    // Set: the focused card shows a play (true) or pause (false) badge.
    property var playMark: undefined
    property bool scrollIntoView: false
    // The picture file the cover loaded (an artist's colours are read from it).
    property url loadedFile: ""
    readonly property bool focused: activeFocus
    property real grow: focused ? 8 : 0
    signal tapped()
    signal focusChangedTo(bool focused)

    width: 120
    implicitHeight: cover.height + titleLabel.height + (subtitleLabel.visible ? subtitleLabel.height : 0) + 6
    activeFocusOnTab: true
    onActiveFocusChanged: {
        focusChangedTo(activeFocus)
        if (activeFocus && scrollIntoView) {
            let flick = card.parent
            while (flick && !(flick instanceof Flickable))
                flick = flick.parent
            if (flick) {
                const place = card.mapToItem(flick.contentItem, 0, 0)
                const end = place.y + card.height - flick.height
                if (place.y < flick.contentY || end > flick.contentY)
                    flick.contentY = Math.max(0, end)
            }
        }
    }
    Keys.onReturnPressed: tapped()
    Keys.onEnterPressed: tapped()
    Keys.onSelectPressed: tapped()

    Behavior on grow {
        NumberAnimation { duration: 200 }
    }

    Item {
        id: cover
        objectName: "albumCardCover"
        x: -card.grow
        y: -card.grow
        width: card.width + 2 * card.grow
        height: width

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 2
            radius: card.cornerRadius
            color: "#40000000"
        }
        Rectangle {
            anchors.fill: parent
            radius: card.cornerRadius
            color: "#FF303030"
        }
        // The program's mark while there is no picture.
        Label {
            visible: !image.hasImage && card.placeholder === null
            anchors.centerIn: parent
            text: "\u266B"
            font.pixelSize: parent.width * 0.4
            color: "#80FFFFFF"
        }
        Loader {
            anchors.fill: parent
            active: card.placeholder !== null && !image.hasImage
            sourceComponent: card.placeholder
        }
        CoverImage {
            id: image
            anchors.fill: parent
            size: parent.width
            coverType: card.coverType
            itemId: card.itemId
            coverArtId: card.coverArtId
            songTitle: card.songTitle
            album: card.album
            artist: card.artist
            cornerRadius: card.cornerRadius
            contain: card.contain
            backgroundColor: "transparent"
            visible: hasImage
            onLoaded: file => card.loadedFile = file
        }
        Rectangle {
            objectName: "playBadge"
            visible: card.playMark !== undefined && card.focused
            anchors.fill: parent
            radius: card.cornerRadius
            color: "#80000000"
            Rectangle {
                anchors.centerIn: parent
                width: 44
                height: 44
                radius: 22
                color: "#E6FFFFFF"
                Label {
                    anchors.centerIn: parent
                    text: card.playMark === false ? "\u275A\u275A" : "\u25B6"
                    font.pixelSize: 18
                    color: Shell.theme.primary
                }
            }
        }
    }

    Label {
        id: titleLabel
        objectName: "albumCardTitle"
        anchors.top: cover.bottom
        anchors.topMargin: 6
        x: cover.x
        width: cover.width
        text: card.title !== "" ? card.title : qsTr("Unknown")
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: card.focused ? "white" : "#B3FFFFFF"
    }
    Label {
        id: subtitleLabel
        objectName: "albumCardSubtitle"
        visible: card.subtitle !== ""
        anchors.top: titleLabel.bottom
        x: cover.x
        width: cover.width
        text: card.subtitle
        textFormat: Text.PlainText
        font.pixelSize: 12
        elide: Text.ElideRight
        maximumLineCount: 1
        color: card.focused ? "white" : "#80FFFFFF"
    }

    TapHandler {
        onTapped: {
            card.forceActiveFocus()
            card.tapped()
        }
    }
}
