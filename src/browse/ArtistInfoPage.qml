import QtQuick
import QtQuick.Controls
import Tolvane

// One artist: the header with the name, rating, counts and biography on the
// left, the artist's songs on the right, and the "More" menu with the
// favourite mark and the two analyses of the artist's songs.
PageFrame {
    id: page

    property string routeTitle: ""
    property var routeArguments: ({})

    title: Shell.text("Artist", "歌手")
    desktopActions: [{
        label: Shell.text("More", "更多"),
        icon: "\u22EF",
        action: () => moreMenu.popup()
    }]

    ArtistInfoModel {
        id: artist
        lists: SongLists
        arguments: page.routeArguments
    }

    AppMenu {
        id: moreMenu
        objectName: "artistMoreMenu"
        MenuItem {
            text: artist.name
            enabled: false
        }
        MenuItem {
            objectName: "artistFavorite"
            visible: artist.showsFavorite
            height: visible ? implicitHeight : 0
            text: artist.starred ? Shell.text("Remove from Favorites", "不喜欢了") : Shell.text("Add to Favorites", "喜欢")
            onTriggered: artist.toggleFavorite()
        }
        MenuItem {
            objectName: "artistDuplicates"
            text: Shell.text("Duplicate Song Detection", "重复歌曲检测")
            enabled: artist.hasDuplicates
            onTriggered: Shell.router.push(artist.analysisLocation("duplicate_detection"))
        }
        MenuItem {
            objectName: "artistUnorganized"
            text: Shell.text("Unorganized Songs Detection", "未整理歌曲检测")
            enabled: artist.hasUnorganizedSongs
            onTriggered: Shell.router.push(artist.analysisLocation("unorganized_detail"))
        }
    }

    Flickable {
        id: header
        objectName: "artistHeader"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width / 4
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 12
            y: 12
            width: header.width - 24
            spacing: 10

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 120)
                height: width
                radius: width / 2
                color: Shell.theme.surfaceVariant
                Label {
                    anchors.centerIn: parent
                    text: artist.name.length > 0 ? artist.name.charAt(0).toUpperCase() : "#"
                    textFormat: Text.PlainText
                    font.pixelSize: parent.width / 3
                    color: Shell.theme.onSurfaceVariant
                }
            }
            TextEdit {
                objectName: "artistName"
                width: parent.width
                text: artist.name
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignHCenter
                font.bold: true
                font.pixelSize: Math.round(18 * Shell.theme.textScale)
                color: Shell.theme.onSurface
                Accessible.name: artist.name
            }
            StarRatingBar {
                objectName: "artistRating"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: artist.showsRating
                value: Math.max(0, artist.stars)
                allowHalf: artist.halfStars
                locked: artist.ratingBusy
                onRated: stars => artist.rate(stars)
            }
            Label {
                objectName: "artistCounts"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: artist.countText
                textFormat: Text.PlainText
                color: Shell.theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "artistBiography"
                width: parent.width
                visible: artist.biography !== ""
                text: artist.biography
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Shell.theme.onSurface
                font.pixelSize: Math.round(13 * Shell.theme.textScale)
            }
        }
    }

    Item {
        anchors.left: header.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        TabBar {
            id: tabs
            objectName: "artistTabs"
            width: parent.width
            TabButton {
                text: Shell.text("Songs", "歌曲")
                font.capitalization: Font.MixedCase
                Accessible.name: text
            }
        }

        SongListPageModel {
            id: songs
            lists: SongLists
            actions: Shell.songActions
            arguments: artist.songsArguments
        }

        ListView {
            id: list
            objectName: "artistSongList"
            anchors.top: tabs.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            model: songs.songs
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            headerPositioning: ListView.OverlayHeader
            ScrollBar.vertical: ScrollBar {}
            function askForMore() {
                if (songs.songs !== null && originY + contentHeight - (contentY + height) < height)
                    songs.songs.loadMore()
            }
            onContentYChanged: askForMore()
            onContentHeightChanged: askForMore()

            header: Item {
                z: 2
                width: list.width
                height: 72
                SongListHeader {
                    width: parent.width
                    height: 64
                    total: songs.total
                    shuffle: songs.shuffle
                    multiSelect: songs.multiSelect
                    allSelected: songs.allSelected
                    onPlay: songs.playAll()
                    onPlayModeToggled: songs.switchPlayMode()
                    onMultiSelectToggled: songs.toggleMultiSelect()
                    onSelectAll: songs.selectAll()
                }
            }
            delegate: Item {
                id: row
                required property int index
                required property string title
                required property string subtitle
                required property string labels
                required property bool unknownDuration
                required property bool starMark
                required property bool cachedMark
                required property string discBadge
                required property string titleTone
                required property string numberTone
                required property bool current
                required property bool playing
                required property bool available
                required property bool selected
                width: ListView.view.width
                height: 64
                SongTile {
                    anchors.fill: parent
                    number: songs.rowNumber(row.index)
                    numberTone: row.numberTone
                    discBadge: row.discBadge
                    title: row.title
                    titleTone: row.titleTone
                    subtitle: row.subtitle
                    labels: row.labels
                    unknownDuration: row.unknownDuration
                    starMark: row.starMark
                    cachedMark: row.cachedMark
                    current: row.current
                    playing: row.playing
                    available: row.available
                    selected: row.selected
                    multiSelect: songs.multiSelect
                    showMore: !songs.multiSelect && !Shell.tvMode
                    stillMark: songs.powerSaveMode
                    onTapped: songs.tapRow(row.index)
                    onDoubleTapped: songs.doubleTapRow(row.index)
                    onMoreClicked: songs.openSongMenu(row.index)
                }
            }
            footer: ListStatusFooter {
                width: ListView.view.width
                list: songs.songs
                padForControlBar: true
            }
        }
        EmptyStateView {
            anchors.fill: list
            anchors.topMargin: 72
            visible: songs.empty
        }
    }
}
