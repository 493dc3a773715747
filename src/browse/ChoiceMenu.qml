import QtQuick
import QtQuick.Controls
import Tolvane

// A pull-down menu of entries {key, label, enabled, checked}; a choice calls
// `chosen` with the entry's key.
AppMenu {
    id: menu

    property var entries: []
    signal chosen(string key)

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            required property var modelData
            readonly property var entry: modelData
            objectName: "menuEntry_" + entry.key
            text: entry.label
            enabled: entry.enabled
            checkable: false
            Accessible.name: entry.label
            onTriggered: menu.chosen(entry.key)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
