// The export wizard's run (导出 on its progress page) from the main window's
// File menu: the bar moves from the start, 退出 reads 取消 while the run
// goes on, 取消 stops it at any step and leaves the target folder or file as
// it was, and a run to its end writes the same bytes as the writers. A long
// run shows the shared progress with 取消 above the wizard from its start.
#include "exchange/ExportMenu.h"
#include "contacts/ContactRows.h"
#include "contacts/ContactsPageProgram.h"
#include "support/FixedClock.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"

#include "core/LongWork.h"
#include "core/DataModule.h"
#include "exchange/ICalWriter.h"
#include "exchange/VcardExportWizard.h"
#include "exchange/VcardCodec.h"
#include "exchange/VcardRows.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace ContactRows;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones too.
QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What the user sees of the wizard while its run goes on, looked at each
// time the run lets events through; presses 取消 once the bar reaches
// cancelAt (never when negative).
class RunWatch {
public:
    RunWatch(VcardExportWizard* d, int cancelAt) : d_(d), cancelAt_(cancelAt)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    int firstValue = -1;   // the bar when the run first let events through
    int firstMaximum = -1;
    QString exitText;      // 退出's text then
    bool nextEnabled = true;
    int highest = 0;
    bool pressed = false;

private:
    void look()
    {
        if (!d_->running()) return;
        if (firstValue < 0) {
            firstValue = d_->progressBar->value();
            firstMaximum = d_->progressBar->maximum();
            exitText = d_->exitButton->text();
            nextEnabled = d_->nextButton->isEnabled() || d_->backButton->isEnabled();
        }
        highest = std::max(highest, d_->progressBar->value());
        if (!pressed && cancelAt_ >= 0 && d_->progressBar->value() >= cancelAt_ && d_->exitButton->isEnabled()) {
            pressed = true;
            QTest::mouseClick(d_->exitButton, Qt::LeftButton);
        }
    }
    VcardExportWizard* d_;
    int cancelAt_;
    QTimer timer_;
};

constexpr int kContacts = 12;
constexpr int kItems = 15;
// Longer than any test runs: only work that shows its progress from its
// start shows one.
constexpr int kNeverMs = 3600 * 1000;

} // namespace

class TestExportWizardRun : public QObject, protected ContactsPageProgram {
    Q_OBJECT

    QTemporaryDir home_;
    int eventsEvery_ = 0;

