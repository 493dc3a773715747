import QtQuick
import QtQuick.Controls
import Tolvane

// One row of the settings-list kit, drawn by its kind: navigation, simple,
// toggle, menu, slider, field, header or button. Every row takes the keyboard
// focus; while Enter or Select is held on it the row is drawn pressed, and the
// release runs its tap (a switch row toggles, a menu row opens its menu).
// Rows that are not enabled do nothing. In TV mode the focused row is drawn
// highlighted.
ItemDelegate {
    id: row
    objectName: "settingsRow_" + (entry.key || "")

    property SettingsPageModel page: null
    property var entry: ({})
    property bool lastInSection: false
    property bool keyPressed: false
    readonly property string kind: entry.kind || "simple"
    readonly property bool focusHighlight: Shell.tvMode && activeFocus
    readonly property color textColor: focusHighlight ? "black" : Shell.theme.onSurface
    readonly property color mutedColor: focusHighlight ? Qt.rgba(0, 0, 0, 0.7) : Shell.theme.onSurfaceVariant

    width: parent ? parent.width : 0
    enabled: entry.enabled !== false
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    down: pressed || keyPressed
    implicitHeight: kind === "button" ? buttonItem.implicitHeight
        : kind === "header" ? headerItem.implicitHeight
        : Math.max(48, body.implicitHeight + 16)
    topPadding: kind === "button" || kind === "header" ? 0 : 8
    bottomPadding: topPadding
    leftPadding: kind === "button" ? 16 : 16
    rightPadding: kind === "button" ? 16 : 12
    hoverEnabled: kind !== "header" && kind !== "button"
    Accessible.name: entry.title || ""
    Accessible.role: kind === "toggle" ? Accessible.CheckBox : Accessible.Button
    Accessible.checkable: kind === "toggle"
    Accessible.checked: kind === "toggle" && entry.on === true

    function tap() {
        if (!row.enabled || !page)
            return
        switch (kind) {
        case "toggle":
            page.act(entry.key, !entry.on)
            break
        case "menu":
            menu.popup(row, row.width - menu.width - 8, row.height)
            break
        case "field":
            fieldInput.forceActiveFocus()
            break
        case "slider":
        case "header":
            break
        default:
            page.act(entry.key)
        }
    }

    function isActivationKey(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select
    }

    Keys.onPressed: event => {
        if (isActivationKey(event.key)) {
            event.accepted = true
            if (!event.isAutoRepeat && row.enabled)
                row.keyPressed = true
        } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            const next = row.nextItemInFocusChain(event.key === Qt.Key_Down)
            if (next) {
                next.forceActiveFocus(Qt.TabFocusReason)
                event.accepted = true
            }
        }
    }
    Keys.onReleased: event => {
        if (!isActivationKey(event.key) || event.isAutoRepeat)
            return
        event.accepted = true
        if (!row.keyPressed)
            return
        row.keyPressed = false
        row.tap()
    }
    onActiveFocusChanged: if (!activeFocus) keyPressed = false
    onClicked: tap()

    background: Rectangle {
        visible: row.kind !== "button" && row.kind !== "header"
        color: row.focusHighlight ? "white"
            : row.down ? Shell.theme.surfaceVariant
            : row.hovered ? Qt.rgba(Shell.theme.onSurface.r, Shell.theme.onSurface.g, Shell.theme.onSurface.b, 0.05)
            : "transparent"
        Rectangle {
            visible: !row.lastInSection && !row.focusHighlight
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: parent.right
            height: 1
            color: Shell.theme.outlineVariant
            opacity: 0.5
        }
    }

    contentItem: Item {
        implicitHeight: row.kind === "button" ? buttonItem.implicitHeight
            : row.kind === "header" ? headerItem.implicitHeight
            : body.implicitHeight

        Column {
            id: body
            visible: row.kind !== "button" && row.kind !== "header"
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Item {
                width: parent.width
                implicitHeight: row.kind === "slider" ? sliderLine.implicitHeight
                    : row.kind === "field" ? fieldLine.implicitHeight
                    : Math.max(titleLabel.implicitHeight, trailing.implicitHeight, 28)
                height: implicitHeight

                // Title line of the plain kinds.
                Label {
                    id: leadingIcon
                    visible: (row.entry.icon || "") !== "" && row.kind !== "slider" && row.kind !== "field"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: visible ? 28 : 0
                    text: row.entry.icon === "favorite" ? "♥" : row.entry.icon === "frequent" ? "↻" : "♫"
                    color: row.entry.icon === "favorite" ? "#E53935" : Shell.theme.primary
                    font.pixelSize: Math.round(18 * Shell.theme.textScale)
                }
                Label {
                    id: titleLabel
                    objectName: "rowTitle"
                    visible: row.kind !== "slider" && row.kind !== "field"
                    anchors.left: leadingIcon.right
                    anchors.right: trailing.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.entry.title || ""
                    textFormat: Text.PlainText
                    color: row.textColor
                    opacity: row.enabled || row.kind === "simple" ? 1 : 0.5
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: Math.round(15 * Shell.theme.textScale)
                }
                Row {
                    id: trailing
                    visible: row.kind !== "slider" && row.kind !== "field"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Rectangle {
                        objectName: "rowSwatch"
                        visible: row.entry.hasSwatch === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        radius: 10
                        color: row.entry.swatch || "transparent"
                        // White stays visible on a light row.
                        border.width: 1
                        border.color: Qt.rgba(row.textColor.r, row.textColor.g, row.textColor.b, 0.25)
                    }
                    Label {
                        id: valueLabel
                        objectName: "rowValue"
                        visible: (row.entry.value || "") !== "" && row.kind !== "toggle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, row.availableWidth * 0.45)
                        text: row.entry.value || ""
                        textFormat: Text.PlainText
                        color: row.kind === "simple" && !row.entry.arrow ? row.textColor : row.mutedColor
                        opacity: row.kind === "simple" && !row.entry.arrow ? 0.7 : 1
                        elide: Text.ElideRight
                        font.pixelSize: Math.round((row.kind === "simple" ? 16 : 15) * Shell.theme.textScale)
                    }
                    Label {
                        objectName: "rowCheck"
                        visible: row.entry.checkMark === true
                        anchors.verticalCenter: parent.verticalCenter
                        text: "✓"
                        color: row.focusHighlight ? "black" : Shell.theme.primary
                        font.pixelSize: Math.round(18 * Shell.theme.textScale)
                        font.bold: true
                    }
                    Label {
                        objectName: "rowArrow"
                        visible: row.entry.arrow === true
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.kind === "menu" ? "▾" : "›"
                        color: row.textColor
                        opacity: 0.6
                        font.pixelSize: Math.round(20 * Shell.theme.textScale)
                    }
                    AppSwitch {
                        id: toggle
                        objectName: "rowSwitch"
                        visible: row.kind === "toggle"
                        anchors.verticalCenter: parent.verticalCenter
                        checked: row.entry.on === true
                        enabled: row.enabled
                        focusPolicy: Qt.NoFocus
                        height: 32
                        Accessible.name: row.entry.title || ""
                        onToggled: {
                            // The page decides; the switch shows what it stored.
                            const wanted = checked
                            checked = Qt.binding(() => row.entry.on === true)
                            row.page.act(row.entry.key, wanted)
                        }
                    }
                }

                // The preamplifier: a caption and the value over a slider.
                Column {
                    id: sliderLine
                    visible: row.kind === "slider"
                    width: parent.width
                    spacing: 2

                    Item {
                        width: parent.width
                        height: Math.max(captionLabel.implicitHeight, sliderValue.implicitHeight)
                        Label {
                            id: captionLabel
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.entry.title || ""
                            textFormat: Text.PlainText
                            color: row.textColor
                            font.pixelSize: Math.round(15 * Shell.theme.textScale)
                        }
                        Label {
                            id: sliderValue
                            objectName: "sliderValue"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: slider.pressed && row.page ? row.page.decibelText(slider.value) : (row.entry.value || "")
                            color: row.textColor
                            font.pixelSize: Math.round(16 * Shell.theme.textScale)
                        }
                    }
                    Slider {
                        id: slider
                        objectName: "rowSlider"
                        width: parent.width
                        visible: row.kind === "slider"
                        from: row.entry.from || 0
                        to: row.entry.to || 1
                        stepSize: row.entry.step || 0
                        snapMode: Slider.SnapAlways
                        value: row.entry.number || 0
                        Accessible.name: row.entry.title || ""
                        onMoved: row.page.preview(row.entry.key, value)
                        onPressedChanged: if (!pressed) row.page.act(row.entry.key + "End")
                    }
                }

                // The long-audio duration: a leading text, the field, a trailing text.
                Row {
                    id: fieldLine
                    visible: row.kind === "field"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.entry.title || ""
                        textFormat: Text.PlainText
                        color: row.textColor
                        font.pixelSize: Math.round(15 * Shell.theme.textScale)
                    }
                    TextField {
                        id: fieldInput
                        objectName: "rowField"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 110
                        enabled: row.kind === "field"
                        horizontalAlignment: TextInput.AlignRight
                        inputMethodHints: Qt.ImhDigitsOnly
                        // The long-audio minutes go up to 9999.
                        maximumLength: 4
                        placeholderText: row.entry.hint || ""
                        color: row.focusHighlight ? "black" : Shell.theme.onSurface
                        placeholderTextColor: row.focusHighlight ? Qt.rgba(0, 0, 0, 0.54) : Shell.theme.onSurfaceVariant
                        background: Item {}
                        rightPadding: 20
                        leftPadding: 20
                        Accessible.name: row.entry.hint || ""
                        // The stored value, until the user types: typing must not be overwritten.
                        readonly property string stored: row.entry.value || ""
                        onStoredChanged: if (!activeFocus) {
                            text = stored
                            lastText = stored
                        }
                        Component.onCompleted: {
                            text = stored
                            lastText = stored
                        }
                        onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus
                        // A page closed while the field is focused gives the shortcuts back.
                        Component.onDestruction: if (activeFocus) Shell.shortcuts.textInputFocused = false
                        // A typed character that is dropped leaves the text as it was: no change to act on.
                        property string lastText: ""
                        onTextEdited: {
                            const digits = row.page.digitsOnly(text)
                            if (digits !== text)
                                text = digits
                            if (digits === lastText)
                                return
                            lastText = digits
                            row.page.act(row.entry.key, digits)
                        }
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.entry.suffix || ""
                        textFormat: Text.PlainText
                        color: row.textColor
                        font.pixelSize: Math.round(15 * Shell.theme.textScale)
                    }
                }
            }
            Label {
                objectName: "rowDescription"
                visible: (row.entry.description || "") !== ""
                width: parent.width
                text: row.entry.description || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.mutedColor
                font.pixelSize: Math.round(12 * Shell.theme.textScale)
            }
        }

        // The About page's product header.
        Column {
            id: headerItem
            visible: row.kind === "header"
            width: parent.width
            topPadding: 20
            bottomPadding: 10
            spacing: 10

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120
                height: 120
                radius: 30
                color: Qt.rgba(Shell.theme.primary.r, Shell.theme.primary.g, Shell.theme.primary.b, 0.1)
                Label {
                    anchors.centerIn: parent
                    text: "♫"
                    color: Shell.theme.primary
                    font.pixelSize: 64
                }
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: row.entry.title || ""
                color: Shell.theme.onSurface
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: row.entry.description || ""
                textFormat: Text.PlainText
                color: Shell.theme.onSurface
                font.pixelSize: 14
            }
        }

        AppButton {
            id: buttonItem
            objectName: "rowButton_" + (row.entry.key || "")
            visible: row.kind === "button"
            width: parent.width
            text: row.entry.title || ""
            // Filled, so it reads as a button on the page; the focused one is outlined.
            highlighted: true
            font.capitalization: Font.MixedCase
            focusPolicy: Qt.NoFocus
            Rectangle {
                visible: row.activeFocus
                anchors.fill: parent
                anchors.margins: 2
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: Shell.theme.onSurface
            }
            Accessible.name: text
            onClicked: row.tap()
        }
    }

    AppMenu {
        id: menu
        objectName: "rowMenu"
        // The keys go on where they were: to the row, and from it to the shortcuts.
        onClosed: row.forceActiveFocus()

        Instantiator {
            model: row.kind === "menu" ? (row.entry.menu || null) : null
            delegate: MenuItem {
                id: menuItem
                objectName: "rowMenuItem"
                // `model` for the roles enabled and checked, which a menu item has as its own properties.
                required property var model
                required property string label
                required property bool hasDot
                required property color dot
                text: label
                enabled: model.enabled
                checkable: model.checked
                checked: model.checked
                Accessible.name: label
                contentItem: Row {
                    spacing: 8
                    // Clear of the check mark the style draws at the start.
                    leftPadding: menuItem.checkable && menuItem.indicator ? menuItem.indicator.width + menuItem.spacing : 0
                    Rectangle {
                        visible: menuItem.hasDot
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        radius: 7
                        color: menuItem.dot
                    }
                    Label {
                        objectName: "rowMenuItemText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: menuItem.text
                        textFormat: Text.PlainText
                        color: Shell.theme.onSurface
                        opacity: menuItem.enabled ? 1 : 0.5
                    }
                }
                // Closed first: the choice may rebuild the items, and a removed
                // item no longer tells the menu to close.
                onTriggered: {
                    const key = row.entry.key
                    const value = menuItem.model.value
                    menu.close()
                    row.page.act(key, value)
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
