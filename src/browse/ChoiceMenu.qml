import QtQuick
import QtQuick.Controls
import Tolvane

// A pull-down menu of a view model's menu entries (key, label, enabled); a
// choice calls `chosen` with the entry's key.
AppMenu {
    id: menu

    property ListModelBase entries: null
    signal chosen(string key)

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            // `model` for the role enabled, which a menu item has as its own property.
            required property var model
            required property string key
            required property string label
            objectName: "menuEntry_" + key
            text: label
            enabled: model.enabled
            checkable: false
            Accessible.name: label
            onTriggered: menu.chosen(key)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
