import QtQuick
import QtQuick.Controls
import Tolvane

// The letters along the edge of a long alphabetical list: a drag over them
// announces the letter under the pointer with the centre of its slot in the
// coordinates of `anchorItem`, and the end of the drag clears the selection.
// The letters are those of `model`, a page's own letter index, or else of its
// own index made of `letters`.
Item {
    id: bar

    property var letters: []
    property Item anchorItem: null
    property real slotHeight: 20
    property LetterIndexModel model: ownModel
    readonly property int selectedIndex: model.selectedIndex
    signal letter(int index, point position)
    signal release()

    implicitWidth: 24
    implicitHeight: column.height

    LetterIndexModel {
        id: ownModel
        letters: bar.letters
    }
    Binding {
        target: bar.model
        property: "slotHeight"
        value: bar.slotHeight
    }
    Connections {
        target: bar.model
        function onLetterChosen(chosen, centre) {
            const place = bar.mapToItem(bar.anchorItem, 0, centre)
            bar.letter(chosen, Qt.point(place.x, place.y))
        }
        function onReleased() { bar.release() }
    }

    Column {
        id: column
        Repeater {
            model: bar.model
            delegate: Item {
                required property int index
                required property string letter
                objectName: "letterSlot"
                width: bar.width
                height: bar.slotHeight
                Rectangle {
                    objectName: "letterCircle"
                    width: Math.min(bar.slotHeight, bar.width) - 2
                    height: width
                    radius: width / 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: index === bar.selectedIndex ? Shell.theme.primary : "transparent"
                    Label {
                        anchors.centerIn: parent
                        text: letter
                        font.pixelSize: 11
                        color: index === bar.selectedIndex ? "white" : Shell.theme.onSurface
                    }
                }
            }
        }
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: false
        onActiveChanged: {
            if (active)
                bar.model.dragTo(centroid.position.y)
            else
                bar.model.release()
        }
        onCentroidChanged: {
            if (active)
                bar.model.dragTo(centroid.position.y)
        }
        onCanceled: bar.model.release()
    }
    TapHandler {
        onPressedChanged: {
            if (pressed)
                bar.model.dragTo(point.position.y)
            else if (!drag.active)
                bar.model.release()
        }
    }
}
