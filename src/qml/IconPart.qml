import QtQuick
import QtQuick.Shapes

// One outlined piece of a picture: an SVG path, white with the ink outline unless told;
// strokeWidth 0 draws no outline.
ShapePath {
    id: part
    property string d
    strokeWidth: 5
    strokeColor: strokeWidth > 0 ? "#3a2a7a" : "transparent"
    fillColor: "white"
    joinStyle: ShapePath.RoundJoin
    capStyle: ShapePath.RoundCap
    PathSvg { path: part.d }
}
