import QtQuick
import QtQuick.Controls
import Tolvane

// One row of the server settings pages: a title, an optional value at the end
// and, for rows that act, a press target. A switch row shows a switch instead.
ItemDelegate {
    id: row

    property string title: ""
    property string value: ""
    // A smaller second line under the title, when given.
    property string subtitle: ""
    property color titleColor: Shell.theme.onSurface
    property bool isSwitch: false
    property bool switchOn: false
    // The value wraps to at most this many lines, faded at the end.
    property int valueLines: 1
    signal switched(bool on)

    width: parent ? parent.width : 0
    implicitHeight: Math.max(46, content.implicitHeight + 12)
    topPadding: 6
    bottomPadding: 6
    leftPadding: 8
    rightPadding: 8
    Accessible.name: title
    Accessible.role: isSwitch ? Accessible.CheckBox : Accessible.Button

    background: Rectangle {
        color: row.down || row.hovered ? Shell.theme.surfaceVariant : Shell.theme.raisedSurface
        opacity: row.enabled ? 1 : 0.6
    }

    contentItem: Item {
        id: content
        implicitHeight: Math.max(titles.implicitHeight, valueLabel.implicitHeight, toggle.implicitHeight)

        Column {
            id: titles
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            // A row without a value gives its title the whole width.
            width: row.value === "" && !row.isSwitch ? parent.width - 16 : parent.width * 0.5
            spacing: 2

            Label {
                id: titleLabel
                objectName: "rowTitle"
                width: Math.min(implicitWidth, parent.width)
                text: row.title
                color: row.titleColor
                opacity: row.enabled ? 1 : 0.5
                elide: Text.ElideRight
            }
            Label {
                id: subtitleLabel
                objectName: "rowSubtitle"
                visible: row.subtitle !== ""
                width: Math.min(implicitWidth, parent.width)
                text: row.subtitle
                textFormat: Text.PlainText
                color: Shell.theme.onSurfaceVariant
                font.pixelSize: Math.round(row.font.pixelSize * 0.86)
                elide: Text.ElideRight
            }
        }
        Label {
            id: valueLabel
            objectName: "rowValue"
            visible: !row.isSwitch && row.value !== ""
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - Math.max(titleLabel.width, subtitleLabel.width) - 40)
            text: row.value
            textFormat: Text.PlainText
            color: Shell.theme.onSurfaceVariant
            horizontalAlignment: Text.AlignRight
            wrapMode: row.valueLines > 1 ? Text.WrapAnywhere : Text.NoWrap
            maximumLineCount: row.valueLines
            elide: Text.ElideRight
        }
        AppSwitch {
            id: toggle
            objectName: "rowSwitch"
            visible: row.isSwitch
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: row.switchOn
            Accessible.name: row.title
            onToggled: row.switched(checked)
        }
    }
    onClicked: if (isSwitch) switched(!switchOn)
}
