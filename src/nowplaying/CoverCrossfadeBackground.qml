import QtQuick
import Tolvane

// The two blurred cover slots, stretched over the area; each swap fades the
// new one in and the old one out in 0.5 s.
Item {
    id: background

    property var model: null

    Image {
        objectName: "coverSlotA"
        anchors.fill: parent
        source: background.model ? background.model.slotA : ""
        fillMode: Image.PreserveAspectCrop
        smooth: false
        cache: false
        opacity: background.model && background.model.frontIsA ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 500 } }
    }
    Image {
        objectName: "coverSlotB"
        anchors.fill: parent
        source: background.model ? background.model.slotB : ""
        fillMode: Image.PreserveAspectCrop
        smooth: false
        cache: false
        opacity: background.model && !background.model.frontIsA ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 500 } }
    }
}
