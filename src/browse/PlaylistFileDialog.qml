import QtQuick
import QtQuick.Dialogs
import Tolvane

// The file dialog of the playlist files, as a dialog route: the chosen file's
// URL is the route's value, a cancel none.
Item {
    id: host

    property string title: ""
    property bool saving: false
    property string suggestedName: ""
    property real bottomInset: 0
    readonly property url folder: SongLists.playlists ? SongLists.playlists.documentsFolder() : ""

    FileDialog {
        id: dialog
        title: host.title
        fileMode: host.saving ? FileDialog.SaveFile : FileDialog.OpenFile
        nameFilters: [qsTr("Playlist files") + " (*.m3u *.m3u8)"]
        defaultSuffix: "m3u8"
        currentFolder: host.folder
        onAccepted: Shell.dialogs.pop(String(dialog.selectedFile))
        onRejected: Shell.dialogs.pop()
    }

    Component.onCompleted: {
        if (host.saving && host.suggestedName !== "")
            dialog.selectedFile = host.folder + "/" + host.suggestedName
        dialog.open()
    }
}
