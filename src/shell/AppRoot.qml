import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: root
    title: "Tolvane"
    width: 1000
    height: 600
    visible: true
}
