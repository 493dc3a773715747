import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvane

// The progress line of the TV tab bar: what runs in the background, at the
// right end of the bar; nothing while nothing runs.
Item {
    id: indicator
    objectName: "tvLoadingIndicator"

    TvLoadingModel {
        id: loading
        services: Tv
        home: Home.model
    }

    Row {
        objectName: "tvLoadingRow"
        visible: loading.shown
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            running: loading.shown
            Material.accent: "white"
        }
        Label {
            objectName: "tvLoadingText"
            anchors.verticalCenter: parent.verticalCenter
            text: loading.text
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 14
        }
    }
}
