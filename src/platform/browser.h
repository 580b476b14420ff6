#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Opens an address outside the app: the browser or a store. Only web addresses and the two app
// stores' own schemes are opened; anything else (a catalogue comes from the network) is refused
// with a trace line.
class Browser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static bool is_allowed(const QUrl& url);

    // False when refused or when the platform could not open it.
    bool open(const QUrl& url);

signals:
    void opened(const QUrl& url);

protected:
    virtual bool open_url(const QUrl& url) = 0;
};

// Qt's desktop services.
class DesktopBrowser : public Browser {
    Q_OBJECT
public:
    using Browser::Browser;

protected:
    bool open_url(const QUrl& url) override;
};

// Records the addresses instead of opening them.
class RecordingBrowser : public Browser {
    Q_OBJECT
public:
    using Browser::Browser;
    QList<QUrl> urls;

protected:
    bool open_url(const QUrl& url) override
    {
        urls << url;
        return true;
    }
};
