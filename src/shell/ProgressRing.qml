import QtQuick

// A small circular ring filled to `progress` (0 to 1).
Canvas {
    id: ring

    property real progress: 0
    property color trackColor: "#55ffffff"
    property color fillColor: "white"

    onProgressChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const r = Math.min(width, height) / 2 - 3
        ctx.lineWidth = 4
        ctx.strokeStyle = trackColor
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
        ctx.stroke()
        ctx.strokeStyle = fillColor
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * progress)
        ctx.stroke()
    }
}
