import QtQuick
import QtQuick.Controls
import Tolvane

// The bar of the TV home's five tabs. The selected tab sits on a pill, white
// while the bar has the focus, dimmed and a little smaller otherwise, so the
// user sees at once where the focus is.
Item {
    id: bar
    objectName: "tvTabBar"

    property TvHomeModel home: null
    readonly property bool focused: activeFocus

    implicitHeight: 88
    activeFocusOnTab: false
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("Tabs")
    Accessible.focusable: true
    Accessible.focused: bar.activeFocus

    onFocusedChanged: if (home) home.tabBarFocused = focused

    Keys.onPressed: event => {
        event.accepted = bar.home !== null && bar.home.tabBarKey(event.key, event.isAutoRepeat)
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.35) }
        }
    }

    Row {
        id: tabs
        anchors.centerIn: parent
        spacing: 8

        Repeater {
            model: bar.home ? bar.home.titles : null
            delegate: Item {
                id: tab
                required property int index
                required property string title
                readonly property bool selected: bar.home && bar.home.currentIndex === index
                objectName: "tvTab" + index
                width: label.implicitWidth + 48
                height: 48
                Accessible.role: Accessible.PageTab
                Accessible.name: tab.title
                Accessible.selected: tab.selected

                Rectangle {
                    objectName: "tvTabPill"
                    visible: tab.selected
                    anchors.fill: parent
                    anchors.margins: bar.focused ? 0 : 4
                    radius: height / 2
                    color: bar.focused ? "white" : Qt.rgba(1, 1, 1, 0.54)
                    Behavior on anchors.margins { NumberAnimation { duration: 150 } }
                }
                Label {
                    id: label
                    anchors.centerIn: parent
                    text: tab.title
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.bold: tab.selected
                    color: tab.selected ? "black" : Qt.rgba(1, 1, 1, 0.8)
                    Accessible.ignored: true
                }
                TapHandler {
                    onTapped: {
                        bar.home.currentIndex = tab.index
                        bar.forceActiveFocus()
                    }
                }
            }
        }
    }
}
