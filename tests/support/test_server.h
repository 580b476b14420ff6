#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// The real content server on 127.0.0.1, on a free port unless one is given.
class TestServer {
public:
    // extra_args: further options of the server. Its private state (uploads, outbox, accounts)
    // goes into a temporary folder of its own unless extra_args name a --state-dir.
    explicit TestServer(QString content_dir, QStringList extra_args = {});
    ~TestServer();

    // Starts the server; false (with a QTest warning) when it did not come up.
    bool start(int port = 0);
    void stop();
    bool running() const { return process_.state() == QProcess::Running; }

    int port() const { return port_; }
    QUrl url(const QString& path = QString()) const;
    // The request log lines printed so far ("GET /img/a.jpg 200 1234").
    QStringList log();

private:
    QString content_dir_;
    QStringList extra_args_;
    QTemporaryDir state_dir_;
    QProcess process_;
    int port_ = 0;
    QStringList log_;
};

// Writes a file under dir (making its folders); false when it could not.
bool write_file(const QString& dir, const QString& relative, const QByteArray& bytes);

// Collects trace lines while alive.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    QStringList lines;
    bool contains(const QString& line) const { return lines.contains(line); }
};
