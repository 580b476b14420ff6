#include "controls/confirm_message_box.h"
#include "controls/language_box.h"
#include "controls/simple_message_box.h"
#include "controls/text/text_fit.h"
#include "controls/text/text_stage.h"
#include "controls/update_message_box.h"
#include "core/global_object.h"
#include "platform/manual_clock.h"
#include "platform/screen_reader.h"
#include "screens/photo/photo_parts.h"
#include "support/scripted_monitor.h"
#include "support/shell_window.h"

#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QtTest>

// The boxes from the keyboard, offscreen, with Qt's key events: Tab and Shift+Tab move round
// the topmost box's own controls, Return presses the focused button or else the box's default
// one, Space the focused control; the focus is drawn as a ring. And what a screen reader finds
// in each box: its controls with their roles and names in the box's language.
class TestBoxKeys : public QObject {
    Q_OBJECT

    // The stage's engine with the app's text fitting, before load().
    static TextStage& fitted(TextStage& stage)
    {
        static TextFit fit;
        stage.engine.rootContext()->setContextProperty(QStringLiteral("textFit"), &fit);
        return stage;
    }
    static QQuickItem* focus(TextStage& stage) { return stage.window.activeFocusItem(); }
    // The control's focus ring, when drawn.
    static bool ringed(QQuickItem* control)
    {
        for (QQuickItem* child : control->childItems())
            if (child->objectName() == u"focus_ring" && child->isVisible())
                return true;
        return false;
    }
    // Some pixel of the app's ink within 12 pixels left of the rectangle, at its middle.
    static bool ink_left_of(const QImage& image, const QRectF& rect)
    {
        const int y = int(rect.center().y());
        for (int x = int(rect.left()) - 1; x >= int(rect.left()) - 12; --x)
            if (image.pixelColor(x, y) == QColor("#3a2a7a"))
                return true;
        return false;
    }
    static QString reading(QQuickItem* view) { return ScreenReader::read(view).text(); }
    static QString role_of(QQuickItem* item)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        return face ? QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(face->role())) : QString();
    }
    static QString name_of(QQuickItem* item)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        return face ? face->text(QAccessible::Name) : QString();
    }

