import QtQuick

// Builds a box's view the first time the box is shown, and keeps it from then on: a box that is
// never shown costs the screen nothing, not even reading its view's type.
//   BoxLoader { box: screen.msg_box; view: "qrc:/pib/controls/SimpleMessageBoxView.qml"; viewName: "msg_box" }
// The view gets `box` and the object name `viewName`.
Loader {
    property var box: null
    property url view
    property string viewName
    readonly property bool boxShown: !!box && box.shown === true
    anchors.fill: parent
    // Latched from the box's first showing, not bound to it, so hiding the box keeps the view.
    onBoxShownChanged: if (boxShown) show()
    Component.onCompleted: if (boxShown) show()
    onBoxChanged: if (item) item.box = box
    function show() {
        if (status === Loader.Null)
            setSource(view, { objectName: viewName, box: box })
    }
}
