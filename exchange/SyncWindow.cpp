#include "exchange/SyncWindow.h"

#include "exchange/VdirItemStore.h"

#include "core/DataModule.h"
#include "platform/MessagesBesideWork.h"
#include "platform/MsgBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QPointer<SyncWindow>& syncWindowSlot()
{
    static QPointer<SyncWindow> window;
    return window;
}

SyncWindow::StoreFactory& syncStoreFactorySlot()
{
    static SyncWindow::StoreFactory factory;
    return factory;
}

} // namespace

SyncWindow::SyncWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmupoutlook"));
    setWindowTitle(QStringLiteral("同步"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("Label1"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("SpTBXProgressBar1"));
    progressBar->setTextVisible(false);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Button1"));
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (running_) requestCancel();
        else hide();
    });
    layout->addWidget(stepLabel);
    layout->addWidget(progressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    setFixedSize(360, 120);
}

SyncWindow* SyncWindow::shared(QWidget* parent)
{
    QPointer<SyncWindow>& w = syncWindowSlot();
    if (!w) w = new SyncWindow(parent);
    return w;
}

SyncWindow* SyncWindow::existing()
{
    return syncWindowSlot();
}

void SyncWindow::setStoreFactory(StoreFactory factory)
{
    syncStoreFactorySlot() = std::move(factory);
}

std::unique_ptr<ItemStore> SyncWindow::openStore()
{
    if (syncStoreFactorySlot()) return syncStoreFactorySlot()();
    return std::make_unique<VdirItemStore>(VdirItemStore::configuredFolder());
}

