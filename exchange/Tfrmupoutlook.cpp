/*
 * Exchanges contacts, tasks, calendar and notes with an item store and shows the progress in a
 * small window that is reused from run to run. RunCommand() resets and shows the window, then
 * calls the Sync method of the kind. Each of these hands its routine to run(), which opens the
 * store, ties the progress callbacks to the window and hides it at the end. ImportContacts() works
 * without the window and reports a count. The work is done on the calling thread, so the window
 * repaints through the repaintNow() calls made along the way.
 */
#include "exchange/Tfrmupoutlook.h"

#include "exchange/VdirItemStore.h"

#include "core/TCustomerData.h"
#include "platform/MsgBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The QPointer turns null when the window is destroyed, for example with its parent, so the slot
// never holds a dangling pointer.
QPointer<Tfrmupoutlook>& syncWindowSlot()
{
    static QPointer<Tfrmupoutlook> window;
    return window;
}

// A static inside a function is built at first use, so the factory can be set at startup whatever
// order the files' globals are built in.
Tfrmupoutlook::StoreFactory& syncStoreFactorySlot()
{
    static Tfrmupoutlook::StoreFactory factory;
    return factory;
}

} // namespace

// CustomizeWindowHint turns off the default title bar buttons and leaves the title itself.
Tfrmupoutlook::Tfrmupoutlook(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmupoutlook"));
    setWindowTitle(QStringLiteral("同步"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("SpTBXProgressBar1"));
    progressBar->setTextVisible(false);
    Button1 = new QPushButton(QStringLiteral("取消"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(Label1);
    layout->addWidget(progressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    setFixedSize(360, 120);
}

// parent matters only when a window has to be made; while one exists, it is returned with the
// parent it already has.
Tfrmupoutlook* Tfrmupoutlook::shared(QWidget* parent)
{
    QPointer<Tfrmupoutlook>& w = syncWindowSlot();
    if (!w) w = new Tfrmupoutlook(parent);
    return w;
}

// Unlike shared(), this makes no window and returns null when there is none.
Tfrmupoutlook* Tfrmupoutlook::existing()
{
    return syncWindowSlot();
}

void Tfrmupoutlook::setStoreFactory(StoreFactory factory)
{
    syncStoreFactorySlot() = std::move(factory);
}

// An unset factory tests as false, and the configured vdir folder is then opened. A factory that
// is set decides alone, even when it returns null.
std::unique_ptr<ItemStore> Tfrmupoutlook::openStore()
{
    if (syncStoreFactorySlot()) return syncStoreFactorySlot()();
    return std::make_unique<VdirItemStore>(VdirItemStore::configuredFolder());
}

void Tfrmupoutlook::repaintNow()
{
    // Paint only: no click or key reaches any window before the routine ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Common frame of the four Sync methods. Without a connected account, or when the store cannot be
// had, the routine is not called and the result stays as constructed; the window is hidden on each
// of these ways out.
SyncResult Tfrmupoutlook::run(const std::function<SyncResult(SyncPasses&)>& routine)
{
    SyncResult r;
    // Lets the window paint its new text before the store is opened, which may take a while.
    repaintNow();
    TCustomerData* data = TCustomerData::instance();
    if (data && data->isConnected()) {
        std::unique_ptr<ItemStore> store = openStore();
        if (!store) {
            hide();
            return r;
        }
        SyncProgress progress;
        progress.caption = [this](const QString& text) { setWindowTitle(text); };
        progress.label = [this](const QString& text) { Label1->setText(text); };
        // A routine calls this with its number of steps before it begins to count. A negative
        // number is taken as 0.
        progress.start = [this](int steps) {
            progressBar->setRange(0, qMax(steps, 0));
            progressBar->setValue(0);
            repaintNow();
        };
        progress.step = [this] {
            // Held at the maximum: after a start with 3 steps, a fourth call leaves the bar at 3.
            progressBar->setValue(qMin(progressBar->value() + 1, progressBar->maximum()));
            repaintNow();
        };
        // passes is declared after store and progress, so it is destroyed before the two objects
        // it was given.
        SyncPasses passes(data->dbConnection, *store, progress);
        r = routine(passes);
    }
    hide();
    return r;
}

// This and the next three methods differ only in the routine they pick; the store, the progress
// and the hiding are left to run().
SyncResult Tfrmupoutlook::SyncContacts(int direction)
{
    return run([direction](SyncPasses& p) { return p.SyncContacts(direction); });
}

SyncResult Tfrmupoutlook::SyncTasks(int direction)
{
    return run([direction](SyncPasses& p) { return p.SyncTasks(direction); });
}

SyncResult Tfrmupoutlook::SyncCalendar(int direction)
{
    return run([direction](SyncPasses& p) { return p.SyncCalendar(direction); });
}

SyncResult Tfrmupoutlook::SyncNotes(int direction)
{
    return run([direction](SyncPasses& p) { return p.SyncNotes(direction); });
}

void Tfrmupoutlook::RunCommand(QWidget* parent, SyncKind kind, int direction)
{
    // Both lists are indexed by the value of SyncKind and must keep its order. done has no entry
    // for All, which has the value 4.
    static const char* const labels[] = {"正在同步人脉...", "正在同步任务...", "正在同步日程...", "正在同步便签...",
                                         "正在同步全部信息..."};
    static const char* const done[] = {"同步人脉完成。", "同步任务完成。", "同步日程完成。", "同步便签完成。"};
    Tfrmupoutlook* w = shared(parent);
    // The window is reused, so title, text and bar still show the last run until they are reset
    // here.
    w->setWindowTitle(QStringLiteral("同步"));
    w->Label1->setText(QString::fromUtf8(labels[int(kind)]));
    w->progressBar->setValue(0);
    // Centres the window on the free area of its screen. With 1920 by 1040 free at the origin the
    // centre is (959, 519); less the window's own centre (179, 59), that puts its corner at (780,
    // 460).
    if (const QScreen* screen = w->screen()) w->move(screen->availableGeometry().center() - w->rect().center());
    w->show();
    w->raise();
    bool ok = true;
    switch (kind) {
    case SyncKind::Contacts: ok = w->SyncContacts(direction).ok(); break;
    case SyncKind::Tasks: ok = w->SyncTasks(direction).ok(); break;
    case SyncKind::Calendar: ok = w->SyncCalendar(direction).ok(); break;
    case SyncKind::Notes: ok = w->SyncNotes(direction).ok(); break;
    case SyncKind::All: {
        // Every kind runs; the window shows during the first only.
        const bool contacts = w->SyncContacts(direction).ok();
        const bool tasks = w->SyncTasks(direction).ok();
        const bool calendar = w->SyncCalendar(direction).ok();
        const bool notes = w->SyncNotes(direction).ok();
        // The results are joined only now. Chaining the calls themselves with && would skip the
        // remaining kinds after the first failure.
        ok = contacts && tasks && calendar && notes;
        break;
    }
    }
    // The test for All also keeps the index within done, which ends at Notes.
    if (!ok) MsgBox::show(parent, QStringLiteral("同步失败！"), QMessageBox::Warning, QMessageBox::Ok);
    else if (kind != SyncKind::All)
        MsgBox::show(parent, QString::fromUtf8(done[int(kind)]), QMessageBox::Question, QMessageBox::Ok);
}

// Runs on its own, without run(): no window is shown, and the outcome is a single message above
// parent, either the failure or the number of contacts written.
void Tfrmupoutlook::ImportContacts(QWidget* parent, qint64 group, bool withInitials)
{
    SyncResult r;
    TCustomerData* data = TCustomerData::instance();
    std::unique_ptr<ItemStore> store = data && data->isConnected() ? openStore() : nullptr;
    if (store) {
        SyncProgress progress;
        // Lets the other windows repaint during the import while clicks and keys are held back; Qt
        // delivers those later.
        progress.step = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
        SyncPasses passes(data->dbConnection, *store, progress);
        r = passes.ImportContacts(group, withInitials);
    }
    if (!r.ok()) {
        MsgBox::show(parent, QStringLiteral("导入失败！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    MsgBox::show(parent, QStringLiteral("共导入 ") + QString::number(r.written) + QStringLiteral(" 条人脉记录!"),
                 QMessageBox::Information, QMessageBox::Ok);
}
