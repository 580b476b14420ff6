#include "controls/text/text_fit.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace {

// Glyph advances scale with the size only up to hinting and rounding: keep a margin.
constexpr qreal SLACK = 1.03;

struct Measure {
    int lines = 0;
    qreal widest = 0;
};

// Lines of `text` at the full-size font in `width` (a width of the full size's units). Each
// line break starts a paragraph, as a Text draws it (a text layout alone would not break there).
Measure lay_out(const QString& text, const QFont& font, qreal width, QTextOption::WrapMode mode)
{
    const bool wrap = mode != QTextOption::NoWrap;
    QTextOption option;
    option.setWrapMode(mode);
    Measure m;
    for (const QString& paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            ++m.lines;
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrap ? width : 1e6);
            m.widest = qMax(m.widest, line.naturalTextWidth());
            ++m.lines;
        }
        layout.endLayout();
    }
    return m;
}

// The same for markup: each line of each paragraph, the runs in their own weight.
Measure lay_out_styled(const QString& text, const QFont& font, qreal width, QTextOption::WrapMode mode)
{
    const bool wrap = mode != QTextOption::NoWrap;
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(mode);
    doc.setDefaultTextOption(option);
    doc.setHtml(text);
    doc.setTextWidth(wrap ? width : -1);
    doc.documentLayout()->documentSize();
    Measure m;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            m.widest = qMax(m.widest, layout->lineAt(i).naturalTextWidth());
            ++m.lines;
        }
    }
    return m;
}

} // namespace

void TextFit::load_fonts(std::initializer_list<int> bold_pixel_sizes)
{
    QFontMetricsF(QGuiApplication::font()).height();
    for (int pixels : bold_pixel_sizes) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(pixels);
        font.setBold(true);
        QFontMetricsF(font).height();
    }
}

int TextFit::shared_size(const QStringList& kind_texts, const QString& text, bool bold, int full, int minimum, qreal width, qreal height,
                         int max_lines, int wrap_mode, qreal line_height, bool styled) const
{
    // The kind's size is measured once (each text from the best size so far down, so a text
    // that fits costs one layout); a label's own text, if not among them, may only lower it.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|")
                            .arg(bold)
                            .arg(full)
                            .arg(minimum)
                            .arg(width)
                            .arg(height)
                            .arg(max_lines)
                            .arg(wrap_mode)
                            .arg(line_height)
                            .arg(styled) +
                        kind_texts.join(QChar(0));
    int kind = full;
    if (const auto at = shared_.constFind(key); at != shared_.constEnd()) {
        kind = *at;
    } else {
        for (const QString& other : kind_texts)
            kind = size(other, bold, kind, minimum, width, height, max_lines, wrap_mode, line_height, styled);
        if (shared_.size() > 512)
            shared_.clear();
        shared_.insert(key, kind);
    }
    return size(text, bold, kind, minimum, width, height, max_lines, wrap_mode, line_height, styled);
}

int TextFit::size(const QString& text, bool bold, int full, int minimum, qreal width, qreal height, int max_lines,
                  int wrap_mode, qreal line_height, bool styled) const
{
    const auto mode = wrap_mode == QTextOption::WordWrap || wrap_mode == QTextOption::WrapAnywhere ||
                              wrap_mode == QTextOption::WrapAtWordBoundaryOrAnywhere
                          ? QTextOption::WrapMode(wrap_mode)
                          : QTextOption::NoWrap;
    const bool wrap = mode != QTextOption::NoWrap;
    minimum = qMin(minimum, full);
    if (text.isEmpty() || width <= 0 || height <= 0 || full <= 0)
        return full;
    QFont font = QGuiApplication::font();
    font.setPixelSize(full);
    font.setBold(bold);
    const qreal spacing = QFontMetricsF(font).lineSpacing() * line_height;
    max_lines = wrap ? qMax(1, max_lines) : 1;
    // At size s everything is s / full of the full size: so the box is full / s as large.
    const auto fits = [&](int s) {
        const qreal grow = qreal(full) / s;
        const qreal line_width = width * grow / SLACK;
        const Measure m = styled ? lay_out_styled(text, font, line_width, mode) : lay_out(text, font, line_width, mode);
        const int lines = qMax(1, m.lines);
        return lines <= max_lines && m.widest <= line_width && lines * spacing <= height * grow;
    };
    if (fits(full))
        return full;
    if (!wrap) {
        // One line: the width alone decides, in proportion.
        const Measure m = styled ? lay_out_styled(text, font, 0, QTextOption::NoWrap) : lay_out(text, font, 0, QTextOption::NoWrap);
        int s = int(std::floor(full * width / (m.widest * SLACK)));
        s = qBound(minimum, s, full);
        while (s > minimum && !fits(s))
            --s;
        return s;
    }
    int lo = minimum, hi = full; // fits(hi) is false; find the largest that fits
    if (!fits(lo))
        return minimum;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}
