import QtQuick
import PibLists
import "qrc:/pib/controls"

// An entry's img_holder: a white frame round the thumbnail (img_size; on the video list grey
// where the controller says) and the entry's spinner while it loads.
// loaderName names the spinner ("img_loader_mc" on the video list, "loader_mc" on the story list).
Rectangle {
    id: root
    property var entry
    property string loaderName: "loader_mc"
    readonly property int inset: 8

    width: (entry ? entry.img_size.width : 240) + 2 * inset
    height: (entry ? entry.img_size.height : 180) + 2 * inset
    radius: 18
    color: "white"
    border.color: "#e6dcc8"
    border.width: 2

    // A spinner turns while it is seen: started when its entry comes into sight (or its
    // spinner is shown there), it leaves off when out of sight.
    onVisibleChanged: if (visible && entry && entry.loader_visible) entry.loader_mc.init()

    Rectangle {
        x: root.inset
        y: root.inset
        width: root.width - 2 * root.inset
        height: root.height - 2 * root.inset
        color: "#efe8da"

        // Decoded off the UI thread while seen: an entry coming into view during a fling
        // does not hold up the frame, and a list's pictures cost memory only on screen.
        ListPicture {
            objectName: "picture"
            anchors.fill: parent
            source: root.entry ? root.entry.img_holder.picture_url : ""
            pictureSize: root.entry ? root.entry.img_size : Qt.size(0, 0)
            grey: root.entry ? root.entry.grey : false
        }
    }

    Loader {
        objectName: root.loaderName
        anchors.centerIn: parent
        width: 96
        height: 96
        active: root.entry ? root.entry.loader_visible : false
        visible: active
        sourceComponent: LoadingSpinView {
            objectName: "loading_arrow"
            spin: root.entry ? root.entry.loader_mc : null
        }
        onLoaded: if (root.visible && root.entry) root.entry.loader_mc.init()
    }
}
