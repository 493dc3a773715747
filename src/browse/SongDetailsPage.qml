import QtQuick
import QtQuick.Controls
import Tolvane

// Everything the library knows of one song, in the sections "Basic",
// "Extended" and, for the servers that report it, "Replay Gain". A tap on
// the title copies it; the album, the album artist and the lyrics rows open
// their pages. The title bar refreshes the song from the server and, when the
// user configured one, opens the song on an outside detail site.
SettingsPageFrame {
    id: page

    property string routeTitle: ""
    property songRoute routeArguments

    title: qsTr("Song Details")
    // The remote has no title-bar buttons here.
    desktopActions: Shell.tvMode ? [] : details.detailSiteOffered
        ? [{ label: qsTr("Refresh"), icon: "↻", action: () => details.refresh() },
           { label: qsTr("Info"), icon: "ℹ", action: () => details.openDetailSite() }]
        : [{ label: qsTr("Refresh"), icon: "↻", action: () => details.refresh() }]

    // The remote's form: a drawn record beside the sections (at most 280 high).
    tvSideView: Item {
        objectName: "songDetailsDecoration"
        x: parent ? (parent.width - width) / 2 : 0
        width: 280
        height: 280
        Rectangle {
            anchors.centerIn: parent
            width: 260
            height: 260
            radius: 130
            color: "#FF202020"
            border.color: "#40FFFFFF"
            border.width: 2
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    anchors.centerIn: parent
                    width: 220 - index * 36
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.color: "#26FFFFFF"
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 76
                height: 76
                radius: 38
                color: Shell.theme.primary
                Label {
                    anchors.centerIn: parent
                    text: "\u266B"
                    font.pixelSize: 36
                    color: "white"
                }
            }
        }
    }

    SongDetailsModel {
        id: details
        lists: SongLists
        songId: page.routeArguments.hasSong ? page.routeArguments.songId : undefined
    }

    Repeater {
        model: details.sections
        delegate: ServerSettingsSection {
            id: section
            required property string title
            required property ListModelBase sectionRows
            objectName: "songDetailsSection"
            header: title

            Repeater {
                model: section.sectionRows
                delegate: ItemDelegate {
                    id: row
                    // `model` for the role icon, which a button has as its own property.
                    required property var model
                    required property string key
                    required property string label
                    required property string value
                    required property bool tappable
                    objectName: "songDetail_" + key
                    width: parent ? parent.width : 0
                    implicitHeight: Math.max(46, valueLabel.implicitHeight + 16)
                    enabled: tappable
                    Accessible.name: label + ": " + value
                    Accessible.role: Accessible.Button
                    onClicked: details.tapRow(key)

                    background: Rectangle {
                        color: row.down || row.hovered ? Shell.theme.surfaceVariant : Shell.theme.raisedSurface
                    }
                    contentItem: Item {
                        Label {
                            id: iconLabel
                            anchors.left: parent.left
                            anchors.leftMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.model.icon !== "" ? 22 : 0
                            text: row.model.icon
                            color: Shell.theme.primary
                        }
                        Label {
                            id: labelText
                            anchors.left: iconLabel.right
                            anchors.leftMargin: row.model.icon !== "" ? 8 : 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width * 0.4)
                            text: row.label
                            color: Shell.theme.onSurface
                            elide: Text.ElideRight
                        }
                        Label {
                            id: valueLabel
                            objectName: "songDetailValue"
                            anchors.left: labelText.right
                            anchors.leftMargin: 16
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: row.value
                            // Titles, names and paths come from the server.
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            color: row.tappable ? Shell.theme.primary : Shell.theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
}
