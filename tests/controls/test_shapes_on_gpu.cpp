// The app's filled shapes drawn by the GPU renderer (OpenGL under Xvfb, as on a real display),
// where a path is filled from its triangles rather than painted: the language box's bubble tail,
// the spinner's arrowhead and the video list's play mark each show their fill colour inside.
// (An outline that ends with a line back to its first point was triangulated into nothing.)
#include "controls/language_box.h"
#include "controls/text/text_fit.h"
#include "core/global_object.h"
#include "screens/lists/list_picture.h"
#include "support/scripted_monitor.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestShapesOnGpu : public QObject {
    Q_OBJECT

    struct Stage {
        QQmlEngine engine;
        TextFit text_fit;
        QQuickWindow window;
        std::unique_ptr<QQuickItem> root;

        // The item named "view", if any, is given the box.
        bool load(const QByteArray& qml, QObject* box)
        {
            engine.rootContext()->setContextProperty(QStringLiteral("textFit"), &text_fit);
            QQmlComponent component(&engine);
            component.setData(qml, QUrl("qrc:/pib/controls/test_stage.qml"));
            root.reset(qobject_cast<QQuickItem*>(component.create()));
            if (!root) {
                qWarning() << component.errors();
                return false;
            }
            if (QQuickItem* view = root->findChild<QQuickItem*>("view"))
                view->setProperty("box", QVariant::fromValue(box));
            window.resize(640, 960);
            root->setSize({640, 960});
            root->setParentItem(window.contentItem());
            window.show();
            return QTest::qWaitForWindowExposed(&window);
        }
        // The one Shape on show.
        QQuickItem* shape() const
        {
            for (QQuickItem* item : root->findChildren<QQuickItem*>())
                if (item->inherits("QQuickShape") && item->isVisible())
                    return item;
            return nullptr;
        }
    };

    // The colour drawn at `at` (a point of `item`) is `expected`, give or take the edges' blending.
    static void expect_colour(const QImage& shot, QQuickItem* item, QPointF at, QColor expected)
    {
        const QPoint p = item->mapToScene(at).toPoint() * shot.devicePixelRatio();
        const QColor c = shot.pixelColor(p);
        const int off = qAbs(c.red() - expected.red()) + qAbs(c.green() - expected.green()) + qAbs(c.blue() - expected.blue());
        QVERIFY2(off < 24, qPrintable(QStringLiteral("%1 at (%2, %3), not %4").arg(c.name()).arg(p.x()).arg(p.y()).arg(expected.name())));
    }

private slots:
    void initTestCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
        QQuickWindow probe;
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QVERIFY2(probe.rendererInterface()->graphicsApi() != QSGRendererInterface::Software,
                 "a GPU renderer is wanted: run under a display (xvfb-run) without QT_QUICK_BACKEND=software");
    }

    // Each view's filled triangle shows its fill colour at a point inside it, clear of any
    // outline drawn round it.
    void fills_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QPointF>("inside");
        QTest::addColumn<QColor>("fill");
        // Below the bubble: the tail (0, 0), (36, 0), (4, 32).
        QTest::newRow("language box's bubble tail")
            << QByteArray("import QtQuick\nimport \"qrc:/pib/controls\"\n"
                          "Rectangle { color: \"white\"\n  LanguageBoxView { objectName: \"view\" } }\n")
            << QPointF(12, 20) << QColor("#8e6ee0");
        // The head at 12 o'clock points right, clear of the arc's round end.
        QTest::newRow("spinner's arrowhead")
            << QByteArray("import QtQuick\nimport \"qrc:/pib/controls\"\n"
                          "Rectangle { color: \"white\"\n  LoadingSpinView { x: 100; y: 100; width: 120; height: 120 } }\n")
            << QPointF(75, 18.7) << QColor("#ff9a3c");
        // The triangle (21, 15), (38, 26), (21, 37).
        QTest::newRow("video list's play mark")
            << QByteArray("import QtQuick\nimport \"qrc:/pib/screens/lists\"\n"
                          "Rectangle { color: \"white\"\n"
                          "  Item { width: 600; height: 300\n"
                          "    function spanInView(top, h) { return true }\n"
                          "    VideoInfo { modelData: ({ y: 0, visible: true, has_picture: true, takes_pointer: false,\n"
                          "      loader_visible: false, img_size: Qt.size(240, 180), img_holder: { picture_url: \"\" },\n"
                          "      lbl_1: \"\", size_texts: [] }) } } }\n")
            << QPointF(27, 26) << QColor("#4fb3ff");
    }
    void fills()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QPointF, inside);
        QFETCH(QColor, fill);
        ListPicture::register_type();
        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        global.init({dir.path(), "Android", QUrl(), QUrl()});
        LanguageBox box(global);
        box.show_message();
        Stage stage;
        QVERIFY(stage.load(qml, &box));
        QQuickItem* shape = stage.shape();
        QVERIFY(shape);
        expect_colour(stage.window.grabWindow(), shape, inside, fill);
    }
};

QTEST_MAIN(TestShapesOnGpu)
#include "test_shapes_on_gpu.moc"
