import QtQuick
import QtQuick.Controls
import Tolvane

// The actions on the selected songs of a list, shown by the control bar in
// place of the playback controls while the list is in multi-select mode: one
// icon button per action the list offers, and a last button that ends the mode.
FilterChipBar {
    id: bar

    // The selection of the list's page model: its `actions`, `run` and `toggle`.
    property SongSelection selection: null
    property color foreground: Shell.theme.onSurface

    objectName: "songSelectionBar"
    actionIcon: "✓"
    actionName: qsTr("Finished")
    onAction: if (bar.selection) bar.selection.toggle()

    function glyphOf(key) {
        switch (key) {
        case "download": return "↓"
        case "deleteFiles": return "✕"
        case "addToPlaylist": return "+"
        case "removeFromPlaylist": return "⊟"
        case "unstar": return "♡̸"
        }
        return "?"
    }
    function nameOf(key) {
        switch (key) {
        case "download": return qsTr("Download")
        case "deleteFiles": return qsTr("Delete File")
        case "addToPlaylist": return qsTr("Add to Playlist")
        case "removeFromPlaylist": return qsTr("Remove from Playlist")
        case "unstar": return qsTr("Remove from Favorites")
        }
        return key
    }

    Repeater {
        model: bar.selection ? bar.selection.actions : null
        delegate: ToolButton {
            required property string key
            objectName: "selection_" + key
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: bar.glyphOf(key)
            font.pixelSize: 20
            palette.buttonText: bar.foreground
            Accessible.name: bar.nameOf(key)
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            onClicked: bar.selection.run(key)
        }
    }
}