private slots:
    void initTestCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
        QAccessible::setActive(true);
    }

    void question_from_the_keyboard()
    {
        SimpleMessageBox box;
        TextStage stage;
        QVERIFY(fitted(stage).load("controls", "SimpleMessageBoxView", "box", &box));
        QSignalSpy ok(&box, &SimpleMessageBox::ok_event);
        QSignalSpy cancel(&box, &SimpleMessageBox::cancel_event);
        // The box takes the focus once the event loop has run.
        const auto ask = [&] {
            box.show_message("Oes gyda ti gysylltiad gwe?", "Methu cysylltu gyda’r we", "Na", "Tria eto!");
            QCoreApplication::processEvents();
        };
        ask();
        QQuickItem* no = stage.find("cancel_btn");
        QQuickItem* yes = stage.find("ok_btn");
        // The box takes the keys as it opens; no ring until the keyboard moves the focus.
        QTRY_VERIFY(stage.find("panel")->hasActiveFocus());
        QVERIFY(!ringed(no) && !ringed(yes));

        stage.key(Qt::Key_Tab);
        QCOMPARE(focus(stage), no);
        QVERIFY(ringed(no) && !ringed(yes));
        // The ring is drawn in the app's ink, just outside the button.
        const QImage drawn = stage.render(); // lays the box out
        QVERIFY(ink_left_of(drawn, stage.scene_rect(no)));
        QVERIFY(save_shot(&stage.window, "box-keys-focus-cy"));
        stage.key(Qt::Key_Tab);
        QCOMPARE(focus(stage), yes);
        stage.key(Qt::Key_Tab);
        QCOMPARE(focus(stage), no);
        stage.key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focus(stage), yes);
        stage.key(Qt::Key_Backtab);
        QCOMPARE(focus(stage), no);
        stage.key(Qt::Key_Space);
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(ok.count(), 0);
        QVERIFY(!box.shown());

        // Return with no control focused: the default button, OK.
        ask();
        QTRY_VERIFY(stage.find("panel")->hasActiveFocus());
        stage.key(Qt::Key_Return);
        QCOMPARE(ok.count(), 1);
        // Return on the focused button presses that one.
        ask();
        QTRY_VERIFY(stage.find("panel")->hasActiveFocus());
        stage.key(Qt::Key_Tab);
        stage.key(Qt::Key_Enter);
        QCOMPARE(cancel.count(), 2);
        QCOMPARE(ok.count(), 1);
    }

    // Keys go to the box shown last only; when it goes, the one under it takes them.
    void only_the_topmost_box_takes_the_keys()
    {
        SimpleMessageBox question;
        ConfirmMessageBox notice;
        TextStage stage;
        QVERIFY(fitted(stage).load("controls", "SimpleMessageBoxView", "box", &question));
        // The notice's view over the question's.
        QQmlComponent over(&stage.engine);
        over.setData("import QtQuick\nimport \"qrc:/pib/controls\"\nConfirmMessageBoxView { z: 1 }",
                     QUrl("qrc:/pib/controls/test_over.qml"));
        std::unique_ptr<QQuickItem> notice_view(qobject_cast<QQuickItem*>(over.create()));
        QVERIFY(notice_view);
        notice_view->setProperty("box", QVariant::fromValue<QObject*>(&notice));
        notice_view->setParentItem(stage.root.get());
        QSignalSpy acknowledged(&notice, &ConfirmMessageBox::ok_event);
        QSignalSpy answered(&question, &SimpleMessageBox::ok_event);
        QSignalSpy cancelled(&question, &SimpleMessageBox::cancel_event);
        question.show_message("Rhybudd", "", "Na", "Ydw");
        notice.show_message("Llun wedi ei arbed", "", "Nôl");
        QVERIFY(notice.is_topmost() && !question.is_topmost());
        QTRY_VERIFY(notice_view->findChild<QQuickItem*>("panel")->hasActiveFocus());
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab})
            stage.key(key);
        QVERIFY(!stage.find("cancel_btn")->hasActiveFocus() && !stage.find("ok_btn")->hasActiveFocus());
        stage.key(Qt::Key_Space);
        QCOMPARE(acknowledged.count(), 1);
        QCOMPARE(answered.count() + cancelled.count(), 0);
        QVERIFY(!notice.shown());
        question.hide_message();
        question.show_message("Rhybudd", "", "Na", "Ydw");
        notice.show_message("Llun wedi ei arbed", "", "Nôl");

        notice.hide_message();
        QVERIFY(question.is_topmost());
        QTRY_VERIFY(stage.find("panel")->hasActiveFocus());
        stage.key(Qt::Key_Return);
        QCOMPARE(answered.count(), 1);
    }

    void notice_language_choice_and_share_options()
    {
        ConfirmMessageBox notice;
        TextStage notice_stage;
        QVERIFY(fitted(notice_stage).load("controls", "ConfirmMessageBoxView", "box", &notice));
        QSignalSpy acknowledged(&notice, &ConfirmMessageBox::ok_event);
        notice.show_message("Image saved successfully", "Your image has been saved.", "Thank you");
        QTRY_VERIFY(notice_stage.find("panel")->hasActiveFocus());
        notice_stage.key(Qt::Key_Return);
        QCOMPARE(acknowledged.count(), 1);

        // The first start's choice has no default: Tab to a language, Space chooses it.
        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        global.init({dir.path(), "Linux", QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/")});
        LanguageBox language(global);
        TextStage language_stage;
        QVERIFY(fitted(language_stage).load("controls", "LanguageBoxView", "box", &language));
        QSignalSpy chosen(&language, &LanguageBox::complete);
        language.show_message();
        QTRY_VERIFY(language_stage.find("panel")->hasActiveFocus());
        language_stage.key(Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        language_stage.key(Qt::Key_Tab);
        QCOMPARE(focus(language_stage), language_stage.find("cy_btn"));
        language_stage.key(Qt::Key_Tab);
        QCOMPARE(focus(language_stage), language_stage.find("en_btn"));
        language_stage.key(Qt::Key_Space);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(global.language(), QString("en"));

        // The share options' picture tiles take the focus and Space like buttons.
        PhotoOptions options;
        TextStage options_stage;
        QVERIFY(fitted(options_stage).load("screens/photo", "OptionBoxView", "box", &options));
        QSignalSpy mail(options.email_btn(), &BasicButton::clicked);
        options.show_options();
        QTRY_VERIFY(options_stage.find("panel")->hasActiveFocus());
        options_stage.key(Qt::Key_Tab);
        QCOMPARE(focus(options_stage), options_stage.find("save_btn"));
        QVERIFY(ringed(options_stage.find("save_btn")));
        options_stage.key(Qt::Key_Tab);
        options_stage.key(Qt::Key_Space);
        QCOMPARE(mail.count(), 1);
        options_stage.key(Qt::Key_Tab);
        QCOMPARE(focus(options_stage), options_stage.find("cancel_btn"));
    }

    // A screen reader finds each box as a dialog named by its title, and its buttons by their
    // labels, in the language of the texts.
    void boxes_read_aloud_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("ok");
        QTest::newRow("cy") << "Oes gyda ti gysylltiad gwe?" << "Na" << "Tria eto!";
        QTest::newRow("en") << "Do you have an internet connection?" << "Cancel" << "Try again";
    }
    void boxes_read_aloud()
    {
        QFETCH(QString, title);
        QFETCH(QString, cancel);
        QFETCH(QString, ok);
        SimpleMessageBox box;
        TextStage stage;
        QVERIFY(fitted(stage).load("controls", "SimpleMessageBoxView", "box", &box));
        box.show_message(title, "", cancel, ok);
        QCOMPARE(role_of(stage.view), QString("Dialog"));
        QCOMPARE(name_of(stage.view), title);
        const ScreenReader::Reading read = ScreenReader::read(stage.view);
        QVERIFY2(read.faults.isEmpty(), qPrintable(read.text()));
        // A screen reader's press is the button's click.
        QSignalSpy answered(&box, &SimpleMessageBox::ok_event);
        QAccessibleInterface* ok_face = QAccessible::queryAccessibleInterface(stage.find("ok_btn"));
        QVERIFY(ok_face->actionInterface());
        ok_face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(answered.count(), 1);
        box.show_message(title, "", cancel, ok);
        QCOMPARE(read.text(), QString("Dialog: %1\nButton: %2\nButton: %3\n").arg(title, cancel, ok));

        ManualClock clock;
        UpdateMessageBox update(clock);
        TextStage update_stage;
        QVERIFY(fitted(update_stage).load("controls", "UpdateMessageBoxView", "box", &update));
        update.show_message(title, "");
        QCOMPARE(name_of(update_stage.view), title);
        QCOMPARE(reading(update_stage.view), "Dialog: " + title + "\n");
    }
};

QTEST_MAIN(TestBoxKeys)
#include "test_box_keys.moc"
