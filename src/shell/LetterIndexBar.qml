import QtQuick
import QtQuick.Controls
import Tolvane

// The letters along the edge of a long alphabetical list: a drag over them
// announces the letter under the pointer with the centre of its slot in the
// coordinates of `anchorItem`, and the end of the drag clears the selection.
Item {
    id: bar

    property var letters: []
    property Item anchorItem: null
    property real slotHeight: 20
    readonly property alias model: indexModel
    readonly property int selectedIndex: indexModel.selectedIndex
    signal letter(int index, point position)
    signal release()

    implicitWidth: 24
    implicitHeight: column.height

    LetterIndexModel {
        id: indexModel
        letters: bar.letters
        slotHeight: bar.slotHeight
        onLetterChosen: (chosen, centre) => {
            const place = bar.mapToItem(bar.anchorItem, 0, centre)
            bar.letter(chosen, Qt.point(place.x, place.y))
        }
        onReleased: bar.release()
    }

    Column {
        id: column
        Repeater {
            model: indexModel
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
                indexModel.dragTo(centroid.position.y)
            else
                indexModel.release()
        }
        onCentroidChanged: {
            if (active)
                indexModel.dragTo(centroid.position.y)
        }
        onCanceled: indexModel.release()
    }
    TapHandler {
        onPressedChanged: {
            if (pressed)
                indexModel.dragTo(point.position.y)
            else if (!drag.active)
                indexModel.release()
        }
    }
}
