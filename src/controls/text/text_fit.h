#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <initializer_list>

// The pixel size at which a label fits its box, found with the app's font at the label's full
// size only. Qt's own fitting (Text.Fit) lays the text out at many sizes, each a font of its
// own to load and set up, and does so even for a text that fits; here one size is measured and
// the label is then drawn at one size. Views reach it as the context property "textFit".
class TextFit : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The largest whole size from `full` down to `minimum` at which `text` fits in width ×
    // height: at most `max_lines` lines when it wraps (`wrap_mode` as a Text's wrapMode, whose
    // values are QTextOption's), one line when it does not; each line `line_height` times the
    // font's own spacing. `minimum` when nothing fits; `full` for an empty text or an empty box.
    // `styled`: the text is a Text's StyledText markup (bold runs, line breaks), measured as drawn.
    Q_INVOKABLE int size(const QString& text, bool bold, int full, int minimum, qreal width, qreal height,
                         int max_lines = 1, int wrap_mode = 0, qreal line_height = 1.0, bool styled = false) const;

    // The one size of a kind of label: the largest at which `text` and every one of
    // `kind_texts` (all that labels of the kind show, in both languages) fit the box, as
    // size() measures each.
    Q_INVOKABLE int shared_size(const QStringList& kind_texts, const QString& text, bool bold, int full, int minimum, qreal width, qreal height,
                                int max_lines = 1, int wrap_mode = 0, qreal line_height = 1.0, bool styled = false) const;

    // Loads this thread's fonts for labels of these pixel sizes (bold, as FitText draws) and
    // the app's font itself, ahead of the first labels that use them.
    static void load_fonts(std::initializer_list<int> bold_pixel_sizes);

private:
    // Every label of a kind asks with the same texts and box: measured once.
    mutable QHash<QString, int> shared_;
};
