#include "controls/scroll/scroll_item.h"
#include "controls/scroll/windowed_repeater.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>
#include <memory>
#include <vector>

// The windowed repeater in a real QML scene: delegates only for the spans in the window, kept
// and given the next objects as the window moves, in model order, and a model whose objects
// go first leaves nothing to read.
class TestWindowedRepeater : public QObject {
    Q_OBJECT

    // n spans of 100 stacked from 0 (ScrollItem has the y and height the repeater reads).
    static std::vector<std::unique_ptr<ScrollItem>> spans(int n)
    {
        std::vector<std::unique_ptr<ScrollItem>> out;
        for (int i = 0; i < n; ++i)
            out.push_back(std::make_unique<ScrollItem>(QString(), QRectF(0, 100 * i, 10, 100)));
        return out;
    }
    static QList<QObject*> model_of(const std::vector<std::unique_ptr<ScrollItem>>& objects)
    {
        QList<QObject*> out;
        for (const auto& o : objects)
            out << o.get();
        return out;
    }

    struct Scene {
        QQmlEngine engine;
        std::unique_ptr<QObject> root;
        WindowedRepeater* repeater = nullptr;

        bool load()
        {
            WindowedRepeater::register_type();
            QQmlComponent c(&engine);
            c.setData("import QtQuick\nimport PibControls\nItem {\n"
                      "  WindowedRepeater { objectName: 'r'; windowHeight: 450; heightProperty: 'height'\n"
                      "    delegate: Item { required property var modelData; objectName: 'd'; y: modelData.y } } }\n",
                      QUrl("qrc:/test/Scene.qml"));
            root.reset(c.create());
            repeater = root ? root->findChild<WindowedRepeater*>("r") : nullptr;
            if (!repeater)
                qWarning() << c.errorString();
            return repeater;
        }
        // The shown delegates' objects, in the parent's child order.
        QList<QObject*> shown() const
        {
            QList<QObject*> out;
            for (QQuickItem* child : qobject_cast<QQuickItem*>(root.get())->childItems())
                if (child->objectName() == "d" && child->isVisible())
                    out << qvariant_cast<QObject*>(child->property("modelData"));
            return out;
        }
    };

private slots:
    void makes_what_is_in_the_window_and_keeps_it_for_the_next()
    {
        Scene s;
        QVERIFY(s.load());
        const auto objects = spans(1000);
        const QList<QObject*> model = model_of(objects);
        s.repeater->set_model(model);
        QCOMPARE(s.shown(), model.mid(0, 5));
        QCOMPARE(s.repeater->made(), 5);

        // Far down, then a little back up: the same five delegates, in model order.
        s.repeater->set_window_top(70000);
        QCOMPARE(s.shown(), model.mid(700, 5));
        s.repeater->set_window_top(69950);
        QCOMPARE(s.shown(), model.mid(699, 5));
        QCOMPARE(s.repeater->made(), 5);
        QCOMPARE(s.repeater->itemAt(700)->y(), 70000.0);
        QVERIFY(!s.repeater->itemAt(10));

        // Reach: a span counts until reach past its end.
        s.repeater->set_reach(150);
        s.repeater->set_window_top(70100);
        QCOMPARE(s.shown().first(), model.at(699));

        // A restacking is read when `layout` changes: the first span now covers the window.
        objects[0]->set_height(1000);
        s.repeater->set_window_top(0);
        s.repeater->set_layout(1);
        QCOMPARE(s.shown(), model.mid(0, 5));
    }

    void a_model_whose_objects_go_leaves_nothing_to_read()
    {
        Scene s;
        QVERIFY(s.load());
        auto objects = spans(20);
        s.repeater->set_model(model_of(objects));
        QCOMPARE(s.repeater->count(), 5);
        objects.clear();
        QCOMPARE(s.repeater->count(), 0);
        QVERIFY(s.repeater->model().isEmpty());
        s.repeater->set_window_top(300); // would read the objects that went
        s.repeater->set_layout(2);
        QCOMPARE(s.repeater->count(), 0);
    }
};

QTEST_MAIN(TestWindowedRepeater)
#include "test_windowed_repeater.moc"
