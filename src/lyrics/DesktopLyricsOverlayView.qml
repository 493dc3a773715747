import QtQuick
import QtQuick.Controls

ApplicationWindow {
    title: ""
    width: 800
    height: 120
    visible: true
    color: "transparent"
}
