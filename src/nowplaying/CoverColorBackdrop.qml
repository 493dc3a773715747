import QtQuick
import Tolvane

// The control bar on the colour of the current cover, which tweens over
// 0.5 s whenever a new cover brings another colour.
ControlBar {
    id: backdrop

    animatedColor: NowPlaying.backdropColor
    Behavior on animatedColor {
        ColorAnimation { duration: 500 }
    }
}
