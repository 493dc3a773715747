import QtQuick
import QtQuick.Controls
import Tolvane

// The Search tab of the TV home: a field for the remote's keyboard, the
// search history while nothing is found, and the artists, albums and songs
// of the last search that found anything. Three groups for the remote: the
// field, the results and the history.
FocusScope {
    id: page
    objectName: "tvSearchPage"

    // The height of the tab bar above the page.
    property real topPadding: 0
    // A key the page leaves to the home.
    signal key(int qtKey)
    readonly property alias model: pageModel
    readonly property alias field: field

    SearchPageModel {
        id: pageModel
        browse: Browse
        lists: SongLists
        actions: Shell.songActions
        keepsLastFound: true
    }

    // The focus memory the three groups share.
    TvTabState {
        id: focusState
    }

    function passOn(key) {
        page.key(key)
        return true
    }
    function resultsFocusable() {
        return resultsGroup.visible && artistRow.count + albumRow.count + songRows.count > 0
    }
    function edge(group, key) {
        switch (TvFocusRules.searchEdge(group, key, historyGroup.visible, page.resultsFocusable())) {
        case TvFocusRules.FocusHistory:
            historyGroup.enter(-1)
            return true
        case TvFocusRules.FocusResults:
            resultsGroup.enter(-1)
            return true
        case TvFocusRules.FocusField:
            fieldGroup.enter(-1)
            return true
        case TvFocusRules.PassOn:
            return page.passOn(key)
        case TvFocusRules.Consumed:
            return true
        default:
            return false
        }
    }
    // The page itself: Back goes to the tab bar.
    Keys.onReleased: event => {
        if (TvKeys.isBack(event.key) && !event.isAutoRepeat) {
            page.passOn(event.key)
            event.accepted = true
        }
    }
    // Entered the first time: the search field, after the next frame.
    property bool entered: false
    onActiveFocusChanged: {
        if (activeFocus && !entered) {
            entered = true
            // Only while the focus is still here: a page pushed meanwhile keeps it.
            Qt.callLater(() => { if (page.activeFocus) fieldGroup.enter(-1) })
        }
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: page.topPadding + 12
        spacing: 0

        TvEdgeRow {
            id: fieldGroup
            objectName: "tvSearchFieldGroup"
            width: parent.width
            height: 48
            tabState: focusState
            edgeAction: key => page.edge(TvFocusRules.FieldGroup, key)
            focus: true

            // The field's focus wrapper: Select or Enter opens the keyboard.
            Rectangle {
                id: fieldBox
                objectName: "tvSearchFieldBox"
                x: 64
                width: parent.width - 128
                height: 48
                radius: 12
                focus: true
                activeFocusOnTab: true
                readonly property bool fieldFocused: activeFocus
                color: Qt.rgba(1, 1, 1, 0.12)
                border.width: 1
                border.color: fieldFocused ? "white" : "transparent"
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Search")

                Keys.onReleased: event => {
                    const key = event.key
                    if (!field.activeFocus && !event.isAutoRepeat
                        && (key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select)) {
                        field.forceActiveFocus()
                        event.accepted = true
                    } else {
                        event.accepted = false
                    }
                }

                Label {
                    id: searchIcon
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2315"
                    font.pixelSize: 22
                    color: "white"
                }
                TextField {
                    id: field
                    objectName: "tvSearchField"
                    anchors.left: searchIcon.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: qsTr("Search")
                    placeholderTextColor: "#99FFFFFF"
                    color: "white"
                    font.pixelSize: 18
                    background: null
                    activeFocusOnTab: false
                    Accessible.name: qsTr("Search")
                    onTextEdited: pageModel.text = text
                    onAccepted: {
                        pageModel.submit()
                        fieldBox.forceActiveFocus()
                    }
                    Connections {
                        target: pageModel
                        function onKeywordChanged() {
                            if (field.text !== pageModel.text)
                                field.text = pageModel.text
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !field.activeFocus
                    onClicked: field.forceActiveFocus()
                }
            }
        }

        TvEdgeRow {
            id: historyGroup
            objectName: "tvSearchHistory"
            visible: pageModel.showHistory
            width: parent.width
            height: visible ? historyTitle.height + historyFlow.height + 40 : 0
            tabState: focusState
            edgeAction: key => page.edge(TvFocusRules.HistoryGroup, key)

            Label {
                id: historyTitle
                x: 64
                y: 20
                text: qsTr("Search History")
                font.bold: true
                font.pixelSize: 24
                color: "white"
            }
            Flow {
                id: historyFlow
                // Searched at once; the focus leaves the entry once the key is up.
                function choose(keyword) {
                    pageModel.searchHistoryEntry(keyword)
                    Qt.callLater(() => fieldBox.forceActiveFocus())
                }
                x: 64
                y: historyTitle.y + historyTitle.height + 12
                width: parent.width - 128
                spacing: 10
                Repeater {
                    model: pageModel.history
                    // A history entry: dark on white while focused. Select
                    // searches it; held for a second it removes the entry.
                    delegate: Rectangle {
                        id: chip
                        required property string entry
                        required property int index
                        objectName: "tvHistoryEntry" + index
                        TvFocus.position: index
                        width: Math.min(chipLabel.implicitWidth + 28, historyFlow.width)
                        // One height for every entry of a line, whatever its script.
                        height: 48
                        radius: 8
                        activeFocusOnTab: true
                        focus: index === 0
                        color: activeFocus ? "white" : chipArea.containsMouse ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(1, 1, 1, 0.12)
                        Accessible.role: Accessible.Button
                        Accessible.name: chip.entry
                        Accessible.onPressAction: historyFlow.choose(chip.entry)
                        TvLongPress {
                            id: press
                            onPressed: historyFlow.choose(chip.entry)
                            onLongPressed: pageModel.removeHistoryEntry(chip.entry)
                        }
                        Keys.onPressed: event => event.accepted = press.keyDown(event.key, event.isAutoRepeat)
                        Keys.onReleased: event => event.accepted = press.keyUp(event.key, event.isAutoRepeat)
                        onActiveFocusChanged: if (!activeFocus) press.cancel()
                        Label {
                            id: chipLabel
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, chip.width - 28)
                            text: chip.entry
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 18
                            color: chip.activeFocus ? "#DE000000" : "white"
                            Accessible.ignored: true
                        }
                        MouseArea {
                            id: chipArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: historyFlow.choose(chip.entry)
                            onPressAndHold: pageModel.removeHistoryEntry(chip.entry)
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: parent.height - 48 - historyGroup.height

            TvEdgeRow {
                id: resultsGroup
                objectName: "tvSearchResults"
                anchors.fill: parent
                visible: pageModel.showResults
                tabState: focusState
                edgeAction: key => page.edge(TvFocusRules.ResultsGroup, key)

                Flickable {
                    id: scroller
                    anchors.fill: parent
                    contentHeight: resultsColumn.height + 24
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        id: resultsColumn
                        width: scroller.width

                        Label {
                            visible: artistRow.count > 0
                            x: 64
                            topPadding: 8
                            bottomPadding: 8
                            text: qsTr("Artists")
                            font.bold: true
                            font.pixelSize: 24
                            color: "white"
                        }
                        ListView {
                            id: artistRow
                            objectName: "tvSearchArtists"
                            visible: count > 0
                            activeFocusOnTab: visible
                            focus: true
                            x: 64
                            width: parent.width - 128
                            height: visible ? 150 + 16 : 0
                            orientation: ListView.Horizontal
                            spacing: 16
                            topMargin: 8
                            clip: false
                            keyNavigationEnabled: false
                            model: pageModel.artists
                            delegate: AlbumCard {
                                id: artistCard
                                required property int index
                                required property var model
                                objectName: "tvSearchArtist" + index
                                width: 110
                                height: 150
                                focus: ListView.isCurrentItem
                                TvFocus.position: index
                                coverType: 1
                                cornerRadius: 55
                                contain: false
                                title: artistCard.model.name
                                itemId: artistCard.model.itemId
                                artist: artistCard.model.name
                                Accessible.role: Accessible.Button
                                Accessible.name: artistCard.model.name
                                onTapped: pageModel.openArtist(artistCard.index, "", true)
                            }
                        }
                        Label {
                            visible: albumRow.count > 0
                            x: 64
                            topPadding: 8
                            bottomPadding: 8
                            text: qsTr("Albums")
                            font.bold: true
                            font.pixelSize: 24
                            color: "white"
                        }
                        ListView {
                            id: albumRow
                            objectName: "tvSearchAlbums"
                            visible: count > 0
                            activeFocusOnTab: visible
                            x: 64
                            width: parent.width - 128
                            height: visible ? 180 + 16 : 0
                            orientation: ListView.Horizontal
                            spacing: 16
                            topMargin: 8
                            clip: false
                            keyNavigationEnabled: false
                            model: pageModel.albums
                            delegate: AlbumCard {
                                id: albumCard
                                required property int index
                                required property var model
                                objectName: "tvSearchAlbum" + index
                                width: 120
                                height: 180
                                focus: ListView.isCurrentItem
                                TvFocus.position: index
                                coverType: 0
                                cornerRadius: 6
                                contain: true
                                title: albumCard.model.title
                                subtitle: albumCard.model.subtitle
                                itemId: albumCard.model.albumId
                                coverArtId: albumCard.model.coverArtId
                                album: albumCard.model.title
                                artist: albumCard.model.subtitle
                                Accessible.role: Accessible.Button
                                Accessible.name: albumCard.model.title
                                onTapped: pageModel.openAlbum(albumCard.index)
                            }
                        }
                        Label {
                            visible: songRows.count > 0
                            x: 64
                            topPadding: 8
                            bottomPadding: 8
                            text: qsTr("Songs")
                            font.bold: true
                            font.pixelSize: 24
                            color: "white"
                        }
                        ListView {
                            id: songRows
                            objectName: "tvSearchSongs"
                            visible: count > 0
                            activeFocusOnTab: visible
                            x: 20 + 44
                            width: parent.width - 128
                            height: visible ? contentHeight : 0
                            interactive: false
                            keyNavigationEnabled: false
                            model: pageModel.songs
                            delegate: Item {
                                id: songRow
                                required property int index
                                required property var model
                                width: ListView.view.width
                                height: 64
                                activeFocusOnTab: true
                                focus: ListView.isCurrentItem
                                TvFocus.position: index
                                objectName: "tvSearchSongRow" + index
                                Keys.onReturnPressed: pageModel.rows.tap(songRow.index)
                                Keys.onEnterPressed: pageModel.rows.tap(songRow.index)
                                Keys.onSelectPressed: pageModel.rows.tap(songRow.index)
                                Accessible.role: Accessible.ListItem
                                Accessible.name: songRow.model.title
                                readonly property bool focusedRow: songRow.activeFocus
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 8
                                    color: songRow.focusedRow ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
                                    border.width: songRow.focusedRow ? 2 : 0
                                    border.color: "white"
                                }
                                SongTile {
                                    objectName: "tvSearchSong" + songRow.index
                                    anchors.fill: parent
                                    number: pageModel.rowNumber(songRow.index)
                                    title: songRow.model.title
                                    titleTone: songRow.model.titleTone
                                    numberTone: songRow.model.numberTone
                                    subtitle: songRow.model.subtitle
                                    labels: songRow.model.labels
                                    unknownDuration: songRow.model.unknownDuration
                                    starMark: songRow.model.starMark
                                    cachedMark: songRow.model.cachedMark
                                    current: songRow.model.current
                                    playing: songRow.model.playing
                                    available: songRow.model.available
                                    selected: songRow.model.selected
                                    multiSelect: pageModel.selection.active
                                    showMore: false
                                    titleInk: "white"
                                    detailInk: "#B3FFFFFF"
                                    focused: songRow.focusedRow
                                    onTapped: {
                                        songRow.forceActiveFocus()
                                        pageModel.rows.tap(songRow.index)
                                    }
                                }
                            }
                        }
                    }
                }
            }

            BusyIndicator {
                anchors.centerIn: parent
                visible: pageModel.loading
                running: visible
            }
            Label {
                objectName: "tvSearchNoData"
                anchors.centerIn: parent
                visible: pageModel.noData
                text: qsTr("No Data")
                font.pixelSize: 20
                color: "#B3FFFFFF"
            }
        }
    }
}
