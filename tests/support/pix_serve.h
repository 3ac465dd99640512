// The content tool's `serve` on a free loopback port, for tests that take a published tree from
// a real HTTPS server.
#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QString>
#include <QtTest/QTest>

namespace cellora::testing {

struct PixServe
{
    QProcess process;
    QString base; // https://127.0.0.1:PORT/api
    QList<QSslCertificate> trusted; // the certificate serve made for itself
    QString printed; // what it said, for a failure message

    ~PixServe()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    // Serves `tree` with `binary serve tree --port 0`, keeping the tool's certificate below
    // `dataHome`. False when it did not come up with an address and a certificate.
    bool start(const QString &binary, const QString &tree, const QString &dataHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dataHome);
        process.setProcessEnvironment(env);
        process.start(binary, {"serve", tree, "--port", "0"});
        if (!process.waitForStarted(10000))
            return false;
        QByteArray out;
        const bool answered = QTest::qWaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains("Press Ctrl+C") || process.state() == QProcess::NotRunning;
            },
            60000);
        printed = QString::fromUtf8(out);
        if (!answered)
            return false;
        const auto address = QRegularExpression("at (https://127\\.0\\.0\\.1:\\d+/api)/\n").match(printed);
        const auto certificate = QRegularExpression("Certificate: (\\S+) ").match(printed);
        if (!address.hasMatch() || !certificate.hasMatch())
            return false;
        base = address.captured(1);
        trusted = QSslCertificate::fromPath(certificate.captured(1));
        return true;
    }
};

} // namespace cellora::testing
