// The memo reminder dialog: its switches, the sound picked with "...", and
// 试听, which plays a sound file and opens any other file the user picked.
#include "support/TestHome.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "platform/Shell.h"
#include "platform/SoundPlayer.h"
#include "records/MemoReminderDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

namespace {
// Creates the missing folders first, since QFile::open doesn't make them, and returns the path so
// that a call can stand where the path is needed.
QString touchFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
}
} // namespace

class TestMemoReminderDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestHome::reset(); }
    // The hooks are set for the whole program and their lambdas capture a test's local variables
    // by reference. They must be removed before another test runs. Qt Test calls cleanup() even
    // when a test fails half way.
    void cleanup()
    {
        SoundPlayer::setHook(nullptr);
        Shell::setHandler({});
        MemoReminderDialog::setFilePicker({});
    }

    // Starts from the dialog's default, the single reminder on. Ticking one switch unticks the
    // other and moves the enabled boxes along, but unticking a switch doesn't tick its partner.
    void switchesExcludeEachOther()
    {
        MemoReminderDialog d(nullptr);
        QVERIFY(d.onceCheck->isChecked());
        QVERIFY(!d.intervalCheck->isChecked());
        QVERIFY(!d.intervalEdit->isEnabled());
        d.intervalCheck->click();
        QVERIFY(!d.onceCheck->isChecked());
        QVERIFY(d.intervalEdit->isEnabled() && d.windowStartEdit->isEnabled() && d.windowEndEdit->isEnabled());
        QVERIFY(!d.onceDateEdit->isEnabled());
        d.onceCheck->setChecked(true);  // a change by the caller counts too
        QVERIFY(!d.intervalCheck->isChecked());
        d.onceCheck->click();
        QVERIFY(!d.onceCheck->isChecked() && !d.intervalCheck->isChecked()); // both may be off
        QCOMPARE(d.intervalEdit->value(), 60);
        QCOMPARE(d.intervalEdit->minimum(), 0);
    }

    void soundsPlayOtherFilesOpen()
    {
        QStringList played, opened;
        SoundPlayer::setHook([&](const QString& p) {
            // Calls with an empty path are left out, so the list counts just the files that were
            // to be played.
            if (!p.isEmpty()) played << p;
        });
        Shell::setHandler([&](const QUrl& u) {
            opened << u.toLocalFile();
            return true;
        });
        const QString sound = touchFile(TestHome::path() + "s/ding.wav");
        const QString program = touchFile(TestHome::path() + "bin/remind.sh");
        QString next = sound;
        // The picker reads next through a reference, so assigning next changes what the following
        // click on "..." returns.
        MemoReminderDialog::setFilePicker([&](QWidget*, const QString&, const QString&) { return next; });
        MemoReminderDialog d(nullptr);
        QVERIFY(TestWidgets::clickButton(&d, "..."));
        QCOMPARE(d.soundPath, sound);
        // The box shows the bare file name, while soundPath keeps the full path that 试听 needs.
        QCOMPARE(d.soundFileEdit->text(), QString("ding.wav"));
        QVERIFY(TestWidgets::clickButton(&d, "试听"));
        QCOMPARE(played, QStringList{sound});
        QVERIFY(opened.isEmpty());

        // The script isn't a sound, so it goes to the shell handler with its full path and the
        // count of played sounds stays at 1.
        next = program;
        QVERIFY(TestWidgets::clickButton(&d, "..."));
        QVERIFY(TestWidgets::clickButton(&d, "试听"));
        QCOMPARE(opened, QStringList{program});
        QCOMPARE(played.size(), 1);

        // A pick that names no file changes nothing; a path that is gone plays nothing.
        next = TestHome::path() + "gone.wav";
        QVERIFY(TestWidgets::clickButton(&d, "..."));
        QCOMPARE(d.soundPath, program);
        QFile::remove(program);
        QVERIFY(TestWidgets::clickButton(&d, "试听"));
        QCOMPARE(opened.size(), 1);
    }
};

QM_TEST_MAIN(TestMemoReminderDialog)
#include "tst_memoreminderdialog.moc"
