import QtQuick
import QtQuick.Controls
import Tolvane

// One song of an analysis page: title and album, when it was added, the
// reasons that speak for it, its path or delete line (the part that differs
// from the other copies in red), and its buttons: copy, play, add to a
// playlist and delete where the page offers them, and the song's details.
Rectangle {
    id: card

    property string title: ""
    property string timeText: ""
    // The reasons that speak for the song (role reason), none for a song without.
    property ListModelBase reasons: null
    property string before: ""
    property string highlighted: ""
    property string after: ""
    property bool copied: false
    property int titleLines: 2
    property bool showAdd: false
    property bool showDelete: false
    signal copyClicked()
    signal playClicked()
    signal addClicked()
    signal deleteClicked()
    signal detailsClicked()

    readonly property bool hasText: before + highlighted + after !== ""
    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    implicitHeight: content.height + 24
    radius: 10
    color: Shell.theme.surfaceVariant

    Column {
        id: content
        x: 12
        y: 12
        width: card.width - 24
        spacing: 6

        Label {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: card.titleLines
            elide: Text.ElideRight
            color: Shell.theme.onSurface
        }
        Label {
            visible: card.timeText !== ""
            text: "\u23F2 " + card.timeText
            textFormat: Text.PlainText
            color: Shell.theme.onSurfaceVariant
        }
        Repeater {
            model: card.reasons
            delegate: Label {
                required property string reason
                text: "\u2714 " + reason
                textFormat: Text.PlainText
                color: "#43A047"
            }
        }
        Rectangle {
            visible: card.hasText
            width: parent.width
            height: line.height + 16
            radius: 6
            color: Shell.theme.surface
            TextEdit {
                id: line
                objectName: "analysisText"
                x: 8
                y: 8
                width: parent.width - 16
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                color: Shell.theme.onSurface
                // The texts come from the server: escaped, only the highlight is markup.
                textFormat: TextEdit.RichText
                // pre-wrap: blanks in a path stay as they are.
                text: "<span style=\"white-space:pre-wrap\">" + card.escaped(card.before)
                    + "<span style=\"color:#F44336\">" + card.escaped(card.highlighted) + "</span>"
                    + card.escaped(card.after) + "</span>"
            }
        }
        Item {
            width: parent.width
            height: buttons.height
            Row {
                id: buttons
                spacing: 4
                Button {
                    objectName: "analysisCopy"
                    visible: card.hasText
                    flat: true
                    text: qsTr("Copy")
                    font.capitalization: Font.MixedCase
                    palette.buttonText: card.copied ? Shell.theme.primary : Shell.theme.onSurfaceVariant
                    Accessible.name: text
                    onClicked: card.copyClicked()
                }
                Button {
                    objectName: "analysisPlay"
                    flat: true
                    text: qsTr("Play")
                    font.capitalization: Font.MixedCase
                    palette.buttonText: Shell.theme.onSurfaceVariant
                    Accessible.name: text
                    onClicked: card.playClicked()
                }
                Button {
                    objectName: "analysisAdd"
                    visible: card.showAdd
                    flat: true
                    text: qsTr("Add to Playlist")
                    font.capitalization: Font.MixedCase
                    palette.buttonText: Shell.theme.onSurfaceVariant
                    Accessible.name: text
                    onClicked: card.addClicked()
                }
                Button {
                    objectName: "analysisDelete"
                    visible: card.showDelete
                    flat: true
                    text: qsTr("Delete")
                    font.capitalization: Font.MixedCase
                    palette.buttonText: "#F44336"
                    Accessible.name: text
                    onClicked: card.deleteClicked()
                }
            }
            Button {
                objectName: "analysisDetails"
                anchors.right: parent.right
                flat: true
                text: qsTr("Info")
                font.capitalization: Font.MixedCase
                palette.buttonText: Shell.theme.onSurfaceVariant
                Accessible.name: text
                onClicked: card.detailsClicked()
            }
        }
    }
}
