import QtQuick

// A text line of a message box: centred, wrapping, deep purple; shown as it stands, never as markup.
Text {
    textFormat: Text.PlainText
    width: parent ? parent.width : 0
    color: "#3a2a7a"
    font.pixelSize: 30
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
}