void SyncWindow::repaintNow(bool always)
{
    // Between steps the windows get their turn every 30 ms; the window is
    // modal while a routine runs, so only its 取消 takes a click or key.
    if (!always && sinceRepaint_.isValid() && sinceRepaint_.elapsed() < 30) return;
    const bool answers = running_ && isVisible();
    // A message shown meanwhile does not hold the pass.
    const MessagesBesideWork inside;
    QCoreApplication::processEvents(answers ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    sinceRepaint_.start();
}

void SyncWindow::requestCancel()
{
    if (cancelled_) return;
    cancelled_ = true;
    cancelButton->setEnabled(false);
    stepLabel->setText(QStringLiteral("正在取消..."));
}

void SyncWindow::reject()
{
    // Esc stops a routine as 取消 does; the window stays until it ends.
    if (running_) requestCancel();
    else QDialog::reject();
}

void SyncWindow::closeEvent(QCloseEvent* event)
{
    if (running_) {
        requestCancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Shows the window and lets it paint before any work (a short wait for the
// window system to map it).
void SyncWindow::showNow()
{
    show();
    raise();
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 200);
    repaint();
    sinceRepaint_.start();
}

SyncResult SyncWindow::run(const std::function<SyncResult(SyncPasses&)>& routine)
{
    SyncResult r;
    // Stopped before it began: nothing done, nothing failed.
    if (cancelled_) {
        r.reached = r.cancelled = true;
        return r;
    }
    repaintNow();
    DataModule* data = DataModule::instance();
    if (data && data->isConnected()) {
        std::unique_ptr<ItemStore> store = openStore();
        if (!store) {
            hide();
            return r;
        }
        SyncProgress progress;
        progress.caption = [this](const QString& text) { setWindowTitle(text); };
        progress.label = [this](const QString& text) { stepLabel->setText(text); };
        progress.start = [this](int steps) {
            progressBar->setRange(0, qMax(steps, 0));
            progressBar->setValue(0);
            repaintNow();
        };
        progress.step = [this] {
            progressBar->setValue(qMin(progressBar->value() + 1, progressBar->maximum()));
            repaintNow(false);
        };
        progress.tick = [this] { repaintNow(false); };
        progress.stopped = [this] { return cancelled_; };
        SyncPasses passes(data->dbConnection, *store, progress);
        r = routine(passes);
    }
    if (!keepShown_) hide();
    return r;
}

SyncResult SyncWindow::syncContacts(int direction)
{
    return run([direction](SyncPasses& p) { return p.syncContacts(direction); });
}

SyncResult SyncWindow::syncTasks(int direction)
{
    return run([direction](SyncPasses& p) { return p.syncTasks(direction); });
}

SyncResult SyncWindow::syncCalendar(int direction)
{
    return run([direction](SyncPasses& p) { return p.syncCalendar(direction); });
}

SyncResult SyncWindow::syncNotes(int direction)
{
    return run([direction](SyncPasses& p) { return p.syncNotes(direction); });
}

namespace {

const char* const kSyncKindNames[] = {"人脉", "任务", "日程", "便签"};
const char* const kSyncDone[] = {"同步人脉完成。", "同步任务完成。", "同步日程完成。", "同步便签完成。"};
const StoreFolderKind kSyncFolders[] = {StoreFolderKind::Contacts, StoreFolderKind::Tasks, StoreFolderKind::Calendar,
                                        StoreFolderKind::Notes};
// At most this many files are named in a result; the rest are counted.
constexpr int kSyncNamedLines = 10000;

// What one kind did: "写入墨舟 N 条，写入同步文件夹 M 条" and the records left.
QString syncOutcome(const SyncResult& r, int direction)
{
    if (!r.reached) return QStringLiteral("同步文件夹无法打开");
    QStringList parts;
    if (direction == 2 || direction == 3) parts << QStringLiteral("写入墨舟 %1 条").arg(r.written);
    if (direction == 1 || direction == 3) parts << QStringLiteral("写入同步文件夹 %1 条").arg(r.sent);
    if (r.leftDeleted > 0) parts << QStringLiteral("另一方已删除的 %1 条未恢复").arg(r.leftDeleted);
    if (!r.overwritten.isEmpty()) parts << QStringLiteral("两边都改过的 %1 处已取较晚的修改").arg(r.overwritten.size());
    if (r.skipped > 0) parts << QStringLiteral("跳过 %1 个文件").arg(r.skipped);
    if (r.failed) parts << QStringLiteral("有记录未能写入");
    QString out = parts.join(QStringLiteral("，"));
    // An emptied folder is no deletion: what the account keeps, and how it
    // goes back.
    if (r.emptied > 0) {
        out += QStringLiteral("。同步文件夹已被清空，墨舟中与它配对的 %1 条记录全部保留，没有删除").arg(r.emptied);
        out += direction == 2 ? QStringLiteral("；要把它们写回同步文件夹，请用“从墨舟同步到outlook”或“双向同步”")
                              : QStringLiteral("，并已重新写入同步文件夹");
    }
    return out;
}

// The lines that name files of the results (results[i] of the kind
// kinds[i]): the files skipped, then everything else named, each under its
// file in the store's folder ("contacts/张三.vcf：…").
QStringList syncNamedLines(const QList<StoreFolderKind>& kinds, const QList<SyncResult>& results)
{
    QStringList skips, named, differences, overwritten, deleted, unpaired;
    int unnamed = 0;
    auto add = [&](QStringList& to, StoreFolderKind kind, const QString& file, const QString& text) {
        if (skips.size() + named.size() + differences.size() + overwritten.size() + deleted.size() + unpaired.size() >=
            kSyncNamedLines) {
            ++unnamed;
            return;
        }
        const QString where
            = file.isEmpty() ? QString() : VdirItemStore::collectionName(kind) + QLatin1Char('/') + file;
        to << QStringLiteral("  ") + (where.isEmpty() ? text : where + QStringLiteral("：") + text);
    };
    for (int i = 0; i < results.size() && i < kinds.size(); ++i) {
        for (const auto& [file, why] : results.at(i).skippedFiles) add(skips, kinds.at(i), file, why);
        for (const SyncNamed& n : results.at(i).named) add(named, kinds.at(i), n.file, n.text);
        for (const QString& d : results.at(i).differences) add(differences, kinds.at(i), QString(), d);
        for (const SyncNamed& n : results.at(i).overwritten) add(overwritten, kinds.at(i), n.file, n.text);
        for (const SyncNamed& n : results.at(i).deleted) add(deleted, kinds.at(i), n.file, n.text);
        for (const QString& u : results.at(i).unpaired) add(unpaired, kinds.at(i), QString(), u);
    }
    QStringList out;
    if (!skips.isEmpty()) out << QStringLiteral("跳过的文件：") << skips;
    if (!named.isEmpty()) out << QStringLiteral("详细说明：") << named;
    if (!overwritten.isEmpty()) out << QStringLiteral("两边都改过、已取较晚修改的：") << overwritten;
    if (!deleted.isEmpty()) out << QStringLiteral("一方已删除、另一方保留的：") << deleted;
    if (!unpaired.isEmpty()) out << QStringLiteral("同名而无法配对、各自保留的：") << unpaired;
    if (!differences.isEmpty()) out << QStringLiteral("首次同步时两边不同的：") << differences;
    if (unnamed > 0) out << QStringLiteral("  ……另有 %1 条").arg(unnamed);
    return out;
}

// "同步文件夹：" and where the routines' store keeps its items; empty when
// the store has no such place.
QString syncPlaceLine(const QList<SyncResult>& results, const QString& head)
{
    for (const SyncResult& r : results)
        if (!r.place.isEmpty()) return head + r.place;
    return {};
}

} // namespace

SyncWindow::Result SyncWindow::resultOf(SyncKind kind, int direction, const QList<SyncResult>& results)
{
    bool ok = true;
    for (const SyncResult& r : results) ok = ok && r.ok();
    QStringList lines;
    QList<StoreFolderKind> kinds;
    for (int i = 0; i < results.size(); ++i) {
        const int k = kind == SyncKind::All ? i : int(kind);
        kinds << kSyncFolders[k];
        const QString outcome = syncOutcome(results.at(i), direction);
        if (kind == SyncKind::All) lines << QString::fromUtf8(kSyncKindNames[k]) + QStringLiteral("：") + outcome + QStringLiteral("。");
        else if (!outcome.isEmpty())
            lines << outcome + QStringLiteral("。");
    }
    bool cancelled = false;
    int done = 0;
    for (const SyncResult& r : results) {
        cancelled = cancelled || r.cancelled;
        done += r.done;
    }
    QString head;
    if (!ok) head = QStringLiteral("同步失败！");
    else if (cancelled) head = QStringLiteral("同步已取消。取消前已处理 %1 条。").arg(done);
    else if (kind == SyncKind::All) head = QStringLiteral("同步全部信息完成。");
    else head = QString::fromUtf8(kSyncDone[int(kind)]);
    QStringList summary{head};
    summary << lines;
    if (const QString place = syncPlaceLine(results, QStringLiteral("同步文件夹：")); !place.isEmpty())
        summary << place;
    return {summary.join(QLatin1Char('\n')), syncNamedLines(kinds, results), ok};
}

// A command's start: the window with its text, modal, its progress and
// 取消 on screen before any work; false while another command runs.
bool SyncWindow::beginCommand(const QString& label)
{
    setWindowTitle(QStringLiteral("同步"));
    stepLabel->setText(label);
    // One routine at a time (the window is modal while it runs).
    if (running_) return false;
    progressBar->setRange(0, 0);
    progressBar->setValue(0);
    cancelButton->setEnabled(true);
    cancelled_ = false;
    running_ = true;
    setWindowModality(Qt::ApplicationModal);
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    // The automatic backup waits while the routine writes the account (its
    // copy would hold the file the routine commits to); its next tick
    // comes a minute after the routine.
    backupData_ = DataModule::instance();
    backupDue_ = backupData_ && backupData_->dbbakTimer.isActive();
    if (backupDue_) backupData_->dbbakTimer.stop();
    showNow();
    return true;
}

void SyncWindow::endCommand()
{
    running_ = false;
    hide();
    setWindowModality(Qt::NonModal);
    if (backupDue_ && backupData_ && backupData_ == DataModule::instance()) backupData_->dbbakTimer.start();
    backupDue_ = false;
}

void SyncWindow::runCommand(QWidget* parent, SyncKind kind, int direction)
{
    static const char* const labels[] = {"正在同步人脉...", "正在同步任务...", "正在同步日程...", "正在同步便签...",
                                         "正在同步全部信息..."};
    SyncWindow* w = shared(parent);
    if (!w->beginCommand(QString::fromUtf8(labels[int(kind)]))) return;
    QList<SyncResult> results;
    switch (kind) {
    case SyncKind::Contacts: results << w->syncContacts(direction); break;
    case SyncKind::Tasks: results << w->syncTasks(direction); break;
    case SyncKind::Calendar: results << w->syncCalendar(direction); break;
    case SyncKind::Notes: results << w->syncNotes(direction); break;
    case SyncKind::All:
        // Every kind runs (none after 取消); the window, with its 取消,
        // stays through all of them.
        w->keepShown_ = true;
        results << w->syncContacts(direction);
        for (auto routine : {&SyncWindow::syncTasks, &SyncWindow::syncCalendar, &SyncWindow::syncNotes})
            if (!w->cancelled_) results << (w->*routine)(direction);
        w->keepShown_ = false;
        break;
    }
    w->endCommand();
    const Result said = resultOf(kind, direction, results);
    MsgBox::showList(parent, said.summary, said.lines, said.ok ? QMessageBox::Information : QMessageBox::Warning);
}

void SyncWindow::importContacts(QWidget* parent, qint64 group, bool withInitials)
{
    // The account's names are read before any card (100 000 take a
    // while): the window shows the import's progress and 取消 from its
    // start, as a sync's.
    SyncWindow* w = shared(parent);
    if (!w->beginCommand(QStringLiteral("正在导入人脉..."))) return;
    const SyncResult r = w->run([group, withInitials](SyncPasses& p) { return p.importContacts(group, withInitials); });
    w->endCommand();
    QStringList summary;
    if (r.cancelled)
        summary << QStringLiteral("导入已取消，没有导入任何人脉记录。");
    else if (!r.ok())
        summary << QStringLiteral("导入失败！");
    else
        summary << QStringLiteral("共导入 ") + QString::number(r.written) + QStringLiteral(" 条人脉记录!");
    if (const QString place = syncPlaceLine({r}, QStringLiteral("来自同步文件夹：")); !place.isEmpty())
        summary << place;
    MsgBox::showList(parent, summary.join(QLatin1Char('\n')), syncNamedLines({StoreFolderKind::Contacts}, {r}),
                     r.ok() ? QMessageBox::Information : QMessageBox::Warning);
}
