import QtQuick
import QtQuick.Controls
import Tolvane

// Where lyrics show outside the now-playing views: the status item and its
// width, the media controls, short lyrics, and the desktop lyrics with their
// look, previewed in the overlay while the page is open.
SettingsPageFrame {
    id: page
    objectName: "lyricSettingsPage"

    property string routeTitle: ""
    property var routeArguments: ({})
    readonly property LyricSettingsModel model: LyricSettingsModel { screens: SettingsScreens }

    title: qsTr("Lyric Settings")

    Component.onCompleted: model.pageOpened()
    Component.onDestruction: model.pageClosed()

    component SwitchRow: ItemDelegate {
        id: switchRow
        property string title: ""
        property string description: ""
        property bool on: false
        signal toggled(bool on)
        width: parent ? parent.width : 0
        implicitHeight: Math.max(48, switchColumn.implicitHeight + 16)
        leftPadding: 16
        rightPadding: 12
        Accessible.name: title
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: on
        onClicked: toggled(!on)
        contentItem: Item {
            Column {
                id: switchColumn
                anchors.left: parent.left
                anchors.right: rowSwitch.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Label {
                    width: parent.width
                    text: switchRow.title
                    color: Shell.theme.onSurface
                    font.pixelSize: Math.round(15 * Shell.theme.textScale)
                    wrapMode: Text.Wrap
                }
                Label {
                    visible: switchRow.description !== ""
                    width: parent.width
                    text: switchRow.description
                    color: Shell.theme.onSurfaceVariant
                    font.pixelSize: Math.round(12 * Shell.theme.textScale)
                    wrapMode: Text.Wrap
                }
            }
            AppSwitch {
                id: rowSwitch
                objectName: "rowSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: switchRow.on
                focusPolicy: Qt.NoFocus
                Accessible.name: switchRow.title
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(() => switchRow.on)
                    switchRow.toggled(wanted)
                }
            }
        }
    }

    component SliderRow: Item {
        id: sliderRow
        property string label: ""
        property real from: 0
        property real to: 1
        property real value: 0
        property int decimals: 2
        signal moved(real value)
        width: parent ? parent.width : 0
        implicitHeight: 52
        Label {
            id: sliderLabel
            x: 16
            width: 80
            anchors.verticalCenter: parent.verticalCenter
            text: sliderRow.label
            color: Shell.theme.onSurface
            font.pixelSize: Math.round(15 * Shell.theme.textScale)
            elide: Text.ElideRight
        }
        Slider {
            id: rowSlider
            objectName: "rowSlider"
            anchors.left: sliderLabel.right
            anchors.right: sliderValue.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            from: sliderRow.from
            to: sliderRow.to
            value: sliderRow.value
            Accessible.name: sliderRow.label
            onMoved: sliderRow.moved(value)
        }
        Label {
            id: sliderValue
            objectName: "sliderValue"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            horizontalAlignment: Text.AlignRight
            text: rowSlider.value.toFixed(sliderRow.decimals)
            color: Shell.theme.onSurfaceVariant
            font.pixelSize: Math.round(14 * Shell.theme.textScale)
        }
    }

    ServerSettingsSection {
        objectName: "statusBarSection"
        SwitchRow {
            objectName: "statusBarLyricRow"
            title: qsTr("Status Bar Lyric")
            on: page.model.statusBarLyric
            onToggled: on => page.model.setStatusBarLyric(on)
        }
        Item {
            objectName: "statusBarWidthRow"
            width: parent.width
            implicitHeight: widthColumn.implicitHeight + 20
            Column {
                id: widthColumn
                x: 16
                y: 10
                width: parent.width - 32
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(widthTitle.implicitHeight, widthValue.implicitHeight)
                    Label {
                        id: widthTitle
                        anchors.left: parent.left
                        anchors.right: widthValue.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Status Bar Lyric Width")
                        color: Shell.theme.onSurface
                        opacity: page.model.statusBarLyric ? 1 : 0.5
                        font.pixelSize: Math.round(15 * Shell.theme.textScale)
                        elide: Text.ElideRight
                    }
                    Label {
                        id: widthValue
                        objectName: "statusBarWidthValue"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.model.statusBarWidth + " pt"
                        color: Shell.theme.primary
                        font.pixelSize: 16
                    }
                }
                Slider {
                    id: widthSlider
                    objectName: "statusBarWidthSlider"
                    width: parent.width
                    from: 150
                    to: 300
                    stepSize: 1
                    snapMode: Slider.SnapAlways
                    enabled: page.model.statusBarLyric
                    value: page.model.statusBarWidth
                    Accessible.name: qsTr("Status Bar Lyric Width")
                    onMoved: page.model.moveStatusBarWidth(value)
                    onPressedChanged: if (!pressed) page.model.finishStatusBarWidth()
                }
                Label {
                    width: parent.width
                    text: qsTr("Song control buttons will automatically appear when the mouse moves over the lyrics.")
                    color: Shell.theme.onSurfaceVariant
                    font.pixelSize: Math.round(12 * Shell.theme.textScale)
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    ServerSettingsSection {
        objectName: "notifySection"
        SwitchRow {
            objectName: "lockLyricRow"
            title: qsTr("Lyrics Notify")
            on: page.model.lockLyric
            onToggled: on => page.model.setLockLyric(on)
        }
        SwitchRow {
            objectName: "ignoreShortLyricsRow"
            title: qsTr("Ignore Short Lyrics")
            on: page.model.ignoreShortLyrics
            onToggled: on => page.model.setIgnoreShortLyrics(on)
        }
    }

    Column {
        objectName: "desktopLyricSection"
        width: parent ? Math.min(parent.width - 32, 720) : 0
        x: parent ? (parent.width - width) / 2 : 0
        spacing: 6

        Item {
            width: parent.width
            height: Math.max(desktopHeader.implicitHeight, resetButton.implicitHeight)
            Label {
                id: desktopHeader
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.right: resetButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Desktop Lyric")
                color: Shell.theme.onSurfaceVariant
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            ToolButton {
                id: resetButton
                objectName: "resetDesktopLyricStyle"
                visible: page.model.desktopLyric
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Reset Configuration")
                palette.buttonText: "#1E88E5"
                Accessible.name: text
                onClicked: page.model.resetDesktopLyricStyle()
            }
        }
        Rectangle {
            width: parent.width
            height: desktopRows.height
            radius: Shell.theme.listRowRadius
            color: Shell.theme.raisedSurface
            clip: true

            Column {
                id: desktopRows
                width: parent.width

                SwitchRow {
                    objectName: "desktopLyricRow"
                    title: qsTr("Show Desktop Lyric")
                    on: page.model.desktopLyric
                    onToggled: on => page.model.setDesktopLyric(on)
                }
                ItemDelegate {
                    id: typeRow
                    objectName: "displayTypeRow"
                    visible: page.model.desktopLyric
                    width: parent.width
                    height: visible ? 48 : 0
                    leftPadding: 16
                    rightPadding: 12
                    Accessible.name: qsTr("Display Type")
                    onClicked: typeMenu.popup(typeRow, typeRow.width - typeMenu.width - 8, typeRow.height)
                    contentItem: Item {
                        Label {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Display Type")
                            color: Shell.theme.onSurface
                            font.pixelSize: Math.round(15 * Shell.theme.textScale)
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Label {
                                objectName: "displayTypeValue"
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.model.displayTypeName
                                color: Shell.theme.onSurfaceVariant
                                font.pixelSize: Math.round(15 * Shell.theme.textScale)
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "▾"
                                color: Shell.theme.primary
                                opacity: 0.6
                                font.pixelSize: 18
                            }
                        }
                    }
                    AppMenu {
                        id: typeMenu
                        objectName: "displayTypeMenu"
                        Repeater {
                            model: page.model.displayTypeNames
                            delegate: MenuItem {
                                required property int index
                                required property string label
                                text: label
                                checkable: true
                                checked: index === page.model.displayType
                                enabled: index !== page.model.displayType
                                onTriggered: page.model.setDisplayType(index)
                            }
                        }
                    }
                }
                SliderRow {
                    objectName: "offsetRow"
                    visible: page.model.desktopLyric
                    height: visible ? implicitHeight : 0
                    label: qsTr("Height")
                    from: 0
                    // Read so the end follows the stored offset.
                    to: page.model.offset >= 0 ? page.model.offsetMaximum(page.Window.window ? page.Window.window.height : page.height) : 0
                    value: page.model.offset
                    onMoved: value => page.model.setOffset(value)
                }
                SliderRow {
                    objectName: "opacityRow"
                    visible: page.model.desktopLyric
                    height: visible ? implicitHeight : 0
                    label: qsTr("Opacity")
                    from: 0
                    to: 1
                    value: page.model.opacity
                    onMoved: value => page.model.setOpacity(value)
                }
                SliderRow {
                    objectName: "textSizeRow"
                    visible: page.model.desktopLyric
                    height: visible ? implicitHeight : 0
                    label: qsTr("Font Size")
                    from: 10
                    to: 50
                    decimals: 0
                    value: page.model.textSize
                    onMoved: value => page.model.setTextSize(value)
                }
                Item {
                    objectName: "colorRow"
                    visible: page.model.desktopLyric
                    width: parent.width
                    height: visible ? colourGrid.height + 20 : 0
                    Label {
                        id: colourLabel
                        x: 16
                        y: 12
                        width: 80
                        text: qsTr("Color")
                        color: Shell.theme.onSurface
                        font.pixelSize: Math.round(15 * Shell.theme.textScale)
                    }
                    Grid {
                        id: colourGrid
                        anchors.left: colourLabel.right
                        y: 10
                        columns: 9
                        spacing: 8
                        Repeater {
                            model: page.model.palette
                            delegate: AbstractButton {
                                id: swatch
                                required property int index
                                required property color colour
                                readonly property bool current: Qt.colorEqual(colour, page.model.textColor)
                                objectName: "lyricColour_" + index
                                width: 26
                                height: 26
                                Accessible.name: qsTr("Color") + " " + (index + 1)
                                onClicked: page.model.setTextColor(index)
                                background: Rectangle {
                                    radius: 13
                                    color: swatch.colour
                                    border.width: swatch.current ? 3 : 1
                                    border.color: swatch.current ? Shell.theme.primary : Shell.theme.outlineVariant
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
