import QtQuick
import PibPictures 1.0

// One picture per season, numbered from 1: 1 spring, 2 summer, 3 autumn, 4 winter; an unknown
// number shows the first. Drawn for the 640 × 960 stage (tools/art/qml/SeasonBackground.qml),
// it covers the item, cut at the top and the sides.
ArtPicture {
    property int frame: 1
    readonly property int season: frame >= 1 && frame <= 4 ? frame : 1
    name: "season_" + season
    fill_mode: ArtPicture.Cover
    alignment: Qt.AlignHCenter | Qt.AlignBottom
}
