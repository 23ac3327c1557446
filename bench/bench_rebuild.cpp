// 文件 › 压缩数据, 文件 › 密码保护 (a password for an account without one) and
// 文件 › 取消密码保护 as the user meets them: each sample is a fresh process
// started as the program starts (default settings, an account of
// QM_BENCH_ROWS of every kind, 100 000 by default), its main window shown;
// then the command runs from the event loop through the real 文件 menu, its
// password dialogs answered as a user answers them, until the account is
// written anew and open again. A heartbeat of 5 ms on the main thread gives
// the longest stop of the event loop over the whole command (goal <= 500 ms,
// bench/BenchFreeze.h), and when a progress with 取消 showed. Once the new
// file is being checked a note is saved as the collector saves it: how long
// the save waited (goal <= 500 ms) and whether it went through (it is
// refused, as a busy account, while the account is written anew); the
// longest stop beside that save is printed too.
// 取消密码保护 is timed after an untimed 密码保护 in the same sample.
//
// The yardstick is the raw copy of the account file in the same process
// (read, written, flushed to the disk): the command's whole time is given as
// a ratio to it. A line ends "met" or "OVER"; the exit status is 1 when any
// line is over (not in the quick run of CI, bench/run-all --quick).
#include "bench/BenchColdStart.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchFreeze.h"
#include "core/AccountRebuild.h"
#include "core/NewPasswordDialog.h"
#include "core/PasswordPromptDialog.h"
#include "gtd/InBasketStore.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kPassword = "大账户的密码";

// The raw copy of a file: read and written in large blocks, flushed.
double rawCopyMs(const QString& from, const QString& to)
{
    QElapsedTimer t;
    t.start();
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("bench_rebuild: the raw copy cannot open its files");
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n <= 0) break;
        if (out.write(block.constData(), n) != n) qFatal("bench_rebuild: the raw copy cannot write");
    }
    out.flush();
    ::fsync(out.handle());
    out.close();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QFile::remove(to);
    return ms;
}

// Answers the password dialogs as they show: the current password in the
// prompt, the new one twice in the set-password dialog.
class DialogAnswers {
public:
    DialogAnswers()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* prompt = qobject_cast<PasswordPromptDialog*>(w)) {
                    prompt->passwordEdit->setText(QString::fromUtf8(kPassword));
                    prompt->accept();
                    return;
                }
                if (auto* set = qobject_cast<NewPasswordDialog*>(w); set && set->okButton && !answered_.contains(set)) {
                    answered_ << set;
                    set->passwordEdit->setText(QString::fromUtf8(kPassword));
                    set->confirmEdit->setText(QString::fromUtf8(kPassword));
                    set->okButton->click();
                    return;
                }
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QList<QPointer<QWidget>> answered_;
};

QAction* fileCommand(MainWindow& main, const QString& text)
{
    for (QAction* a : main.fileMenu()->actions())
        if (a->text() == text) return a;
    qFatal("bench_rebuild: the File menu has no %s", qPrintable(text));
}

[[noreturn]] void runOneSample(int argc, char** argv)
{
    auto app = bench::makeProgramApplication(argc, argv);
    // The commands end by saying they are done; any other box ends the sample.
    MsgBox::setAnswerer([](const MsgBoxRequest& r) -> QMessageBox::StandardButton {
        if (r.text == QStringLiteral("密码保护设置完成！") || r.text == QStringLiteral("已取消密码保护！"))
            return QMessageBox::Ok;
        qFatal("bench: the program showed a message no one answers: %s", qPrintable(r.text));
    });
    const QByteArray what = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    bench::StartedProgram program;
    program.finishStart();
    if (what == "first") bench::endSample({{QStringLiteral("first"), 1}});
    bench::settle(1000);
    const QString account = Account().currentDbFile;
    const double raw = rawCopyMs(account, account + QStringLiteral(".raw"));
    bench::settle(300);
    MainWindow& main = program.main();
    DialogAnswers answers;

    QString command, title;
    if (what == "compact") {
        command = QStringLiteral("压缩数据");
        title = QStringLiteral("正在压缩数据...");
    } else if (what == "protect") {
        command = QStringLiteral("密码保护");
        title = QStringLiteral("正在加密账户数据...");
    } else if (what == "remove") {
        // The password first, untimed.
        bench::watchWait([&] { fileCommand(main, QStringLiteral("密码保护"))->trigger(); });
        if (Account().accountPasswordDigest.isEmpty()) qFatal("bench_rebuild: the untimed 密码保护 stored no password");
        bench::settle(300);
        command = QStringLiteral("取消密码保护");
        title = QStringLiteral("正在取消密码保护...");
    } else {
        qFatal("bench_rebuild: no command %s", what.constData());
    }
    const QByteArray keyBefore = Db().key();
    const qint64 sizeBefore = QFileInfo(account).size();

    // The stops of the event loop and when each began, so the longest one
    // beside the user's save (which waits by itself) can be told apart.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<double, double>> gaps; // start, length
    double lastBeat = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        gaps.push_back({lastBeat, now - lastBeat});
        lastBeat = now;
    });

    // The user's save once the new file is checked.
    double saveWait = -1, saveAt = -1;
    bool saveOk = false;
    QTimer save;
    save.setInterval(5);
    QObject::connect(&save, &QTimer::timeout, [&] {
        if (saveWait >= 0) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QProgressDialog*>(w);
            if (!d || !d->isVisible()
                || !d->labelText().endsWith(AccountRebuild::stepText(AccountRebuild::Step::Check)))
                continue;
            saveAt = double(clock.nsecsElapsed()) / 1e6;
            InBasketItemSave item;
            item.text = QStringLiteral("重写账户时记下的");
            saveOk = InBasketStore(Db()).save(item).ok;
            saveWait = double(clock.nsecsElapsed()) / 1e6 - saveAt;
            return;
        }
    });
    save.start();
    lastBeat = double(clock.nsecsElapsed()) / 1e6;
    beat.start();
    const bench::Wait wait = bench::watchWait([&] { fileCommand(main, command)->trigger(); });
    beat.stop();
    save.stop();
    double besideSave = 0;
    for (const auto& [start, length] : gaps) {
        const bool holdsSave = saveAt >= 0 && start <= saveAt && start + length >= saveAt;
        if (!holdsSave) besideSave = std::max(besideSave, length);
    }
    const bool changed = what == "compact" ? Db().key() == keyBefore && Db().isOpen() : Db().key() != keyBefore;
    bench::endSample({{QStringLiteral("raw"), raw},
                      {QStringLiteral("stop"), wait.longestFreezeMs},
                      {QStringLiteral("besidesave"), besideSave},
                      {QStringLiteral("shown"), wait.progressShownMs},
                      {QStringLiteral("total"), wait.totalMs},
                      {QStringLiteral("save"), saveWait},
                      {QStringLiteral("saveok"), saveOk ? 1.0 : 0.0},
                      {QStringLiteral("sizebefore"), double(sizeBefore)},
                      {QStringLiteral("sizeafter"), double(QFileInfo(account).size())},
                      {QStringLiteral("done"), changed ? 1.0 : 0.0}});
}

