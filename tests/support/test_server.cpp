/*
 * Runs the content server as a child process for tests, and offers small helpers for writing files
 * and catching trace lines. start launches the process and reads its standard output until the
 * line with the port appears; url builds addresses from that port. The same output later carries
 * the request log, which log drains into a list that grows until the next start. stop kills the
 * process, and the destructor does so too.
 */
#include "support/test_server.h"

#include "core/diagnostics.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <sys/prctl.h>

#include <csignal>

TestServer::TestServer(QString content_dir, QStringList extra_args)
    : content_dir_(std::move(content_dir)), extra_args_(std::move(extra_args))
{
}

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start(int port)
{
#ifdef PIB_SERVER_BIN
    log_.clear();
    // Errors go straight to the test's own output, so the reads below see standard output only.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that aborts (a sanitizer report, a crash) takes its server with it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The state folder belongs to this object, so a stop followed by another start finds the same
    // state again.
    process_.start(QStringLiteral(PIB_SERVER_BIN),
                   QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--content"), content_dir_} +
                       extra_args_ +
                       (extra_args_.contains(QStringLiteral("--state-dir"))
                            ? QStringList{}
                            : QStringList{QStringLiteral("--state-dir"), state_dir_.path()}));
    if (!process_.waitForStarted(10000)) {
        qWarning("content server did not start");
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("^listening on http://[^:]+:(\\d+)/"));
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // Lines already buffered are taken first, as waitForReadyRead reports only new data. It
        // fails when the time is up or the process has ended, and both leave the loop.
        if (!process_.canReadLine() && !process_.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            const auto m = listening.match(line);
            if (m.hasMatch()) {
                port_ = m.captured(1).toInt();
                return true;
            }
        }
    }
    qWarning("content server did not report its port");
    stop();
    return false;
#else
    Q_UNUSED(port);
    qWarning("built without the content server");
    return false;
#endif
}

void TestServer::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(10000);
}

QUrl TestServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path));
}

QStringList TestServer::log()
{
    // The server writes a request's line after its reply has gone: wait until it is quiet.
    if (running()) {
        // Each arrival starts another wait; 25 ms without output ends it.
        while (process_.waitForReadyRead(25)) {
        }
    }
    // An unfinished last line stays in the buffer for the next call.
    while (process_.canReadLine())
        log_ << QString::fromUtf8(process_.readLine()).trimmed();
    return log_;
}

bool write_file(const QString& dir, const QString& relative, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A short write counts as a failure too.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TraceCapture::TraceCapture()
{
    set_trace_sink([this](const QString& line) { lines << line; });
}

TraceCapture::~TraceCapture()
{
    // The sink holds a pointer to this object, so it must be gone before lines is.
    set_trace_sink({});
}
