import QtQuick
import QtQuick.Controls
import Tolvane

// How much disk space the program uses: a ring of the three shares with its
// legend, and a card per share with its size; the audio and metadata cards
// clean their caches.
PageFrame {
    id: screen
    objectName: "storageManagementPage"

    property string routeTitle: ""
    readonly property SettingsPageModel model: SettingsScreens.page("storage")
    readonly property var extras: model ? model.extras : ({})
    // The three shares in ring order (key, share, shareTitle, color, legend,
    // and the card's title, size, description, cleanable).
    readonly property var shares: model ? model.listNamed("shares") : null
    readonly property bool landscape: Shell.frame.screenLayout.landscape
    readonly property real bottomSpace: Format.controlBarPadding(0, 0)

    title: model ? model.title : ""

    component Chart: Item {
        id: chart
        objectName: "storageChart"
        property real availableWidth: width
        readonly property int touched: screen.extras.touchedSection === undefined ? -1 : screen.extras.touchedSection
        // The ring fits the box, with room for the touched section's growth.
        readonly property real outerRadius: Math.max(20, Math.min(width, ringArea.height) / 2 - 12)
        readonly property real thickness: Math.min(availableWidth / 5, outerRadius * 0.6)
        readonly property real innerRadius: outerRadius - thickness
        property real share0: sectionTitles.count > 0 ? sectionTitles.itemAt(0).share : 0
        property real share1: sectionTitles.count > 1 ? sectionTitles.itemAt(1).share : 0
        property real share2: sectionTitles.count > 2 ? sectionTitles.itemAt(2).share : 100
        property real grow0: touched === 0 ? 10 : 0
        property real grow1: touched === 1 ? 10 : 0
        property real grow2: touched === 2 ? 10 : 0
        Behavior on share0 { NumberAnimation { duration: 150 } }
        Behavior on share1 { NumberAnimation { duration: 150 } }
        Behavior on share2 { NumberAnimation { duration: 150 } }
        Behavior on grow0 { NumberAnimation { duration: 150 } }
        Behavior on grow1 { NumberAnimation { duration: 150 } }
        Behavior on grow2 { NumberAnimation { duration: 150 } }
        onShare0Changed: canvas.requestPaint()
        onShare1Changed: canvas.requestPaint()
        onShare2Changed: canvas.requestPaint()
        onGrow0Changed: canvas.requestPaint()
        onGrow1Changed: canvas.requestPaint()
        onGrow2Changed: canvas.requestPaint()

        function shareOf(i) { return i === 0 ? share0 : i === 1 ? share1 : share2 }
        function growOf(i) { return i === 0 ? grow0 : i === 1 ? grow1 : grow2 }
        // The middle of a section, in degrees clockwise from the top.
        function middleOf(i) {
            let start = 0
            for (let k = 0; k < i; ++k)
                start += shareOf(k) * 3.6
            return start + shareOf(i) * 1.8
        }

        Item {
            id: ringArea
            objectName: "storageRing"
            width: parent.width
            height: parent.height - legend.height - 10

            Canvas {
                id: canvas
                anchors.fill: parent
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const cx = width / 2
                    const cy = height / 2
                    let start = -Math.PI / 2
                    for (let i = 0; i < 3; ++i) {
                        // A whole turn drawn as one would close the hole: stop just short of it.
                        const sweep = Math.min(chart.shareOf(i) / 100 * Math.PI * 2, Math.PI * 2 - 0.0001)
                        if (sweep <= 0)
                            continue
                        const outer = chart.outerRadius + chart.growOf(i)
                        ctx.beginPath()
                        ctx.arc(cx, cy, outer, start, start + sweep, false)
                        ctx.arc(cx, cy, chart.innerRadius, start + sweep, start, true)
                        ctx.closePath()
                        ctx.fillStyle = sectionTitles.count > i ? sectionTitles.itemAt(i).color : "#9E9E9E"
                        ctx.fill()
                        start += sweep
                    }
                }
            }
            // The title over each section; the ring reads its share and colour here.
            Repeater {
                id: sectionTitles
                model: screen.shares
                delegate: Item {
                    id: titleItem
                    required property int index
                    required property int share
                    required property string shareTitle
                    required property color color
                    onColorChanged: canvas.requestPaint()
                    readonly property real angle: chart.middleOf(index) * Math.PI / 180
                    readonly property real radius: chart.innerRadius + (chart.thickness + chart.growOf(index)) / 2
                    readonly property bool grown: chart.touched === index
                    x: ringArea.width / 2 + Math.sin(angle) * radius
                    y: ringArea.height / 2 - Math.cos(angle) * radius
                    Label {
                        x: -width / 2 + 1
                        y: -height / 2 + 1
                        text: sectionTitle.text
                        color: "black"
                        opacity: 0.6
                        font: sectionTitle.font
                    }
                    Label {
                        id: sectionTitle
                        objectName: "storageSectionTitle" + titleItem.index
                        x: -width / 2
                        y: -height / 2
                        text: titleItem.shareTitle
                        color: "white"
                        font.bold: true
                        font.pixelSize: titleItem.grown ? 25 : 16
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                function touch(mouse) {
                    const dx = mouse.x - width / 2
                    const dy = mouse.y - height / 2
                    const distance = Math.sqrt(dx * dx + dy * dy)
                    let degrees = Math.atan2(dx, -dy) * 180 / Math.PI
                    if (degrees < 0)
                        degrees += 360
                    const onRing = distance >= chart.innerRadius && distance <= chart.outerRadius + 10
                    screen.model.act("touch", { degrees: degrees, onRing: onRing })
                }
                // Pressing or pointing at a section grows it; leaving the ring lets it go.
                onPressed: mouse => touch(mouse)
                onPositionChanged: mouse => touch(mouse)
                onExited: screen.model.act("release")
                onCanceled: screen.model.act("release")
            }
        }
        Row {
            id: legend
            objectName: "storageLegend"
            anchors.horizontalCenter: parent.horizontalCenter
            // Just below the ring (and the room its touched section grows into).
            y: ringArea.height / 2 + chart.outerRadius + 10 + 10
            spacing: 16
            Repeater {
                model: screen.shares
                delegate: Row {
                    required property color color
                    required property string legend
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        color: parent.color
                    }
                    Label {
                        text: parent.legend
                        textFormat: Text.PlainText
                        color: Shell.theme.onSurface
                    }
                }
            }
        }
    }

    component Cards: Column {
        spacing: 12
        Repeater {
            model: screen.shares
            delegate: Rectangle {
                id: card
                required property string key
                required property string title
                required property string size
                required property string description
                required property bool cleanable
                objectName: "storageCard_" + key
                width: parent ? parent.width : 0
                height: cardColumn.height + 32
                radius: 20
                color: Qt.rgba(Shell.theme.primary.r, Shell.theme.primary.g, Shell.theme.primary.b, 0.1)
                Column {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 6
                    Item {
                        width: parent.width
                        height: Math.max(cardTitle.height + cardSize.height + 4, cleanButton.visible ? cleanButton.height : 0)
                        Label {
                            id: cardTitle
                            anchors.left: parent.left
                            anchors.right: cleanButton.visible ? cleanButton.left : parent.right
                            text: card.title
                            textFormat: Text.PlainText
                            color: Shell.theme.onSurface
                            font.pixelSize: 16
                            elide: Text.ElideRight
                        }
                        Label {
                            id: cardSize
                            objectName: "storageSize_" + card.key
                            anchors.top: cardTitle.bottom
                            anchors.topMargin: 4
                            text: card.size
                            textFormat: Text.PlainText
                            color: Shell.theme.onSurface
                            font.pixelSize: 22
                            font.bold: true
                        }
                        Button {
                            id: cleanButton
                            objectName: "storageClean_" + card.key
                            visible: card.cleanable
                            enabled: screen.extras.cleaning !== true
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            flat: true
                            text: screen.extras.cleanText || ""
                            font.capitalization: Font.MixedCase
                            Accessible.name: card.title + " " + text
                            onClicked: screen.model.act("clean:" + card.key)
                        }
                    }
                    Label {
                        width: parent.width
                        text: card.description
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Shell.theme.onSurfaceVariant
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    // Landscape: the chart on the left, the cards scrolling on the right.
    Row {
        visible: screen.landscape
        anchors.fill: parent
        Chart {
            width: parent.width / 2
            height: Math.max(0, parent.height - screen.bottomSpace)
            availableWidth: parent.width / 2
            visible: screen.landscape
        }
        Flickable {
            width: parent.width / 2
            height: parent.height
            clip: true
            contentHeight: landscapeCards.height + screen.bottomSpace + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Cards {
                id: landscapeCards
                x: 16
                y: 16
                width: parent.width - 32
            }
        }
    }

    // Portrait: one scrolling column.
    Flickable {
        visible: !screen.landscape
        anchors.fill: parent
        clip: true
        contentHeight: portraitColumn.height + screen.bottomSpace
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: portraitColumn
            width: parent.width
            spacing: 16
            Chart {
                visible: !screen.landscape
                width: parent.width
                height: parent.width * 0.6 + 40
                availableWidth: parent.width
            }
            Cards {
                x: 16
                width: parent.width - 32
            }
        }
    }
}
