// The password safe and the sayings page of a large account: 10 000 and
// 100 000 safe entries (all under one label, so the first open lists them
// all) and as many sayings in 50 groups.
//
// Lines, each paired in one run with its yardstick, the raw sqlite3_step
// read of the same rows and columns on the same connection:
// - the safe's first open through the real main window's 工具 › 密码箱
//   (no question set: the window is created, its labels and the first
//   label's entries filled, shown and painted) against the raw read of its
//   entries;
// - the sayings page's first open through the real main window against the
//   raw read of both trees' selects;
// - each one's fixed cost on an account without entries (the template's
//   sayings and articles only);
// - the safe's first open with a question set, its entries sealed with the
//   key of the answer: the question dialog answered as it shows, the answer
//   checked and the key derived (once per open), the window filled and
//   painted; against the same raw read of the sealed rows, and its fixed
//   cost on an account without entries.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "core/SealKey.h"
#include "records/SafeStore.h"
#include "records/SafeWindow.h"
#include "records/SafeQuestionDialog.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <vector>

namespace {

void growSafe(int& have, int count)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    if (have == 0) RunSql(q, "insert into psdboxpls (plname,indexnum) values ('网站',0)");
    for (int i = have; i < count; ++i) {
        RunSql(q,
               "insert into psdbox (boxtype,boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,updatetime,psdwordtow) "
               "values (?,?,?,?,?,?,?,'2024-06-01 10:00:00',?)",
               {EncryptHex(QStringLiteral("网站")), EncryptHex(QStringLiteral("账号%1").arg(i)),
                EncryptHex(QStringLiteral("user%1").arg(i)), EncryptHex(QStringLiteral("pw%1").arg(i)),
                EncryptHex(QStringLiteral("pw%1").arg(i)), EncryptHex(QStringLiteral("www.site%1.com").arg(i)),
                EncryptHex(QStringLiteral("备注%1").arg(i)), EncryptHex(QStringLiteral("二号%1").arg(i))});
        RunSql(q, "insert into psdboxplace (psdboxid,placename) values (?,'网站')", {db.lastInsertId()});
    }
    have = std::max(have, count);
    t.commit();
}

void growSayings(QVector<qint64>& groups, int& have, int count)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    qint64 next = db.scalar(QStringLiteral("select max(keyid) from mz_mrmy")).toLongLong() + 1;
    for (int i = int(groups.size()); i < 50; ++i) {
        RunSql(q, "insert into mz_mrmy (keyid,nodetitle,nodelevel,nodeparentkey,nodetype,nodeindex) values (?,?,1,0,'1',?)",
               {next, EncryptHex(QStringLiteral("分组%1").arg(i)), i});
        groups << next++;
    }
    for (int i = have; i < count; ++i)
        RunSql(q, "insert into mz_mrmy (keyid,nodetitle,nodelevel,nodeparentkey,nodetype,nodeindex) values (?,?,2,?,'2',?)",
               {next++, EncryptHex(QStringLiteral("第%1条名言：业精于勤，荒于嬉。").arg(i)), groups[i % groups.size()], i});
    have = std::max(have, count);
    t.commit();
}

// 工具 › 密码箱 of the main window (no question set), the safe painted.
qint64 safeFirstOpen(MainWindow& main)
{
    static QAction* const command = main.findChild<QAction*>(QStringLiteral("safeAction"));
    if (!command) qFatal("bench: the main window has no 密码箱 command");
    command->trigger();
    SafeWindow* w = SafeWindow::instance();
    if (!w || !w->isVisible()) qFatal("bench: the safe did not open");
    const QPixmap shot = w->grab();
    return shot.cacheKey();
}

void closeSafe()
{
    delete SafeWindow::instance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const QString kBenchAnswer = QStringLiteral("答案 of the bench");

// Answers the safe's question as soon as its dialog shows (what the user
// types is not timed; the check of the answer and the key are).
struct QuestionAnswerer : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* d = qobject_cast<SafeQuestionDialog*>(watched))
                QTimer::singleShot(0, d, [d] {
                    d->answerEdit->setText(kBenchAnswer);
                    d->okButton->click();
                });
        return false;
    }
};

// Sets the question (every entry sealed with the key of the answer) or
// takes it away again (every entry back in the text cipher).
void setBenchQuestion(bool on)
{
    SafeStore store(Db());
    std::shared_ptr<SealKey> from;
    QString question, stored, digest;
    store.readQuestion(question, stored);
    if (SafeStore::questionInForce(question, stored)) {
        if (!store.verifyAnswer(kBenchAnswer, stored, &digest)) qFatal("bench: the answer is not taken");
        from = SafeStore::answerKey(kBenchAnswer, digest);
    }
    if (!store.setQuestion(on, QStringLiteral("问题"), kBenchAnswer, from.get()))
        qFatal("bench: the question could not be set");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program(QStringLiteral("safe"));
    sqlite3* h = Db().handle();

    MainWindow& main = program.main();
    QuestionAnswerer answerer;
    app.installEventFilter(&answerer);
    bench::measure(QStringLiteral("safe first open, empty account (fixed)"),
                   [&main] { volatile qint64 k = safeFirstOpen(main); (void)k; },
                   bench::repetitions(9), [] { closeSafe(); });
    setBenchQuestion(true);
    bench::measure(QStringLiteral("sealed safe first open, empty account (fixed)"),
                   [&main] { volatile qint64 k = safeFirstOpen(main); (void)k; },
                   bench::repetitions(9), [] { closeSafe(); });
    closeSafe();
    setBenchQuestion(false);
    program.measureFixedCost(QStringLiteral("sayings first open, template account (fixed)"), ViewKind::Sayings,
                             bench::repetitions(9));

    int entries = 0, sayings = 0;
    QVector<qint64> groups;
    for (const int count : bench::rowCounts({10000, 100000})) {
        growSafe(entries, count);
        growSayings(groups, sayings, count);
        const int reps = bench::repetitions(count >= 100000 ? 5 : 9);
        const QString n = QString::number(count);
        bench::compare(QStringLiteral("safe first open, %1").arg(n),
                       [&main] { volatile qint64 k = safeFirstOpen(main); (void)k; },
                       [h] { volatile size_t k = bench::readSafeEntries(h); (void)k; }, reps, [] { closeSafe(); });
        program.compareFirstOpen(QStringLiteral("sayings first open, %1").arg(n), ViewKind::Sayings,
                                 [h] { volatile size_t k = bench::readSayingsTrees(h); (void)k; }, reps);
        closeSafe();
        setBenchQuestion(true);
        bench::compare(QStringLiteral("sealed safe first open, %1").arg(n),
                       [&main] { volatile qint64 k = safeFirstOpen(main); (void)k; },
                       [h] { volatile size_t k = bench::readSafeEntries(h); (void)k; }, reps, [] { closeSafe(); });
        closeSafe();
        setBenchQuestion(false);
    }
    closeSafe();
    bench::releaseStatements(h);
    return 0;
}
