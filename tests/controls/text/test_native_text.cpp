/*
 * Places a text field on a stage through its view and checks both directions: what the field hands
 * to the input item, and the text, rectangles and signals that come back. Settings made before
 * loading are kept and applied when the view takes the field; later ones reach the input at once.
 * Keys, taps and input method text go through the input itself and not through the field's
 * setters. Pictures are compared by pixel to see that freezing changes nothing visible.
 */
#include "controls/text/native_text.h"
#include "controls/text/text_stage.h"
#include "support/test_server.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>

// The text field in a real offscreen window: its layout formulas, the input it drives, the
// input's events, freezing into a picture, and its one life on the stage.
class TestNativeText : public QObject {
    Q_OBJECT

    static QQuickItem* input(TextStage& s) { return s.find("input"); }

    // Pixels of two pictures of the same size that differ visibly in some channel.
    static int differing(const QImage& a, const QImage& b)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                // The largest channel difference decides, so a pixel counts once. Up to 40 of 255
                // is let pass, which keeps slight shifts in smoothed edges out of the count.
                if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())}) > 40)
                    ++n;
            }
        return n;
    }
    static bool uniform(const QImage& image)
    {
        // Compares with the top left pixel. It guards the picture test: two blank pictures would
        // match and prove nothing.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return false;
        return true;
    }

