import QtQuick
import QtQuick.Controls
import Tolvane

// The last row of a paged list: the error form, the loading form or the end
// text between two short lines. Bound to a list model it follows the model's
// state, and a tap on the error form loads the failed page again.
Item {
    id: footer

    property ListModelBase list: null
    property bool padForControlBar: false
    property bool failed: list !== null && list.failed
    property bool loading: list !== null && list.loading
    property int musicControllerOffset: 0
    readonly property color ink: Shell.theme.secondary
    // Read again whenever the quote changes.
    readonly property string endText: Shell.frame.quote.hasQuote, Shell.frame.listEndText()
    readonly property string message: ViewTexts.footerText(failed, loading, endText)

    implicitWidth: row.implicitWidth
    implicitHeight: 48 + (padForControlBar ? Format.controlBarPadding(0, musicControllerOffset) : 0)

    TapHandler {
        enabled: footer.failed && footer.list !== null
        onTapped: footer.list.retry()
    }

    Row {
        id: row
        objectName: "footerRow"
        anchors.horizontalCenter: parent.horizontalCenter
        y: (48 - height) / 2
        spacing: 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 1
            color: footer.ink
        }
        Label {
            objectName: "footerErrorIcon"
            visible: footer.failed
            anchors.verticalCenter: parent.verticalCenter
            text: "\u26A0"
            color: footer.ink
        }
        BusyIndicator {
            objectName: "footerSpinner"
            visible: !footer.failed && footer.loading
            running: visible
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
        }
        Label {
            objectName: "footerText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, footer.width - 96))
            elide: Text.ElideRight
            text: footer.message
            color: footer.ink
            font.pixelSize: 13
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 1
            color: footer.ink
        }
    }
}
