#pragma once

#include <QObject>
#include <QUrl>
#include <QList>

// Opens an address outside the app: the browser or a store.
class Browser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool open(const QUrl& url) = 0;

signals:
    void opened(const QUrl& url);
};

// Qt's desktop services.
class DesktopBrowser : public Browser {
    Q_OBJECT
public:
    using Browser::Browser;
    bool open(const QUrl& url) override;
};

// Records the addresses instead of opening them.
class RecordingBrowser : public Browser {
    Q_OBJECT
public:
    using Browser::Browser;
    bool open(const QUrl& url) override
    {
        urls << url;
        emit opened(url);
        return true;
    }
    QList<QUrl> urls;
};
