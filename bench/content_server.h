#pragma once

// The reference content server as the benchmarks run it (PIB_SERVER_BIN): a process on a
// loopback port serving content folders, its request lines collected.

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

class ContentServer {
public:
    // `more`: further options of the server.
    bool start(const QStringList& content, int port, const QString& state, const QStringList& more = {})
    {
        QStringList args = QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--state-dir"), state} + more;
        for (const QString& folder : content)
            args << QStringLiteral("--content") << folder;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(PIB_SERVER_BIN), args);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && process_.waitForReadyRead(200)) {
            while (process_.canReadLine()) {
                static const QRegularExpression listening(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)/"));
                const auto m = listening.match(QString::fromUtf8(process_.readLine()));
                if (m.hasMatch()) {
                    port_ = m.captured(1).toInt();
                    return true;
                }
            }
        }
        return false;
    }
    void stop()
    {
        process_.kill();
        process_.waitForFinished();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    int port() const { return port_; }
    // The catalogue requests since the last call ("GET /xml/versions.xml 200").
    QStringList catalogue_requests()
    {
        process_.waitForReadyRead(100);
        QStringList out;
        for (const QString& line : QString::fromUtf8(process_.readAllStandardOutput()).split(u'\n')) {
            if (line.startsWith(QStringLiteral("GET /xml/")))
                out << line.section(u' ', 0, 2);
        }
        return out;
    }

private:
    QProcess process_;
    int port_ = 0;
};
