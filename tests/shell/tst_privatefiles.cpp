// Everything the program writes in its data folder is the user's alone
// (files 0600, folders 0700), whatever the umask: a session of the real
// windows (the lock, the log, the main window with every page, the copies of
// its resources, a calendar type with its picture, a contact photo copied
// into the photo folder, an automatic backup, an attachment), then a walk of
// the whole folder.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactPhotosPage.h"
#include "contacts/Contacts.h"
#include "contacts/ContactEditor.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/FileRoutines.h"
#include "core/InstanceGuard.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/AttachmentKeepDialog.h"
#include "platform/AppDir.h"
#include "platform/DebugLog.h"
#include "platform/IniFile.h"
#include "schedule/CalendarTypeStore.h"
#include "schedule/CalendarTypesDialog.h"
#include "schedule/CalendarStyleDialog.h"
#include "shell/MainWindow.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Every file and folder below AppDir() that others may read, with its mode.
// The test home's own XDG folders (the settings of the desktop, made by the
// test's set-up) are not the program's data.
QStringList openToOthers()
{
    QStringList out;
    QDirIterator it(AppDir(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        if (fi.isSymLink() || path.mid(AppDir().size()).startsWith(QLatin1String("xdg-"))) continue;
        const int mode = modeOf(path);
        const int expected = fi.isDir() ? 0700 : 0600;
        if ((mode & 0077) != 0 || (mode & expected) != expected)
            out << QStringLiteral("%1 %2").arg(QString::number(mode, 8), path.mid(AppDir().size()));
    }
    return out;
}

// The user's own files, outside the data folder.
QString outsideFolder()
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

QString writePicture(const QString& name, const QColor& color)
{
    const QString path = outsideFolder() + QStringLiteral("pictures/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(color);
    img.save(path);
    return path;
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        umaskBefore_ = ::umask(022);
    }
    void cleanup()
    {
        ::umask(umaskBefore_);
        CalendarStyleDialog::pictureChooser() = nullptr;
        ContactFileDialogs::openPicture = nullptr;
    }

    void everythingWrittenInTheDataFolderIsPrivate()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2026, 5, 6), QTime(9, 10, 11)));
        // A log of an earlier version, readable by others, becomes private.
        {
            QFile old(DebugLog::path());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older\n");
        }
        QVERIFY(QFile::setPermissions(DebugLog::path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadGroup | QFileDevice::ReadOther));
        DebugLog::install();
        InstanceGuard guard;
        QCOMPARE(guard.take(), InstanceGuard::Result::Acquired);

        SharedServices services;
        InstallModules();
        MainWindow w;
        TestAccount acc("private", false);
        QVERIFY(w.openAccount(acc.path(), false));
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (ViewKind kind : ModuleRegistry::views()) {
            QVERIFY(w.showView(kind));
            QCoreApplication::processEvents();
        }
        qWarning("a line for the log");
        QVERIFY(QFileInfo::exists(DebugLog::path()));
        QVERIFY(Backup::autoBackupTick());

        // A calendar type with a picture of its own.
        const QString png = writePicture("日历图.png", Qt::red);
        CalendarStyleDialog::pictureChooser() = [png](QWidget*, const QString&) { return png; };
        {
            CalendarTypesDialog types(&w);
            types.show();
            WhenShown<CalendarStyleDialog> editor([](CalendarStyleDialog* e) {
                e->nameEdit->setText(QStringLiteral("私人"));
                e->pickPicture();
                e->okButton->click();
            });
            types.newButton->click();
            QVERIFY(editor.fired());
        }
        QVERIFY(QFileInfo::exists(CalendarTypeStore::styleFolder() + QStringLiteral("私人.png")));

        // A contact whose photo is copied into the account's photo folder.
        const QString jpg = writePicture("照片.jpg", Qt::green);
        ContactFileDialogs::openPicture = [jpg](QWidget*) { return jpg; };
        auto* e = qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(0));
        QVERIFY(e);
        qobject_cast<QLineEdit*>(e->columnControl(QStringLiteral("uname")))->setText(QStringLiteral("甲"));
        e->pageTabs->setCurrentWidget(e->photosPage);
        {
            WhenShown<AttachmentKeepDialog> kind([](AttachmentKeepDialog* d) {
                d->copyRadio->setChecked(true);
                d->accept();
            });
            e->photosPage->addPhoto();
            QVERIFY(kind.fired());
        }
        QVERIFY(TestWidgets::triggerAction(e, QStringLiteral("保存")));
        QStringList photos = QDir(Account().photoDir).entryList(QDir::Files);
        QCOMPARE(photos.size(), 1);
        e->close();

        // An attachment copied into the account's attachment folder.
        QVERIFY(CopyFolder(png, Account().attachDir));
        QVERIFY(QFileInfo::exists(Account().attachDir + QStringLiteral("日历图.png")));

        QCOMPARE(openToOthers(), QStringList());
        QVERIFY(boxes.texts().isEmpty());
        w.hide();
    }

    // The helper itself: a private copy replaces the target in one step;
    // elsewhere a copy keeps what the umask gives (an export handed on).
    void privateCopyAndSharedExport()
    {
        const QString source = writePicture("a.png", Qt::blue);
        const QString inside = AppDir() + QStringLiteral("res/new/a.png");
        QString why;
        QVERIFY(CopyPrivateFile(source, inside, &why));
        QCOMPARE(modeOf(inside), 0600);
        QCOMPARE(modeOf(AppDir() + QStringLiteral("res/new")), 0700);
        // Over an existing file of another mode.
        QVERIFY(QFile::setPermissions(inside, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        QVERIFY(CopyPrivateFile(source, inside));
        QCOMPARE(modeOf(inside), 0600);
        // A missing source leaves the target as it was and says why.
        QVERIFY(!CopyPrivateFile(outsideFolder() + QStringLiteral("missing.png"), inside, &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(QFileInfo::exists(inside));

        const QString outside = outsideFolder() + QStringLiteral("export/a.bin");
        QVERIFY(QDir().mkpath(QFileInfo(outside).absolutePath()));
        QVERIFY(WriteBinaryFile(outside, "x"));
        QCOMPARE(modeOf(outside), 0644);
        QVERIFY(WriteBinaryFile(AppDir() + QStringLiteral("inside.bin"), "x"));
        QCOMPARE(modeOf(AppDir() + QStringLiteral("inside.bin")), 0600);
    }

    // Settings an earlier version left readable by others become the
    // user's alone when the program starts, before it writes them.
    void settingsOfAnEarlierVersionBecomePrivateAtStart()
    {
        const QString home = TestHome::path();
        {
            IniFile ini(ConfigIniPath());
            ini.writeString(QStringLiteral("SYS"), QStringLiteral("ROWH"), QStringLiteral("20"));
        }
        QVERIFY(QFile::setPermissions(ConfigIniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(modeOf(ConfigIniPath()), 0644);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLMARCH_HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "xdg-config");
        env.insert("XDG_DATA_HOME", home + "xdg-data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QM_BINARY_DIR "/quillmarch"));
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(InstanceGuard::lockFilePath()), 60000);
        QCOMPARE(modeOf(ConfigIniPath()), 0600);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(modeOf(ConfigIniPath()), 0600);
    }

private:
    mode_t umaskBefore_ = 022;
};

QM_TEST_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
