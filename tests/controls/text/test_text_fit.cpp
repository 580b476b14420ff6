// Label fitting measured at the full size: the size it gives really fits (checked by laying the
// text out at that size), a text that fits keeps its full size, and the bounds hold.
#include "controls/text/text_fit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>
#include <QtTest>

namespace {

// Lines and the widest line of `text` at `px`, laid out as a Text would in `width`.
std::pair<int, qreal> laid_out(const QString& text, int px, qreal width, QTextOption::WrapMode mode)
{
    // The family, pixel size and bold weight match the font that fits() builds for its line
    // heights, so the widths and heights it checks belong to one font.
    QFont font = QGuiApplication::font();
    font.setPixelSize(px);
    font.setBold(true);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    int lines = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Without wrapping the line gets a practically unlimited width, so the text stays whole
        // and its real width can be held against the box. In the wrapping modes the box width
        // decides the breaks.
        line.setLineWidth(mode == QTextOption::NoWrap ? 1e6 : width);
        // The natural width is that of the text, not the width set on the line. Under word wrap a
        // single word wider than the box therefore still shows up as too wide.
        widest = qMax(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    return {lines, widest};
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT
private slots:
    // Set for the whole application before the first row, because laid_out() and fits() both start
    // from QGuiApplication::font().
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    void fits()
    {
        QFETCH(QString, text);
        QFETCH(int, full);
        QFETCH(int, minimum);
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(int, lines);
        QFETCH(int, mode);
        QFETCH(int, expected); // -1: anything in range that fits

        const int px = TextFit().size(text, true, full, minimum, width, height, lines, mode);
        if (expected >= 0) {
            QCOMPARE(px, expected);
            return;
        }
        QVERIFY2(px >= minimum && px < full, qPrintable(QString::number(px)));
        const auto [n, widest] = laid_out(text, px, width, QTextOption::WrapMode(mode));
        QFont font = QGuiApplication::font();
        font.setPixelSize(px);
        font.setBold(true);
        QVERIFY2(n <= qMax(1, lines), qPrintable(QString("%1 lines at %2 px").arg(n).arg(px)));
        QVERIFY2(widest <= width, qPrintable(QString("%1 wide at %2 px").arg(widest).arg(px)));
        QVERIFY(n * QFontMetricsF(font).lineSpacing() <= height);
        // Not needlessly small: a few sizes up it no longer fits.
        const auto [n_up, widest_up] = laid_out(text, px + 3, width, QTextOption::WrapMode(mode));
        QFont up = font;
        up.setPixelSize(px + 3);
        QVERIFY2(n_up > qMax(1, lines) || widest_up > width || n_up * QFontMetricsF(up).lineSpacing() > height,
                 qPrintable(QString::number(px)));
    }
    // A line break starts a line of its own, as a Text draws it; an empty one is a line too.
    void line_breaks_count_as_lines()
    {
        QFont font = QGuiApplication::font();
        font.setPixelSize(28);
        font.setBold(true);
        const qreal line = QFontMetricsF(font).lineSpacing();
        const QString text = QStringLiteral("Un\n\nDau");
        QCOMPARE(TextFit().size(text, true, 28, 10, 300, line * 3.2, 1000, QTextOption::WordWrap), 28);
        QVERIFY(TextFit().size(text, true, 28, 10, 300, line * 2.5, 1000, QTextOption::WordWrap) < 28);
    }
    void fits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("full");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected");
        const int none = QTextOption::NoWrap, words = QTextOption::WordWrap, any = QTextOption::WrapAtWordBoundaryOrAnywhere;
        QTest::newRow("fits on one line") << "Sign in" << 28 << 16 << 200.0 << 60.0 << 1 << none << 28;
        QTest::newRow("one line, too wide") << "Mewngofnodi heddiw" << 34 << 16 << 220.0 << 96.0 << 1 << none << -1;
        QTest::newRow("two lines, too long") << "Cân newydd: Tonnau'r Môr a'r Traeth" << 28 << 18 << 250.0 << 98.0 << 2 << words << -1;
        QTest::newRow("one long word, word wrap") << "Gwasgwchymaiddarllen" << 28 << 12 << 160.0 << 98.0 << 2 << words << -1;
        QTest::newRow("one long word, wraps anywhere") << "Gwasgwchymaiddarllen" << 28 << 12 << 124.0 << 72.0 << 2 << any << -1;
        QTest::newRow("too short a box") << "Sign in" << 28 << 16 << 300.0 << 20.0 << 2 << words << 16;
        QTest::newRow("nothing fits") << "A very long label that cannot fit" << 28 << 16 << 40.0 << 30.0 << 1 << none << 16;
        QTest::newRow("empty text") << "" << 28 << 16 << 100.0 << 50.0 << 1 << none << 28;
        QTest::newRow("no box yet") << "Sign in" << 28 << 16 << 0.0 << 0.0 << 1 << none << 28;
        QTest::newRow("minimum above full") << "A very long label" << 20 << 30 << 40.0 << 30.0 << 1 << none << 20;
    }

    // One size for a kind: the largest at which every text of it fits, the label's own text
    // counted whether listed or not; markup measured as drawn (a line break is a line).
    void shared_size()
    {
        const TextFit fit;
        const QStringList signin{"Sign in", "Sign out", "Logio mewn", "Logio allan"};
        const int words = QTextOption::WordWrap;
        int smallest = 28;
        for (const QString& text : signin)
            smallest = qMin(smallest, fit.size(text, true, 28, 16, 124, 60, 2, words));
        QVERIFY(smallest < fit.size("Sign in", true, 28, 16, 124, 60, 2, words));
        for (const QString& text : signin)
            QCOMPARE(fit.shared_size(signin, text, true, 28, 16, 124, 60, 2, words), smallest);
        QCOMPARE(fit.shared_size({"Sign in"}, "Logio allan", true, 28, 16, 124, 60, 2, words),
                 fit.size("Logio allan", true, 28, 16, 124, 60, 2, words));
        QCOMPARE(fit.shared_size({}, "Sign in", true, 28, 16, 124, 60, 2, words), 28);

        // Two lines of markup in a box one and a half lines of the full size high.
        QFont font = QGuiApplication::font();
        font.setPixelSize(27);
        const qreal height = QFontMetricsF(font).lineSpacing() * 1.5;
        const QString styled = "<b>Glaw, Glaw</b><br/>Neidia";
        const int px = fit.shared_size({}, styled, false, 27, 12, 400, height, 100, words, 1, true);
        font.setPixelSize(px);
        QVERIFY2(2 * QFontMetricsF(font).lineSpacing() <= height, qPrintable(QString::number(px)));
        QCOMPARE(fit.shared_size({}, "Glaw, Glaw", false, 27, 12, 400, height, 100, words, 1, true), 27);
    }
};

QTEST_MAIN(TestTextFit)
#include "test_text_fit.moc"
