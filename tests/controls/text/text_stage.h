/*
 * Builds a small QML scene around one view, shows it in a real window and drives it with synthetic
 * mouse and key events. load() has to succeed first, because it sets the view that find() searches
 * and fills the window that the input and render() work on. Items found by name go to tap(), which
 * clicks the middle of their area in the scene.
 */
#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

// A window with one view of the app's QML module on a plain background, offscreen: the view
// gets `property` = object once it is on the stage (in the window).
struct TextStage {
    // Declared first so that it is destroyed last: the root item goes before the window and the
    // engine that created it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    // Not owned; it belongs to the tree under root and is null until load() has created that.
    QQuickItem* view = nullptr;

    // import_dir: the view's folder under qrc:/pib/ ("controls/text").
    bool load(const QString& import_dir, const QString& view_name, const QString& property, QObject* object,
              QSize size = {640, 960})
    {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\n"
                                         "import \"qrc:/pib/%1\"\n"
                                         "Rectangle {\n"
                                         "  color: \"#ffffff\"\n"
                                         "  %2 { objectName: \"view\" }\n"
                                         "}\n")
                              .arg(import_dir, view_name)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/pib/%1/test_stage.qml").arg(import_dir)));
        // create() gives null when the QML has errors, for example an unknown view name; they are
        // printed and load() returns false.
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            qWarning() << component.errors();
            return false;
        }
        view = root->findChild<QQuickItem*>(QStringLiteral("view"));
        window.resize(size);
        root->setSize(size);
        // This sets only the visual parent; root still owns the item.
        root->setParentItem(window.contentItem());
        view->setProperty(qPrintable(property), QVariant::fromValue(object));
        window.show();
        window.requestActivate();
        // Key events need an active window, so being exposed is not enough.
        return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowActive(&window);
    }
    QImage render() { return window.grabWindow(); }
    QQuickItem* find(const QString& name, int nth = 0) const
    {
        const QList<QQuickItem*> all = view->findChildren<QQuickItem*>(name);
        // An nth past the end gives null instead of failing.
        return all.value(nth, nullptr);
    }
    QRectF scene_rect(const QQuickItem* item) const
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    void tap(const QQuickItem* item)
    {
        QTest::mouseClick(&window, Qt::LeftButton, {}, scene_rect(item).center().toPoint());
    }
    void type(const QString& text)
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, &window, key_of(c), QString(c), Qt::NoModifier);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&window, k, modifiers);
    }
    static Qt::Key key_of(QChar c)
    {
        const QChar upper = c.toUpper();
        // Qt's key codes for these characters equal their character codes, so 'a' becomes 'A',
        // which is Qt::Key_A. Others, such as 'ô', get Key_unknown and arrive only through the
        // event's text.
        if ((upper >= u'A' && upper <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' || c == u'-')
            return Qt::Key(upper.unicode());
        return Qt::Key_unknown;
    }
};
