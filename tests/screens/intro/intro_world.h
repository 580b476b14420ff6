#pragma once

#include "core/global_object.h"
#include "platform/file_area.h"
#include "platform/http.h"
#include "platform/manual_clock.h"
#include "support/scripted_monitor.h"
#include "support/screen_world.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QColor>
#include <QDomDocument>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// A promo row of a test catalogue; an empty android action leaves the element out.
struct PromoRow {
    QString name;
    QString picture; // file name under img/ on the server
    QString btn;
    QString action;
    QString android_action;
};

// The home screen's surroundings in temporary folders: bundle, storage, the real content
// server serving small generated PNGs, the app state and a manual clock.
struct IntroWorld : ScreenWorld {
    // Starts the server and the app state in the given language ("Apple" gives ios), online.
    bool start(const QString& language = "en", const QString& manufacturer = "Android")
    {
        ScriptedMonitor* monitor = start_world(language, manufacturer);
        if (monitor)
            monitor->report(true);
        return monitor;
    }

    static QByteArray png(QColor colour, QSize size = QSize(60, 30))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return png_bytes(image);
    }
    // A picture the server serves at img/<name>.
    void serve_picture(const QString& name, QColor colour = Qt::cyan)
    {
        QVERIFY(write_file(content_dir.path(), "img/" + name, png(colour)));
    }
    // The promo catalogue of a language, in the bundle, its pictures on the server.
    void ship_promos(const QString& language, const QList<PromoRow>& rows)
    {
        QString xml = "<promos><timestamp>0</timestamp>";
        for (const PromoRow& r : rows) {
            xml += "<promo><promo_name>" + r.name.toHtmlEscaped() + "</promo_name><promo_img>" +
                   server.url("img/" + r.picture).toString() + "</promo_img><promo_btn>" + r.btn.toHtmlEscaped() +
                   "</promo_btn><promo_action>" + r.action.toHtmlEscaped() + "</promo_action>";
            if (!r.android_action.isEmpty())
                xml += "<promo_action_android>" + r.android_action.toHtmlEscaped() + "</promo_action_android>";
            xml += "</promo>";
        }
        xml += "</promos>";
        QVERIFY(write_file(bundle_dir.path(), "xml/promo_" + language + ".xml", xml.toUtf8()));
    }
    // Requests the server logged for a path ("img/a.png").
    int gets(const QString& path)
    {
        int n = 0;
        for (const QString& line : server.log())
            if (line.startsWith("GET /" + path + " "))
                ++n;
        return n;
    }

    static QDomDocument texts(const QString& language)
    {
        const bool en = language == "en";
        QDomDocument doc;
        doc.setContent(QString("<language><timestamp>0</timestamp><season>1</season>"
                               "<lang_txt>%1</lang_txt><welcome_txt>%2</welcome_txt>"
                               "<signin_btn>%3</signin_btn><signout_btn>%4</signout_btn></language>")
                           .arg(en ? "Cymraeg" : "English", en ? "Welcome back:" : "Croeso nôl ",
                                en ? "Sign in" : "Logio mewn", en ? "Sign out" : "Logio allan"));
        return doc;
    }
};