    void clickOn(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        qputenv("HOME", home_.path().toLocal8Bit());
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        // Every step of a run lets the window's events through.
        eventsEvery_ = LongWork::eventsEveryMs;
        LongWork::eventsEveryMs = 0;
    }
    void cleanup()
    {
        LongWork::eventsEveryMs = eventsEvery_;
        VcardExportWizard::resetPicker();
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // vCard: three steps a contact (read, written, into the folder); 取消
    // while reading or writing leaves the folder as it was (an older card
    // of a contact's name unchanged, no staging folder); the run after it
    // writes each card as the codec does.
    void vcardCancelAndRun_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("while reading") << 3;
        QTest::newRow("while writing") << kContacts + 4;
    }
    void vcardCancelAndRun()
    {
        QFETCH(int, cancelAt);
        QVERIFY(startProgram("cards"));
        const qint64 g = addGroup("朋友");
        for (int i = 0; i < kContacts; ++i)
            addContact(QStringLiteral("客户%1").arg(i), i % 2 ? g : 0, {{"umtel", QStringLiteral("139%1").arg(i)}});
        const QString out = home_.path() + QStringLiteral("/cards");
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        {
            QFile old(out + QStringLiteral("/客户0.vcf"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old card");
        }
        const QStringList before = entriesIn(out);

        runFileMenuCommand(main_.get(), QStringLiteral("exportContactsVCard"), [&](QDialog* w) {
            auto* d = qobject_cast<VcardExportWizard*>(w);
            QVERIFY(d);
            const QModelIndex i = d->folders->index(out);
            d->folderTree->scrollTo(i);
            d->folderTree->setCurrentIndex(i);
            clickOn(d->nextButton);
            clickOn(d->nextButton);
            QCOMPARE(d->nextButton->text(), QStringLiteral("导出"));
            {
                RunWatch watch(d, cancelAt);
                clickOn(d->nextButton);
                QVERIFY(watch.pressed);
                QCOMPARE(watch.firstValue, 0);
                QCOMPARE(watch.firstMaximum, 3 * kContacts);
                QCOMPARE(watch.exitText, QStringLiteral("取消"));
                QVERIFY(!watch.nextEnabled);
                QVERIFY(watch.highest < 2 * kContacts + 1);
            }
            // Stopped: the folder as it was, the page ready to export again.
            QVERIFY(d->isVisible());
            QVERIFY(!d->running());
            QCOMPARE(entriesIn(out), before);
            QCOMPARE(fileBytes(out + QStringLiteral("/客户0.vcf")), QByteArray("old card"));
            QCOMPARE(d->progressBar->value(), 0);
            QCOMPARE(d->exitButton->text(), QStringLiteral("退出(&E)"));
            QCOMPARE(d->nextButton->text(), QStringLiteral("导出"));
            QVERIFY(d->nextButton->isEnabled());
            QVERIFY(d->backButton->isEnabled());

            // The whole run.
            {
                RunWatch watch(d, -1);
                clickOn(d->nextButton);
                QCOMPARE(watch.firstValue, 0);
                QVERIFY(watch.highest > 2 * kContacts);
            }
            QCOMPARE(d->nextButton->text(), QStringLiteral("完成"));
            QCOMPARE(d->exitButton->text(), QStringLiteral("退出(&E)"));
            QCOMPARE(d->progressBar->value(), d->progressBar->maximum());
            clickOn(d->nextButton);
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(boxes_->count(), 0);
        QVector<VcardContact> rows;
        QVERIFY(VcardRows::read(Db(), QStringLiteral("nodetype=2"), {}, rows));
        QCOMPARE(rows.size(), kContacts);
        QStringList expected;
        for (const VcardContact& c : rows) {
            const QString name = c.uname + QStringLiteral(".vcf");
            expected << name;
            QCOMPARE(fileBytes(out + QLatin1Char('/') + name), VcardCodec::write21(c));
        }
        expected.sort();
        QCOMPARE(entriesIn(out), expected);
    }

    // iCalendar: two steps a row (read, written); 取消 while reading or
    // writing leaves an older file of the name unchanged and nothing beside
    // it; 退出 then closes the dialog; a new run writes the writer's bytes.
    void icalendarCancelAndRun_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("while reading") << 2;
        QTest::newRow("while writing") << kItems + 3;
    }
    void icalendarCancelAndRun()
    {
        QFETCH(int, cancelAt);
        FixedClock clock(QDateTime(QDate(2024, 6, 3), QTime(9, 30)));
        QVERIFY(startProgram("ical"));
        for (int i = 0; i < kItems; ++i)
            QVERIFY(Db().exec(QStringLiteral("insert into rctable (rctitle, startdate, enddate, groupid) values (?, ?, ?, 0)"),
                              {QStringLiteral("日程 %1; 与客户讨论").arg(i),
                               QStringLiteral("2024-06-%1 09:00:00").arg(1 + i % 20, 2, 10, QLatin1Char('0')),
                               QStringLiteral("2024-06-%1 10:30:00").arg(1 + i % 20, 2, 10, QLatin1Char('0'))}));
        const QString folder = home_.path() + QStringLiteral("/cal");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString cal = folder + QStringLiteral("/cal.ics");
        {
            QFile old(cal);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        VcardExportWizard::pickSave = [&](QWidget*, const QString&, const QString&) { return cal; };
        boxes_->queue(QMessageBox::Yes);  // 文件已经存在，确认覆盖吗？

        auto startRun = [&](VcardExportWizard* d) {
            clickOn(d->fileButton);
            clickOn(d->nextButton);
            d->allRecords->setChecked(true);
            clickOn(d->nextButton);
            QCOMPARE(d->nextButton->text(), QStringLiteral("导出"));
        };
        runFileMenuCommand(main_.get(), QStringLiteral("exportScheduleICalendar"), [&](QDialog* w) {
            auto* d = qobject_cast<VcardExportWizard*>(w);
            QVERIFY(d);
            startRun(d);
            {
                RunWatch watch(d, cancelAt);
                clickOn(d->nextButton);
                QVERIFY(watch.pressed);
                QCOMPARE(watch.firstValue, 0);
                QCOMPARE(watch.firstMaximum, 2 * kItems);
                QCOMPARE(watch.exitText, QStringLiteral("取消"));
                QVERIFY(!watch.nextEnabled);
            }
            QVERIFY(d->isVisible());
            QCOMPARE(entriesIn(folder), QStringList{"cal.ics"});
            QCOMPARE(fileBytes(cal), QByteArray("old"));
            QCOMPARE(d->progressBar->value(), 0);
            QCOMPARE(d->exitButton->text(), QStringLiteral("退出(&E)"));
            QVERIFY(d->nextButton->isEnabled());
            clickOn(d->exitButton);
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(fileBytes(cal), QByteArray("old"));

        boxes_->queue(QMessageBox::Yes);
        runFileMenuCommand(main_.get(), QStringLiteral("exportScheduleICalendar"), [&](QDialog* w) {
            auto* d = qobject_cast<VcardExportWizard*>(w);
            startRun(d);
            RunWatch watch(d, -1);
            clickOn(d->nextButton);
            QCOMPARE(watch.firstValue, 0);
            QVERIFY(watch.highest > kItems);
            QCOMPARE(d->exitButton->text(), QStringLiteral("完成"));
            QCOMPARE(d->progressBar->value(), d->progressBar->maximum());
            clickOn(d->exitButton);
        });
        QByteArray expected;
        QVERIFY(ICalWriter::writeICalendar(Db(), ICalPeriod{}, Clock::now(), expected));
        QVERIFY(expected.contains("SUMMARY:日程 3\\; 与客户讨论\r\n"));
        QCOMPARE(fileBytes(cal), expected);
        QCOMPARE(entriesIn(folder), QStringList{"cal.ics"});
        QCOMPARE(boxes_->count(), 2);
    }

    // A run of as many contacts or schedule items as make long work shows
    // the shared progress (window-modal above the wizard, with 取消) from
    // its start; its 取消 stops the run before anything is written (the
    // folder or file as it was, the wizard ready to export again), and a
    // run to its end writes every record.
    void longRunShowsProgressFromItsStart_data()
    {
        QTest::addColumn<bool>("vcard");
        QTest::newRow("vCard") << true;
        QTest::newRow("iCalendar") << false;
    }
    void longRunShowsProgressFromItsStart()
    {
        QFETCH(bool, vcard);
        FixedClock clock(QDateTime(QDate(2024, 6, 3), QTime(9, 30)));
        QVERIFY(startProgram("long"));
        const int n = LongWork::kLongRows;
        QVERIFY(vcard ? Db().exec(QStringLiteral("insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield2) "
                                                 "with recursive k(i) as (select 1 union all select i+1 from k where i<?) "
                                                 "select 2, 0, 1, i, ?||i, '2' from k"),
                                  {n, QStringLiteral("客户")})
                      : Db().exec(QStringLiteral("insert into rctable (rctitle, startdate, enddate, groupid) "
                                                 "with recursive k(i) as (select 1 union all select i+1 from k where i<?) "
                                                 "select ?||i, '2024-06-03 09:00:00', '2024-06-03 10:00:00', 0 from k"),
                                  {n, QStringLiteral("日程 ")}));
        const QString folder = home_.path() + QStringLiteral("/long");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString cal = folder + QStringLiteral("/cal.ics");
        VcardExportWizard::pickSave = [&](QWidget*, const QString&, const QString&) { return cal; };
        auto toExport = [&](VcardExportWizard* d) {
            if (vcard) {
                const QModelIndex i = d->folders->index(folder);
                d->folderTree->scrollTo(i);
                d->folderTree->setCurrentIndex(i);
                clickOn(d->nextButton);
            } else {
                clickOn(d->fileButton);
                clickOn(d->nextButton);
                d->allRecords->setChecked(true);
            }
            clickOn(d->nextButton);
            QCOMPARE(d->nextButton->text(), QStringLiteral("导出"));
        };
        runFileMenuCommand(main_.get(), vcard ? QStringLiteral("exportContactsVCard") : QStringLiteral("exportScheduleICalendar"),
                           [&](QDialog* w) {
                               auto* d = qobject_cast<VcardExportWizard*>(w);
                               QVERIFY(d);
                               toExport(d);
                               ProgressWatch watch(kNeverMs);
                               watch.restart(true);
                               clickOn(d->nextButton);
                               QVERIFY(watch.sawDialog);
                               QVERIFY(watch.modal);
                               QCOMPARE(watch.cancelText, QStringLiteral("取消"));
                               QCOMPARE(watch.labels, QStringList{QStringLiteral("正在导出...")});
                               // Stopped before anything was written.
                               QVERIFY(!d->running());
                               QVERIFY(entriesIn(folder).isEmpty());
                               QCOMPARE(d->progressBar->value(), 0);
                               QCOMPARE(d->nextButton->text(), QStringLiteral("导出"));
                               QVERIFY(d->nextButton->isEnabled());
                               QVERIFY(d->findChildren<QProgressDialog*>().isEmpty());

                               watch.restart(false);
                               clickOn(d->nextButton);
                               QVERIFY(watch.sawDialog);
                               QCOMPARE(d->progressBar->value(), d->progressBar->maximum());
                               clickOn(vcard ? d->nextButton : d->exitButton);
                               QVERIFY(!d->isVisible());
                           });
        if (vcard) {
            QCOMPARE(entriesIn(folder).size(), n);
        } else {
            QByteArray expected;
            QVERIFY(ICalWriter::writeICalendar(Db(), ICalPeriod{}, Clock::now(), expected));
            QCOMPARE(fileBytes(cal), expected);
        }
        QCOMPARE(boxes_->count(), 0);
    }
};

QM_TEST_MAIN(TestExportWizardRun)
#include "tst_exportwizardrun.moc"
