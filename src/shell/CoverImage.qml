import QtQuick
import Tolvane

// The cover of a list row, tile or header. It asks for the item's cover when
// built and again when given another item, shows the placeholder (or a plain
// box) until a cover file is known and a spinner while the first lookup runs;
// the last picture stays until a later lookup has found another.
Item {
    id: cover

    property int coverType: 0
    property string itemId: ""
    property string coverArtId: ""
    property string songTitle: ""
    property string album: ""
    property string artist: ""
    property bool delayLoad: false
    property real size: 48
    property real cornerRadius: 0
    // Fits the whole picture in the square; otherwise it covers the square.
    property bool contain: false
    property color backgroundColor: "#FFE0E0E0"
    property Component placeholder: null
    readonly property alias model: lookup
    readonly property bool hasImage: lookup.imageUrl.toString() !== ""
    signal loaded(url file)

    width: size
    height: size

    CoverViewModel {
        id: lookup
        service: Shell.covers
        delayLoad: cover.delayLoad
        coverType: cover.coverType
        itemId: cover.itemId
        coverArtId: cover.coverArtId
        title: cover.songTitle
        album: cover.album
        artist: cover.artist
        onCoverLoaded: file => cover.loaded(file)
    }

    Rectangle {
        objectName: "coverBox"
        anchors.fill: parent
        radius: cover.cornerRadius
        color: cover.backgroundColor
        visible: cover.hasImage || !lookup.loading
    }

    Loader {
        objectName: "coverPlaceholder"
        anchors.fill: parent
        active: cover.placeholder !== null && !cover.hasImage && !lookup.loading
        sourceComponent: cover.placeholder
    }

    RoundedImage {
        objectName: "coverPicture"
        anchors.fill: parent
        source: lookup.imageUrl
        radius: cover.cornerRadius
        contain: cover.contain
        visible: cover.hasImage
    }

    CoverLoadingBox {
        objectName: "coverLoading"
        anchors.fill: parent
        radius: cover.cornerRadius
        fill: cover.backgroundColor
        visible: lookup.loading && !cover.hasImage
    }
}
