import QtQuick
import "qrc:/pib/qml"

// One of the booth's three tabs: a section tile with its picture, ringed in yellow while it is
// the selected tab of the group (frame 3).
Item {
    id: root
    property var button
    property color face
    property color edge
    property Component icon
    property string accessibleName
    readonly property bool selected: button !== null && button.frame === 3

    width: 112
    height: 112

    Rectangle {
        objectName: "selected_ring"
        anchors.fill: parent
        anchors.margins: -11
        anchors.bottomMargin: -7
        radius: 40
        color: "#ffd84a"
        border.color: "#3a2a7a"
        border.width: 5
        visible: root.selected
    }

    SectionButton {
        anchors.fill: parent
        button: root.button
        accessibleName: root.accessibleName
        Accessible.role: Accessible.PageTab
        Accessible.selected: root.selected
        face: root.face
        edge: root.edge
        Loader {
            anchors.fill: parent
            sourceComponent: root.icon
        }
    }
}
