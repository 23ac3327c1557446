/*
 * Converts a word-processor file to HTML by running LibreOffice as a child process and waiting in
 * a local event loop. toHtml() checks the source, finds the binary, prepares the folders, then
 * starts the process; a 100 ms timer enforces the time limit and asks the caller whether to go on.
 * Failures of the real converter return an empty string and fill *error when one is given. A fake,
 * when set, replaces this whole path. The fake and the time limit are process-wide state without a
 * lock.
 */
#include "platform/DocConverter.h"

#include "platform/TempDir.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace {
DocConverter::Fake& converterFake()
{
    static DocConverter::Fake fake;
    return fake;
}

int& converterTimeout()
{
    static int ms = 120000;
    return ms;
}

QString converterBinary()
{
    // The first name found wins, so "soffice" is preferred when both are on PATH.
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return found;
    }
    return {};
}

// Returns the empty string itself, so a caller can set the message and leave in one statement;
// error may be null.
QString setConverterError(QString* error, const QString& text)
{
    if (error) *error = text;
    return {};
}
} // namespace

namespace DocConverter {

bool available()
{
    if (converterFake()) return true;
    return !converterBinary().isEmpty();
}

void setFakeForTests(Fake fake)
{
    converterFake() = std::move(fake);
}

void setTimeoutMs(int ms)
{
    // Zero or a negative value restores the default of 120000 ms.
    converterTimeout() = ms > 0 ? ms : 120000;
}

bool isConvertible(const QString& fileName)
{
    static const QStringList kinds = {QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("rtf"),
                                      QStringLiteral("odt")};
    // Only the part after the last dot counts, in any letter case: "Report.final.DOCX" gives
    // "docx".
    return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

QStringList converterArguments(const QString& sourceFile, const QString& outDir, const QString& profileDir)
{
    // Absolute paths only: a file name that begins with "-" never reads as an option.
    return {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(QFileInfo(profileDir).absoluteFilePath()).toString(),
            QStringLiteral("--headless"),
            QStringLiteral("--invisible"),
            QStringLiteral("--nologo"),
            QStringLiteral("--norestore"),
            QStringLiteral("--nodefault"),
            QStringLiteral("--nolockcheck"),
            QStringLiteral("--convert-to"),
            QStringLiteral("html"),
            QStringLiteral("--outdir"),
            QFileInfo(outDir).absoluteFilePath(),
            QFileInfo(sourceFile).absoluteFilePath()};
}

QString toHtml(const QString& sourceFile, const QString& outDir, QString* error)
{
    return toHtml(sourceFile, outDir, error, {});
}

QString toHtml(const QString& sourceFile, const QString& outDir, QString* error,
               const std::function<bool()>& keepGoing)
{
    if (error) error->clear();
    // Comes before the file, suffix and binary checks, so a fake also receives sources that those
    // would refuse.
    if (converterFake()) return converterFake()(sourceFile, outDir, error);

    const QFileInfo source(sourceFile);
    if (!source.isFile() || !source.isReadable())
        return setConverterError(error, QStringLiteral("无法读取文件：%1").arg(source.fileName()));
    if (!isConvertible(sourceFile))
        return setConverterError(error, QStringLiteral("不支持的文件类型：%1").arg(source.fileName()));
    const QString binary = converterBinary();
    if (binary.isEmpty())
        return setConverterError(error, QStringLiteral("没有找到 LibreOffice，无法转换 Word 文件。"));
    if (!QDir().mkpath(outDir))
        return setConverterError(error, QStringLiteral("无法创建临时文件夹。"));

    // A private profile per conversion: a running LibreOffice of the user is
    // neither asked nor disturbed, and nothing is left in the user's profile.
    const QString profile = TempDir() + QStringLiteral("soffice-profile-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(profile);

    QProcess process;
    process.setProgram(binary);
    process.setArguments(converterArguments(sourceFile, outDir, profile));
    // Error output joins standard output, so the single readAll() below collects both for the log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(10000)) {
        qWarning().noquote() << "DocConverter: cannot start" << binary << process.errorString();
        return setConverterError(error, QStringLiteral("无法启动 LibreOffice 转换文件。"));
    }

    // Waits in an event loop so the windows keep painting.
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The lambda captures locals by reference, which holds because the loop runs and ends inside
    // this function. The time limit is tested first, so keepGoing is not asked once it has passed;
    // an empty keepGoing means no cancelling.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (clock.elapsed() > converterTimeout()) {
            timedOut = true;
            loop.quit();
        } else if (keepGoing && !keepGoing()) {
            stopped = true;
            loop.quit();
        }
    });
    tick.start();
    // A process that already ended has sent its finished signal, and the loop would then sit idle
    // until the time limit or a cancel.
    if (process.state() != QProcess::NotRunning) loop.exec();
    tick.stop();
    // Still running here means the loop ended by timeout or cancel; the wait after the kill, up to
    // 5 seconds, lets the process end before its object is destroyed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    // Both cases are reported before the exit status is looked at, since a killed process would
    // otherwise show up as a general conversion failure.
    if (stopped) return setConverterError(error, QStringLiteral("已取消转换。"));
    if (timedOut) {
        qWarning().noquote() << "DocConverter: timed out after" << converterTimeout() << "ms";
        return setConverterError(error, QStringLiteral("转换文件超时。"));
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    // The expected page name drops just the last suffix: "a.b.docx" is looked for as "a.b.html" in
    // outDir.
    const QString html = QDir(outDir).absoluteFilePath(source.completeBaseName() + QStringLiteral(".html"));
    // A zero exit code alone is not enough: the page must also exist, or the caller would get a
    // path to nothing.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo(html).isFile()) {
        qWarning().noquote() << "DocConverter: conversion failed, exit" << process.exitCode() << output.left(2000);
        return setConverterError(error, QStringLiteral("无法转换文件：%1").arg(source.fileName()));
    }
    return html;
}

} // namespace DocConverter
