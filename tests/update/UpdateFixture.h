#pragma once
// What the update program's window tests share: a local update host, an
// installation in the test's home (a portable copy: program and data in one
// folder) with a stand-in program that notes each start, and a running copy
// that answers "quit" on the single-instance socket.
#include "support/LocalHttpServer.h"
#include "support/MsgBoxAnswerer.h"

#include "core/AccountService.h"
#include "core/InstanceGuard.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "update/UpdateWindow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace updatetest {

inline QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder (hidden ones included) with its content.
inline QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// One entry of an update list; an empty text leaves its element out.
struct ListEntry {
    QByteArray fileName;
    QByteArray deskFile;
    QByteArray size;
    QByteArray sha256;
};

inline ListEntry entryFor(const QByteArray& fileName, const QByteArray& bytes, const QByteArray& deskFile = {})
{
    return {fileName, deskFile, QByteArray::number(bytes.size()), sha256Hex(bytes)};
}

inline QByteArray listXml(const QList<ListEntry>& entries)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdateList>\n";
    for (const ListEntry& e : entries) {
        xml += "  <File>";
        if (!e.fileName.isNull()) xml += "<FileName>" + e.fileName + "</FileName>";
        if (!e.deskFile.isNull()) xml += "<DeskFile>" + e.deskFile + "</DeskFile>";
        if (!e.size.isNull()) xml += "<Size>" + e.size + "</Size>";
        if (!e.sha256.isNull()) xml += "<Sha256>" + e.sha256 + "</Sha256>";
        xml += "</File>\n";
    }
    return xml + "</UpdateList>\n";
}

// The running copy: holds the lock and listens like the program does; on
// "quit" it notes what the updater had done by then, answers, and (when it
// agrees) lets go of its lock as an ending program does.
struct RunningCopy {
    std::unique_ptr<InstanceGuard> guard = std::make_unique<InstanceGuard>();
    bool agrees = true;
    bool endsAfterAgreeing = true;
    int quits = 0;
    std::function<void()> onQuit;

    bool start()
    {
        guard->setQuitHandler([this] {
            ++quits;
            if (onQuit) onQuit();
            if (agrees && endsAfterAgreeing)
                QTimer::singleShot(50, guard.get(), [this] { guard.reset(); });
            return agrees;
        });
        return guard->take() == InstanceGuard::Result::Acquired;
    }
};

inline void clearProxies()
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

// The stand-in program: each start adds `mark` to started.txt beside it.
inline QByteArray programScript(const QByteArray& mark)
{
    return "#!/bin/sh\necho " + mark + " >> \"$(dirname \"$0\")/started.txt\"\n";
}

inline void installProgram(const QString& folder, const QByteArray& mark)
{
    writeFile(folder + "quillmarch", programScript(mark));
    QFile::setPermissions(folder + "quillmarch", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadGroup | QFile::ExeGroup);
}

// The home of one test: settings pointing at the server, the program in place.
inline void prepareInstallation(LocalHttpServer& server)
{
    clearProxies();
    IniFile ini(ConfigIniPath());
    ini.writeString("WEB", "Update", server.url());
    ini.writeString("WEB", "UpdateRoot", server.url() + "upd/");
    ini.writeString("SYS", "BakPath", "bak");
    writeFile(AppDir() + "data/我的账户.lmz", "the account");
    writeFile(AppDir() + "bak/0101_我的账户.lmz", "a backup");
    installProgram(AppDir(), "old");
}

// The main program, when it starts in the home, opens a real account of its
// own, quietly (no start page, no automatic backup).
inline bool useRealAccount()
{
    const QString account = AccountService::pathForName(QStringLiteral("日常"));
    if (!AccountService::createAccountFile(account)) return false;
    IniFile ini(ConfigIniPath());
    ini.writeString("SYS", "dbfile", account);
    ini.writeBool("SYS", "showTopfrm", false);
    ini.writeBool("SYS", "AUTOBak", false);
    return true;
}

// 检查新版本 against an announced build; false when no answer came.
inline bool checkVersion(updater::UpdateWindow& w, LocalHttpServer& server, const QByteArray& versionFile)
{
    server.set("/soft.txt", {"200 OK", versionFile});
    QSignalSpy checked(&w, &updater::UpdateWindow::versionChecked);
    QTest::mouseClick(w.checkButton, Qt::LeftButton);
    return checked.wait(10000);
}

// 立即升级 with Yes to the question; false when the run did not end.
inline bool runUpdate(updater::UpdateWindow& w, MsgBoxAnswerer& boxes, int timeoutMs = 20000)
{
    boxes.queue(QMessageBox::Yes);
    QSignalSpy finished(&w, &updater::UpdateWindow::updateFinished);
    QTest::mouseClick(w.upgradeButton, Qt::LeftButton);
    return finished.count() > 0 || finished.wait(timeoutMs);
}

// The marks of the stand-in program's starts, waiting for the first one.
inline QByteArray startsOf(const QString& folder, int waitMs = 30000)
{
    // The started program writes its line some time after it starts, later
    // still on a busy machine: wait for a whole line.
    (void)QTest::qWaitFor([&] { return QFile::exists(folder + "started.txt") && readFile(folder + "started.txt").endsWith('\n'); },
                          waitMs);
    return QFile::exists(folder + "started.txt") ? readFile(folder + "started.txt") : QByteArray();
}

} // namespace updatetest
