// Where the installation keeps its settings and accounts: QUILLMARCH_HOME,
// else beside the executable only in a portable copy, else the user's data
// folder; a build folder never becomes the data folder by accident.
#include "support/TestMain.h"

#include "platform/AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

class TestAppDir : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        home_ = TestHome::reset();
        QFile::remove(portableMarker());
    }
    void cleanup()
    {
        QFile::remove(portableMarker());
        TestHome::reset();
    }

    void homeVariableWins()
    {
        QFile marker(portableMarker());
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        ResetAppDir();
        QCOMPARE(AppDir(), home_);
        QCOMPARE(ConfigIniPath(), home_ + QStringLiteral("config.ini"));
    }

    void userDataFolderByDefault()
    {
        qunsetenv("QUILLMARCH_HOME");
        ResetAppDir();
        // The executable's folder is writable, yet without the marker it is
        // not the data folder.
        QVERIFY(QFileInfo(QCoreApplication::applicationDirPath()).isWritable());
        QCOMPARE(AppDir(), home_ + QStringLiteral("xdg-data/quillmarch/"));
        QVERIFY(QFileInfo(AppDir()).isDir());
    }

    void defaultUserDataFolder()
    {
        qunsetenv("QUILLMARCH_HOME");
        qunsetenv("XDG_DATA_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", (home_ + QStringLiteral("user")).toUtf8());
        ResetAppDir();
        const QString dir = AppDir();
        qputenv("HOME", oldHome);
        QCOMPARE(dir, home_ + QStringLiteral("user/.local/share/quillmarch/"));
    }

    void portableCopyKeepsItsDataBesideTheProgram()
    {
        qunsetenv("QUILLMARCH_HOME");
        QFile marker(portableMarker());
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        ResetAppDir();
        QCOMPARE(AppDir(), QDir(QCoreApplication::applicationDirPath()).absolutePath() + QStringLiteral("/"));
    }

private:
    static QString portableMarker() { return QCoreApplication::applicationDirPath() + QStringLiteral("/portable"); }
    QString home_;
};

QM_TEST_MAIN(TestAppDir)
#include "tst_appdir.moc"
