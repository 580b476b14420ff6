import QtQuick

// A label that shrinks to fit its box, drawn at one size: the largest from fullPixelSize down
// to minimumPixelSize at which it fits its width and height in maximumLineCount lines (one
// line without a wrap mode), each lineHeight times the font's spacing. Given sizeTexts (every
// text that labels of its kind show, in both languages), at the largest size at which all of
// them fit: labels of one kind are drawn at one size. Measured by the context's textFit at the
// full size only, where Text.Fit would load a font for every size it tries. Shown as it
// stands: a catalogue's or a language's text is never read as markup.
Text {
    property int fullPixelSize: 28
    property bool bold: true
    property var sizeTexts: []

    textFormat: Text.PlainText
    font.bold: bold
    font.pixelSize: textFit.shared_size(sizeTexts, text, bold, fullPixelSize, minimumPixelSize, width, height,
                                        maximumLineCount, wrapMode, lineHeight)
}