double largest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sample") == 0) runOneSample(argc, argv);

    QCoreApplication app(argc, argv);
    bench::GeneratorHome generatorHome;
    const int rows = bench::coldEveryKindRows();
    const int reps = bench::coldRepetitions(3);
    const QString self = QCoreApplication::applicationFilePath();
    const QString account = bench::EveryKindAccount(rows);
    std::printf(
        "压缩数据 and 密码保护, cold (a fresh process per sample), %d of every kind (%.0f MB), %d samples per line\n",
        rows, double(QFileInfo(account).size()) / 1e6, reps);
    const std::pair<const char*, const char*> lines[] = {{"compact", "文件 › 压缩数据"},
                                                         {"protect", "文件 › 密码保护 (a new password)"},
                                                         {"remove", "文件 › 取消密码保护"}};
    // QM_BENCH_LINES (compact, protect, remove; comma-separated) runs some.
    const QStringList only = qEnvironmentVariable("QM_BENCH_LINES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    bool over = false;
    for (const auto& [mode, label] : lines) {
        if (!only.isEmpty() && !only.contains(QLatin1String(mode))) continue;
        bench::ColdHome home(account);
        home.reset();
        bench::runSample(self, {QStringLiteral("--sample"), QStringLiteral("first")}, home.environment());
        home.keepConfig();
        std::vector<double> raw, stop, beside, shown, total, save, after;
        int notDone = 0, savesTaken = 0, notShown = 0;
        for (int i = 0; i < reps; ++i) {
            home.reset();
            const QMap<QString, double> f = bench::runSample(self, {QStringLiteral("--sample"), QLatin1String(mode)},
                                                             home.environment(), 1800000);
            raw.push_back(f.value(QStringLiteral("raw")));
            stop.push_back(f.value(QStringLiteral("stop")));
            beside.push_back(f.value(QStringLiteral("besidesave")));
            shown.push_back(f.value(QStringLiteral("shown")));
            total.push_back(f.value(QStringLiteral("total")));
            save.push_back(f.value(QStringLiteral("save")));
            after.push_back(f.value(QStringLiteral("sizeafter"))
                            / std::max(1.0, f.value(QStringLiteral("sizebefore"))));
            if (f.value(QStringLiteral("done")) == 0) ++notDone;
            if (f.value(QStringLiteral("saveok")) != 0) ++savesTaken;
            const double s = f.value(QStringLiteral("shown"));
            if (f.value(QStringLiteral("total")) > bench::kLongWorkMs && (s < 0 || s > bench::kLongWorkMs)) ++notShown;
            if (qEnvironmentVariableIsSet("QM_BENCH_VERBOSE")) {
                std::printf("  %s:", mode);
                for (auto it = f.begin(); it != f.end(); ++it)
                    std::printf(" %s=%.1f", qPrintable(it.key()), it.value());
                std::printf("\n");
            }
        }
        const bench::Spread st = bench::spreadOf(stop), tt = bench::spreadOf(total), rw = bench::spreadOf(raw),
                            sv = bench::spreadOf(save), sh = bench::spreadOf(shown);
        const double worstStop = largest(stop), worstSave = largest(save);
        const bool met
            = worstStop <= bench::kLongWorkMs && worstSave <= bench::kLongWorkMs && notDone == 0 && notShown == 0;
        over = over || !met;
        std::printf(
            "%-34s longest GUI stop med %6.1f max %6.1f ms (beside the save: max %6.1f ms) | progress with 取消 "
            "at med %6.1f ms | save meanwhile med %6.1f max %6.1f ms (taken %d of %d) | total med %8.1f ms, raw "
            "copy med %7.1f ms, ratio %5.2f | size after / before %.2f | not done %d | %s\n",
            label, st.median, worstStop, largest(beside), sh.median, sv.median, worstSave, savesTaken, reps, tt.median,
            rw.median, rw.median > 0 ? tt.median / rw.median : 0.0, bench::spreadOf(after).median, notDone,
            met ? "met" : "OVER");
        std::fflush(stdout);
    }
    // The quick run of CI only sees that the bench runs: its figures mean nothing.
    return over && !qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? 1 : 0;
}
