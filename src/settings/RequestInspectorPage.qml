import QtQuick
import QtQuick.Controls
import Tolvane

// The latest exchange with the user's lyric interface, as it was when the page
// opened or was last refreshed. Credentials in it are masked.
SettingsPageFrame {
    id: page
    objectName: "requestInspectorPage"

    property string routeTitle: ""
    readonly property RequestInspectorModel model: RequestInspectorModel { screens: SettingsScreens }

    title: qsTr("Latest Request")
    desktopActions: [{ label: qsTr("Refresh"), icon: "↻", action: () => page.model.refresh() }]

    component Block: Column {
        id: block
        property string heading: ""
        property string body: ""
        width: parent ? Math.min(parent.width - 32, 720) : 0
        x: parent ? (parent.width - width) / 2 : 0
        spacing: 6
        Label {
            x: 8
            text: block.heading
            color: Shell.theme.onSurfaceVariant
            font.pixelSize: 13
        }
        Rectangle {
            width: parent.width
            height: bodyText.implicitHeight + 24
            radius: Shell.theme.listRowRadius
            color: Shell.theme.raisedSurface
            TextEdit {
                id: bodyText
                objectName: "blockText"
                x: 12
                y: 12
                width: parent.width - 24
                text: block.body
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: Shell.theme.onSurface
                selectionColor: Shell.theme.primary
                font.pixelSize: 14
                font.family: "monospace"
                Accessible.name: block.heading
            }
        }
    }

    Label {
        objectName: "noRequest"
        visible: !page.model.hasRecord
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("No request yet")
        color: Shell.theme.onSurfaceVariant
    }
    Block {
        objectName: "requestAddress"
        visible: page.model.hasRecord
        heading: qsTr("Request Address")
        body: page.model.url
    }
    Block {
        objectName: "requestMethod"
        visible: page.model.hasRecord
        heading: qsTr("Request Method")
        body: page.model.method
    }
    Block {
        objectName: "requestHeaders"
        visible: page.model.requestHeaders !== ""
        heading: qsTr("Request Header")
        body: page.model.requestHeaders
    }
    Block {
        objectName: "responseCode"
        visible: page.model.hasStatusCode
        heading: qsTr("Response Code")
        body: page.model.statusCode
    }
    Block {
        objectName: "responseHeaders"
        visible: page.model.responseHeaders !== ""
        heading: qsTr("Response Header")
        body: page.model.responseHeaders
    }
    Block {
        objectName: "responseBody"
        visible: page.model.hasBody
        heading: qsTr("Response Body")
        body: page.model.body
    }
}
