import QtQuick
import QtQuick.Controls
import Tolvane

// The scrolling body of the home page: search header, Recently Added, Daily
// Recommended, Recently Played, Frequently Played, Random Albums and the list's
// end line. Empty sections take no room, except Recently Added.
Flickable {
    id: sections
    objectName: "homeSections"

    property HomeViewModel home: null
    // Leaves out the search header.
    property bool compact: false
    readonly property real inner: width - 32

    clip: true
    contentWidth: width
    contentHeight: column.height + 16
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        x: 16
        width: sections.inner
        spacing: 12

        Item {
            width: 1
            height: 4
        }

        Rectangle {
            id: search
            objectName: "homeSearch"
            visible: !sections.compact
            width: parent.width
            height: 40
            radius: 20
            color: Shell.theme.surfaceVariant
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Search")

            Label {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2315  " + qsTr("Search")
                color: Shell.theme.onSurfaceVariant
            }
            TapHandler {
                onTapped: Shell.router.go("/search")
            }
            ToolButton {
                objectName: "homeQrScan"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2637"
                palette.buttonText: Shell.theme.onSurfaceVariant
                Accessible.name: qsTr("Scan QR code")
                onClicked: Shell.router.pushNamed("qrcodeScanners")
            }
        }

        HomeAlbumRow {
            objectName: "homeRecentlyAdded"
            width: parent.width
            title: qsTr("Recently Added")
            tiles: sections.home ? sections.home.recentlyAdded : null
            section: HomeViewModel.RecentlyAddedSection
            home: sections.home
            showEmpty: true
        }

        Column {
            id: daily
            objectName: "homeDaily"
            width: parent.width
            spacing: 8
            visible: sections.home !== null && sections.home.daily.count > 0
            readonly property int columns: sections.home ? sections.home.dailyColumns(width) : 1
            readonly property real cellWidth: (width - 16 * (columns - 1)) / columns

            Item {
                width: parent.width
                height: dailyTitle.height
                Label {
                    id: dailyTitle
                    text: qsTr("Daily Recommended")
                    font.bold: true
                    font.pixelSize: 18
                    color: Shell.theme.onSurface
                }
                Label {
                    objectName: "homeDailyMore"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("more")
                    color: Shell.theme.primary
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    TapHandler {
                        onTapped: Shell.router.go(sections.home.dailyMoreLocation())
                    }
                }
            }

            Flow {
                width: parent.width
                spacing: 0
                Repeater {
                    model: sections.home ? sections.home.daily : null
                    delegate: Item {
                        id: cell
                        required property int index
                        required property string title
                        required property string subtitle
                        required property string album
                        required property string albumId
                        required property string coverArtId
                        required property string coverArtist
                        objectName: "homeDailyCell"
                        visible: index < daily.columns * 3
                        width: visible ? daily.cellWidth + (index % daily.columns < daily.columns - 1 ? 16 : 0) : 0
                        height: visible ? 76.5 : 0

                        Rectangle {
                            width: daily.cellWidth
                            height: parent.height
                            radius: 6
                            color: cellHover.hovered ? Shell.theme.surfaceVariant : "transparent"
                        }
                        CoverImage {
                            id: cellCover
                            x: 4
                            anchors.verticalCenter: parent.verticalCenter
                            size: 50
                            cornerRadius: 5
                            contain: true
                            itemId: cell.albumId
                            coverArtId: cell.coverArtId
                            album: cell.album
                            artist: cell.coverArtist
                        }
                        Column {
                            anchors.left: cellCover.right
                            anchors.leftMargin: 10
                            anchors.right: play.left
                            anchors.verticalCenter: parent.verticalCenter
                            Label {
                                width: parent.width
                                text: cell.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Shell.theme.onSurface
                            }
                            Label {
                                width: parent.width
                                text: cell.subtitle + " - " + cell.album
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: Shell.theme.onSurfaceVariant
                            }
                        }
                        Label {
                            id: play
                            x: daily.cellWidth - width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u25B6"
                            color: Shell.theme.primary
                        }
                        HoverHandler {
                            id: cellHover
                        }
                        TapHandler {
                            onTapped: sections.home.playSong(HomeViewModel.DailySection, cell.index)
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: cell.title
                    }
                }
            }
        }

        HomeAlbumRow {
            objectName: "homeRecentlyPlayed"
            width: parent.width
            title: qsTr("Recently Played")
            tiles: sections.home ? sections.home.recentlyPlayed : null
            section: HomeViewModel.RecentlyPlayedSection
            home: sections.home
        }

        HomeAlbumRow {
            objectName: "homeFrequentlyPlayed"
            width: parent.width
            title: qsTr("Frequently Played")
            tiles: sections.home ? sections.home.frequentlyPlayed : null
            section: HomeViewModel.FrequentlyPlayedSection
            home: sections.home
        }

        HomeAlbumRow {
            objectName: "homeRandomAlbums"
            width: parent.width
            title: qsTr("Random Albums")
            tiles: sections.home ? sections.home.randomAlbums : null
            section: HomeViewModel.RandomSection
            home: sections.home
        }

        ListStatusFooter {
            width: parent.width
        }
    }
}
