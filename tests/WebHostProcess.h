#pragma once
// qvwebhost, the program beside the running test program, started on a free loopback port: the
// one launcher of the web-host tests, the client's journey through a host and its benchmark.
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class WebHostProcess {
public:
    ~WebHostProcess() { stop(); }

    // Starts the host with the arguments after "--port 0"; its base address, or empty with the
    // reason in error when it did not come up.
    QString start(const QStringList& extraArgs, QString& error, int readyWaitMs = 10000) {
        const QString bin = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        process_.setProgram(bin + QStringLiteral("/qvwebhost"));
        process_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArgs);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(10000)) {
            error = QStringLiteral("qvwebhost did not start: ") + process_.errorString();
            return QString();
        }
        static const QRegularExpression serving(QStringLiteral("serving on (http://\\S+)"));
        QString seen;
        while (process_.waitForReadyRead(readyWaitMs)) {
            seen += QString::fromUtf8(process_.readAllStandardOutput());
            const QRegularExpressionMatch m = serving.match(seen);
            if (m.hasMatch())
                return m.captured(1);
        }
        error =
            QStringLiteral("qvwebhost did not come up: ") + seen + QString::fromUtf8(process_.readAllStandardError());
        return QString();
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    // Exit code after stop; -1 while running or after a crash.
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }

private:
    QProcess process_;
};
