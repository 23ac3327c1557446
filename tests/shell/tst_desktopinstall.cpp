// `cmake --install` of the build under a prefix of the user's choosing (here
// a folder whose name holds a blank): the program and the update program side
// by side, the command in bin/, the application menu's entry (墨舟, Office
// and Calendar) that starts the installed program, and the icon in the
// hicolor theme. The installed program starts, runs as the installed file,
// and a second start through the menu entry's command hands over and ends.
#include "support/TestMain.h"

#include "core/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The desktop entry's keys of its [Desktop Entry] group, values unescaped
// as the desktop entry format's rules for strings say.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return keys;
    bool inGroup = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq <= 0 || line.startsWith(QLatin1Char('#'))) continue;
        QString value;
        const QString v = line.mid(eq + 1);
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
                const QChar c = v[++i];
                value += c == QLatin1Char('s') ? QStringLiteral(" ") : c == QLatin1Char('n') ? QStringLiteral("\n") : QString(c);
            } else {
                value += v[i];
            }
        }
        keys.insert(line.left(eq).trimmed(), value);
    }
    return keys;
}

// The arguments of an Exec value: double-quoted arguments with \", \`, \$
// and \\ escaped inside, separated by blanks.
QStringList execArguments(const QString& exec)
{
    QStringList out;
    QString current;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) current += exec[++i];
            else if (c == QLatin1Char('"')) quoted = false;
            else current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any) out << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out << current;
    return out;
}

QProcessEnvironment programEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLMARCH_HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/xdg-config");
    env.insert("XDG_DATA_HOME", home + "/xdg-data");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

} // namespace

class TestDesktopInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installPutsTheProgramWhereTheDesktopFindsIt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString prefix = dir.path() + QStringLiteral("/my programs");
        QString cmake = qEnvironmentVariable("QM_CMAKE");
        if (cmake.isEmpty()) cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY(!cmake.isEmpty());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        // Every rule is of the one unnamed component; installing it by name
        // writes its own manifest and leaves the one of the user's own
        // installation (install_manifest.txt) alone.
        install.start(cmake, {QStringLiteral("--install"), QStringLiteral(QM_BINARY_DIR), QStringLiteral("--component"),
                              QStringLiteral("Unspecified"), QStringLiteral("--prefix"), prefix});
        QVERIFY(install.waitForFinished(120000));
        const QString log = QString::fromLocal8Bit(install.readAll());
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, qPrintable(log));

        // The program and the update program side by side, runnable.
        const QString folder = prefix + QStringLiteral("/libexec/quillmarch/");
        for (const char* name : {"quillmarch", "update"}) {
            const QFileInfo fi(folder + QLatin1String(name));
            QVERIFY2(fi.isFile() && fi.isExecutable(), name);
        }
        // The command links to the program.
        const QFileInfo command(prefix + QStringLiteral("/bin/quillmarch"));
        QVERIFY(command.isSymLink());
        QCOMPARE(command.canonicalFilePath(), QFileInfo(folder + QStringLiteral("quillmarch")).canonicalFilePath());

        // The icon in the hicolor theme, a picture the desktop can draw.
        const QString icon = prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/quillmarch.svg");
        QVERIFY(QFileInfo::exists(icon));
        QVERIFY(!QIcon(icon).pixmap(48, 48).isNull());

        // The menu entry.
        const QMap<QString, QString> entry = desktopEntry(prefix + QStringLiteral("/share/applications/quillmarch.desktop"));
        QCOMPARE(entry.value("Type"), QStringLiteral("Application"));
        QCOMPARE(entry.value("Name"), QStringLiteral("墨舟"));
        QCOMPARE(entry.value("Icon"), QStringLiteral("quillmarch"));
        const QStringList categories = entry.value("Categories").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVERIFY(categories.contains("Office"));
        QVERIFY(categories.contains("Calendar"));
        const QStringList exec = execArguments(entry.value("Exec"));
        QCOMPARE(exec, QStringList{folder + QStringLiteral("quillmarch")});
        QCOMPARE(entry.value("TryExec"), folder + QStringLiteral("quillmarch"));
        // Every line is a group, a comment or key=value.
        QFile raw(prefix + QStringLiteral("/share/applications/quillmarch.desktop"));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(raw.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        for (const QString& line : lines) QVERIFY2(line.startsWith('[') || line.contains('='), qPrintable(line));
        // Removing it again: the manifest names every file put there.
        QFile manifest(QStringLiteral(QM_BINARY_DIR "/install_manifest_Unspecified.txt"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QString installed = QString::fromUtf8(manifest.readAll());
        for (const QString& file : {folder + "quillmarch", folder + "update", prefix + "/bin/quillmarch", icon,
                                    prefix + "/share/applications/quillmarch.desktop"})
            QVERIFY2(installed.contains(file), qPrintable(file));

        // The installed program starts (by its command) and runs as the
        // installed file; a second start by the menu entry's command hands
        // over to it and ends.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess first;
        first.setProcessEnvironment(programEnvironment(home.path()));
        first.start(command.filePath(), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.path() + QStringLiteral("/quillmarch.lock")), 60000);
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(first.processId())).canonicalFilePath(),
                 QFileInfo(folder + QStringLiteral("quillmarch")).canonicalFilePath());
        QProcess second;
        second.setProcessEnvironment(programEnvironment(home.path()));
        second.start(exec.first(), {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QM_TEST_MAIN(TestDesktopInstall)
#include "tst_desktopinstall.moc"
