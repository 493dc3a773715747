import QtQuick
import QtQuick.Controls
import Tolvane

// The actions on the selected songs of a list, shown by the control bar in
// place of the playback controls while the list is in multi-select mode: one
// icon button per action the list offers, and a last button that ends the mode.
FilterChipBar {
    id: bar

    // The list's page model: its `selectionActions`, `runSelectionAction`
    // and `toggleMultiSelect`.
    property QtObject pageModel: null
    property color foreground: Shell.theme.onSurface

    objectName: "songSelectionBar"
    actionIcon: "✓"
    actionName: Shell.text("Finished", "完成")
    onAction: if (bar.pageModel) bar.pageModel.toggleMultiSelect()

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
        case "download": return Shell.text("Download", "下载")
        case "deleteFiles": return Shell.text("Delete File", "删除文件")
        case "addToPlaylist": return Shell.text("Add to Playlist", "添加到歌单")
        case "removeFromPlaylist": return Shell.text("Remove from Playlist", "从歌单移除")
        case "unstar": return Shell.text("Remove from Favorites", "不喜欢了")
        }
        return key
    }

    Repeater {
        model: bar.pageModel ? bar.pageModel.selectionActions : []
        delegate: ToolButton {
            required property string modelData
            objectName: "selection_" + modelData
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: bar.glyphOf(modelData)
            font.pixelSize: 20
            palette.buttonText: bar.foreground
            Accessible.name: bar.nameOf(modelData)
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            onClicked: bar.pageModel.runSelectionAction(modelData)
        }
    }
}