private slots:
    // Runs once before the first test. Some of the tests below set no font family on their field.
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    void layout_follows_the_formulas_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("font_size");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("posture");
        QTest::addColumn<int>("border");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("width");
        QTest::newRow("no border") << 1 << 25 << "normal" << "normal" << 0 << QPointF(30, 40) << 378;
        // Fractions in the position show the rounding: with border 3 the port starts at 13.4 and
        // 10.6, so at 13 and 11, and its width is 300 - 7.5 = 292.5, rounded to 293.
        QTest::newRow("border, bold") << 1 << 25 << "bold" << "normal" << 3 << QPointF(10.4, 7.6) << 300;
        QTest::newRow("three lines, italic") << 3 << 18 << "normal" << "italic" << 2 << QPointF(0, 0) << 200;
        // The border needs more than the width: 20 - 22.5 is negative, so the port's width is held
        // at 0.
        QTest::newRow("thick border, narrow") << 1 << 40 << "bold" << "italic" << 9 << QPointF(5, 5) << 20;
    }
    void layout_follows_the_formulas()
    {
        QFETCH(int, lines);
        QFETCH(int, font_size);
        QFETCH(QString, weight);
        QFETCH(QString, posture);
        QFETCH(int, border);
        QFETCH(QPointF, at);
        QFETCH(int, width);

        NativeText field(lines);
        field.set_fontFamily("Andika");
        field.set_fontSize(font_size);
        field.set_fontWeight(weight);
        field.set_fontPosture(posture);
        field.set_borderThickness(border);
        field.set_x(at.x());
        field.set_y(at.y());
        field.set_width(width);
        // An odd value on purpose: the height is worked out from the lines and the font, and a
        // height from the caller is ignored both before and after loading.
        field.set_height(999);
        // Off the stage the settings are only kept.
        QCOMPARE(field.height(), 0);
        QVERIFY(field.view_port().isNull());

        TextStage stage;
        QVERIFY(stage.load("controls/text", "NativeTextView", "field", &field));
        QVERIFY(field.on_stage());

        QFont font("Andika");
        // Builds the same font separately, so the expected line height comes from Qt's metrics and
        // not from the field.
        font.setPixelSize(font_size);
        font.setBold(weight == "bold");
        font.setItalic(posture == "italic");
        const QFontMetricsF metrics(font);
        const qreal line = metrics.ascent() + metrics.descent();
        QVERIFY2(std::abs(field.line_height() - line) < 0.01, qPrintable(QString::number(field.line_height())));
        // The sum is cut to a whole number, not rounded. Three lines with border 2 make three line
        // heights plus 4 for the border and 4 more.
        QCOMPARE(field.height(), int(line * lines + 2 * border + 4));
        field.set_height(1);
        QCOMPARE(field.height(), int(line * lines + 2 * border + 4));

        // The left and top move in by one border, but the width loses two and a half. The height
        // per line is twice the line height less the font size: a line of 40 at size 25 would give
        // 55.
        const QRect port(qRound(at.x() + border), qRound(at.y() + border), std::max(0, qRound(width - 2.5 * border)),
                         qRound((2 * line - font_size) * lines));
        QCOMPARE(field.view_port(), port);
        // Without a border the port starts exactly at the field's position.
        if (border == 0)
            QCOMPARE(QPointF(field.view_port().topLeft()), at);
        QQuickItem* in = input(stage);
        QCOMPARE(stage.scene_rect(in), QRectF(port));
        QCOMPARE(field.multiline(), lines > 1);

        QQuickItem* frame = stage.find("border");
        QCOMPARE(frame->isVisible(), border > 0);
        if (border > 0) {
            // The frame keeps the unrounded position and is one border narrower than the field:
            // 300 - 3 = 297 wide at 10.4, 7.6. Width 20 with border 9 leaves 11.
            QCOMPARE(stage.scene_rect(frame), QRectF(at, QSizeF(std::max(0, width - border), field.height())));
            // A rectangle's border is an object of its own in QML, so its width is read in two
            // steps.
            QCOMPARE(frame->property("border").value<QObject*>()->property("width").toInt(), border);
        }

        // A larger font lays out again at once.
        const int before = field.height();
        field.set_fontSize(font_size * 2);
        QVERIFY(field.height() > before);
        // The input must follow the new port without the view being loaded again.
        QCOMPARE(stage.scene_rect(in), QRectF(field.view_port()));
    }

    void the_input_takes_the_settings_and_the_typing()
    {
        NativeText field;
        field.set_fontFamily("Andika");
        field.set_fontSize(25);
        field.set_width(378);
        field.set_text("Pib");
        field.set_color(QColor(0x33, 0x33, 0x33));
        TextStage stage;
        QVERIFY(stage.load("controls/text", "NativeTextView", "field", &field));
        QQuickItem* in = input(stage);
        QCOMPARE(in->property("text").toString(), "Pib");
        QCOMPARE(in->property("color").value<QColor>(), QColor(0x33, 0x33, 0x33));
        QCOMPARE(in->property("font").value<QFont>().pixelSize(), 25);

        // Created after loading, so anything sent while the view was set up is not counted.
        QSignalSpy changes(&field, &NativeText::change);
        field.set_text("");
        QCOMPARE(in->property("text").toString(), "");
        QCOMPARE(changes.count(), 0); // only the child's edits count as a change

        field.assignFocus();
        // Typed keys go to the item with active focus, so the test waits for it before typing.
        QTRY_VERIFY(in->hasActiveFocus());
        stage.type("Ty");
        // Welsh letters from an input method, as an on-screen keyboard commits them.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("ŵ ŷ"));
        // sendEvent() delivers before it returns, so the committed text is in place for the next
        // line.
        QCoreApplication::sendEvent(in, &commit);
        // ... and from a keyboard that types them as key events.
        stage.type(QString::fromUtf8("â"));
        QCOMPARE(field.text(), QString::fromUtf8("Tyŵ ŷâ"));
        // T, y, the commit and â. The three committed characters arrive as one edit, so six
        // characters make four changes.
        QCOMPARE(changes.count(), 4);

        // Selection both ways: the owner's range, then the child's.
        field.selectRange(1, 4);
        // The indices stand between characters: from 1 to 4 in "Tyŵ ŷâ" lie y, ŵ and the space.
        QCOMPARE(in->property("selectedText").toString(), QString::fromUtf8("yŵ "));
        QCOMPARE(field.selectionAnchorIndex(), 1);
        QCOMPARE(field.selectionActiveIndex(), 4);
        // The direction is kept: the anchor stays where the selection began, even when that is its
        // right end.
        field.selectRange(4, 1);
        QCOMPARE(field.selectionAnchorIndex(), 4);
        QCOMPARE(field.selectionActiveIndex(), 1);
        stage.key(Qt::Key_End);
        stage.key(Qt::Key_Left, Qt::ShiftModifier);
        // End drops the selection and puts the cursor at 6, the length of the text. Shift and Left
        // then move only the active end, to 5.
        QCOMPARE(field.selectionAnchorIndex(), 6);
        QCOMPARE(field.selectionActiveIndex(), 5);

        field.set_displayAsPassword(true);
        QCOMPARE(in->property("echoMode").toInt(), 2); // TextInput.Password
        QVERIFY(in->property("inputMethodHints").toInt() & Qt::ImhSensitiveData);
        field.set_editable(false);
        QVERIFY(in->property("readOnly").toBool());
        // Typing has to be allowed again for the length check below.
        field.set_editable(true);

        field.set_text("");
        field.set_maxChars(4);
        stage.type("abcdef");
        // The limit applies while typing: e and f find the field full and are dropped.
        QCOMPARE(field.text(), "abcd");
    }

    void restrict_keeps_to_its_characters_data()
    {
        QTest::addColumn<QString>("restrict");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The dash in a-z marks a range and does not permit a dash itself, so the typed one goes,
        // along with B and 1.
        QTest::newRow("range") << "a-z" << "aB1c-z" << "acz";
        // A leading caret starts from all characters and takes out those that follow, so letters
        // and the space pass.
        QTest::newRow("caret excludes") << "^0-9" << "a1b2 c" << "ab c";
        // Here the caret turns to excluding: Q is taken out of A-Z, and the small q was not in the
        // range to begin with.
        QTest::newRow("caret again includes") << "A-Z^Q" << "AQZq" << "AZ";
        // The first caret excludes a-z and the second turns back to including, so m is let in
        // again, while 1 was not excluded at all.
        QTest::newRow("excluded, then one back") << "^a-z^m" << "amz1" << "m1";
        // The field receives single backslashes, since C++ halves them. They make the dash and the
        // caret ordinary characters, and 0-9 stays a range.
        QTest::newRow("escaped dash and caret") << "\\-\\^0-9" << "-^1a" << "-^1";
        // An empty string means no limit, not that nothing may be typed.
        QTest::newRow("none") << "" << "a1-" << "a1-";
    }
    void restrict_keeps_to_its_characters()
    {
        QFETCH(QString, restrict);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        NativeText field;
        field.set_fontSize(25);
        field.set_width(300);
        field.set_restrict(restrict);
        TextStage stage;
        QVERIFY(stage.load("controls/text", "NativeTextView", "field", &field));
        field.assignFocus();
        QTRY_VERIFY(input(stage)->hasActiveFocus());
        stage.type(typed);
        QCOMPARE(field.text(), kept);
        QCOMPARE(field.restrict(), restrict);
    }

    void listeners_hear_the_input_itself()
    {
        NativeText first, second;
        first.set_fontSize(25);
        first.set_width(300);
        second.set_fontSize(25);
        second.set_width(300);
        // Moved down so that the tap on the first input does not land on the second.
        second.set_y(100);
        TextStage stage;
        QVERIFY(stage.load("controls/text", "NativeTextView", "field", &first));
        // A second view in the same window for the second field.
        QQmlComponent other(&stage.engine);
        // The stage loads one view, so the second comes from source given here. The address serves
        // as its base, and sharing the stage's engine lets both views live in one window.
        other.setData("import QtQuick\nimport \"qrc:/pib/controls/text\"\nNativeTextView {}",
                      QUrl("qrc:/pib/controls/text/second.qml"));
        // Setting the parent item places the view in the scene but does not pass on ownership.
        // Declared after the stage and the fields, this pointer destroys the view before them.
        std::unique_ptr<QQuickItem> second_view(qobject_cast<QQuickItem*>(other.create()));
        QVERIFY(second_view);
        second_view->setParentItem(stage.root.get());
        // Giving the view its field is what puts the field on the stage; by now the view already
        // belongs to the window.
        second_view->setProperty("field", QVariant::fromValue(&second));
        QVERIFY(second.on_stage());

        QSignalSpy in(&first, &NativeText::focus_in), out(&first, &NativeText::focus_out);
        QSignalSpy downs(&first, &NativeText::key_down), ups(&first, &NativeText::key_up);
        // A tap on the input gives it the focus, as the platform does.
        stage.tap(input(stage));
        QCOMPARE(in.count(), 1);
        stage.type("a");
        stage.key(Qt::Key_Return);
        stage.key(Qt::Key_Backspace);
        QCOMPARE(downs.count(), 3);
        QList<int> codes;
        for (const auto& call : ups)
            codes << call.at(0).toInt();
        // The small a reports 65, the code of the key, and not 97, the code of the character.
        // Backspace gives 8.
        QCOMPARE(codes, (QList<int>{65, NativeText::KEY_RETURN, 8}));

        second.assignFocus();
        // Focus moves during the call, so no wait is needed. The b typed next reaches only the
        // second field, and the first one's count stays at three.
        QCOMPARE(out.count(), 1);
        stage.type("b");
        QCOMPARE(ups.count(), 3);
        QCOMPARE(second.text(), "b");

        // A hidden field's input takes no focus; the border stays.
        first.set_borderThickness(2);
        first.set_visible(false);
        QVERIFY(!input(stage)->isVisible());
        QVERIFY(stage.find("border")->isVisible());
        first.assignFocus();
        // Still the one from the tap: assignFocus() on a hidden field does nothing that listeners
        // hear.
        QCOMPARE(in.count(), 1);
    }

    void freeze_shows_a_still_picture_of_the_input()
    {
        NativeText field;
        field.set_fontFamily("Andika");
        field.set_fontSize(30);
        field.set_x(40);
        field.set_y(60);
        field.set_width(360);
        field.set_borderThickness(4);
        field.set_borderColor(QColor("#ff9a3c"));
        field.set_borderCornerSize(20);
        field.set_text(QString::fromUtf8("Helô ŵ"));

        // Before the stage there is nothing to draw.
        field.freeze();
        QVERIFY(!field.frozen());

        TextStage stage;
        QVERIFY(stage.load("controls/text", "NativeTextView", "field", &field));
        QSignalSpy shown(&field, &NativeText::shown_changed);
        // Unfreezing a field that is not frozen must not report a change.
        field.unfreeze();
        QCOMPARE(shown.count(), 0);

        const QRect port = field.view_port();
        const QImage live = stage.render().copy(port);
        QVERIFY(!uniform(live));

        field.freeze();
        // The picture is not ready when freeze() returns, so the test waits for it to arrive.
        QTRY_VERIFY(field.frozen());
        QCOMPARE(field.snapshot().size(), port.size());
        QVERIFY(!input(stage)->isVisible());
        QQuickItem* picture = stage.find("snapshot");
        QVERIFY(picture->isVisible());
        QCOMPARE(stage.scene_rect(picture), QRectF(port));
        const QImage still = stage.render().copy(port);
        // One pixel in fifty may differ. The port is 360 - 10 = 350 wide, which allows seven for
        // each row of its height.
        QVERIFY2(differing(live, still) < live.width() * live.height() / 50, "the picture shows the input as it was");
        // The border is drawn over the picture where it stands on screen: its right edge
        // reaches into the port, its top and left lie outside it.
        const QColor right = field.snapshot().pixelColor(port.width() - 1, port.height() / 2);
        // The port runs from 44 to 394 and the frame from 40 to 396. Its right border, 4 wide,
        // starts at 392, so the port's last two columns show it.
        QCOMPARE(right.rgb(), QColor("#ff9a3c").rgb());
        // The top border ends at 64, where the port begins. The picture is clear there, so it
        // brings no background of its own.
        QCOMPARE(field.snapshot().pixelColor(port.width() / 2, 0).alpha(), 0);

        // The picture stays while the text changes underneath.
        field.set_text("Newydd");
        // The picture is not taken again when the text changes.
        QCOMPARE(differing(still, stage.render().copy(port)), 0);

        field.unfreeze();
        QVERIFY(!field.frozen());
        QVERIFY(input(stage)->isVisible());
        QVERIFY(!picture->isVisible());

        // Unfrozen before the picture came: it never shows.
        field.freeze();
        // This also has to cancel a picture still on its way. The render and the event turn that
        // follow give a late one its chance to arrive.
        field.unfreeze();
        stage.render();
        QCoreApplication::processEvents();
        QVERIFY(!field.frozen());
        QVERIFY(input(stage)->isVisible());
    }

    void a_field_lives_once_on_the_stage()
    {
        NativeText field;
        field.set_fontSize(25);
        field.set_width(300);
        field.set_x(12);
        // Held by pointer so that the stage can be destroyed while the field lives on.
        auto stage = std::make_unique<TextStage>();
        QVERIFY(stage->load("controls/text", "NativeTextView", "field", &field));
        QVERIFY(field.on_stage());
        field.freeze();
        QTRY_VERIFY(field.frozen());

        // Destroying the stage releases the field for good, and the frozen state and the picture
        // go with it.
        stage.reset();
        QVERIFY(!field.on_stage());
        QVERIFY(field.released());
        QVERIFY(!field.frozen());
        QVERIFY(field.snapshot().isNull());

        // Placed again: refused, and no input shows.
        TraceCapture traces;
        const QRect port = field.view_port();
        TextStage again;
        // Loading the view still succeeds. It is the field that refuses, which shows in its state,
        // the hidden input and the trace.
        QVERIFY(again.load("controls/text", "NativeTextView", "field", &field));
        QVERIFY(!field.on_stage());
        QVERIFY(!input(again)->isVisible());
        QVERIFY(traces.contains("[NativeText] a removed field is not placed again"));
        field.set_x(100);
        // A released field keeps its last layout, so the new x does not move the port.
        QCOMPARE(field.view_port(), port);
    }
};

// Fonts and Quick windows need a GUI application, so the plain core one would not do here.
QTEST_MAIN(TestNativeText)
#include "test_native_text.moc"
