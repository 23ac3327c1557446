// Every window the program opens lies whole on the screen's free area, on
// a screen of 1400 × 900 as a small laptop has, under a real window manager
// (an X server and openbox of its own, which place a window the program
// leaves unplaced wherever they like): the editor of every kind of record
// the link registry opens, and the window of every command of the menu bar
// and the tray. Each row names the editor or command. In every one of
// them a list that marks a row as its current one (as it takes the focus)
// has that row chosen too, so the buttons act on the row that looks chosen.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/OwnDesktop.h"
#include "support/TestMain.h"
#include "../gtd/TodayRows.h"

#include "core/Backup.h"
#include "core/InternalLink.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "shell/MainWindow.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <xcb/xcb.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using TodayRows::addContact;
using TodayRows::addSchedule;
using TodayRows::addTask;
using TodayRows::insert;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 0, 5));

OwnDesktop& desktop()
{
    static OwnDesktop d;
    return d;
}
const bool kDesktopStarted = [] { return desktop().failure.isEmpty(); }();

// Where the window and its frame really are, as the X server has them (the
// window manager's frame around the window's place on the screen); the
// toolkit's own idea of a frame it did not place can lag behind.
QRect frameOnScreen(QWidget* w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !w->windowHandle()) return w->frameGeometry();
    const auto window = xcb_window_t(w->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QRect client(QPoint(), w->size());
    if (xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr)) {
        client.moveTopLeft(QPoint(t->dst_x, t->dst_y));
        free(t);
    }
    QMargins frame;
    const QByteArray name("_NET_FRAME_EXTENTS");
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE)
        if (xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr)) {
            if (xcb_get_property_value_length(p) >= 16) {
                const auto* v = static_cast<const quint32*>(xcb_get_property_value(p));
                frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
            }
            free(p);
        }
    free(atom);
    return client.marginsAdded(frame);
}

// Whether the window tells the window manager where it goes (a position
// in its size hints): one that does not is put wherever the window manager
// likes, partly off the screen at times.
bool placedByTheProgram(QWidget* w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !w->windowHandle()) return false;
    bool placed = false;
    if (xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(w->winId()), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 1),
            nullptr)) {
        constexpr quint32 userPosition = 1u << 0, programPosition = 1u << 2;
        if (xcb_get_property_value_length(p) >= 4)
            placed = *static_cast<const quint32*>(xcb_get_property_value(p)) & (userPosition | programPosition);
        free(p);
    }
    return placed;
}

bool isOwnWindow(QWidget* w)
{
    return w->isWindow() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup;
}

// The windows a piece of work shows, each checked as it is on screen:
// modal ones as they come up (then closed), the others once the work ran.
class ShownWindows : public QObject {
public:
    QStringList outside; // "Class 'title' at x,y w×h"
    QStringList unchosen; // "Class 'title': list L shows row R as chosen"
    QStringList seen;

    void run(const std::function<void()>& work)
    {
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        QList<QPointer<QWidget>> modal;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || !m->isVisible()) return;
            for (const auto& s : modal)
                if (s == m) return;
            modal << m;
            check(m);
            if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
            else m->close();
        });
        watch.start();
        qApp->installEventFilter(this);
        work();
        QTest::qWait(200);
        watch.stop();
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget>& w : shown_) {
            if (!w || !w->isVisible() || before.contains(w.data())) continue;
            check(w);
            if (auto* d = qobject_cast<QDialog*>(w.data())) d->reject();
            else w->close();
        }
        shown_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(o); w && isOwnWindow(w) && !shown_.contains(w)) shown_ << w;
        return false;
    }

private:
    // The window once the window manager framed and placed it (it is given
    // up to two seconds to settle).
    void check(QWidget* w)
    {
        const QString name = QString::fromLatin1(w->metaObject()->className());
        seen << name;
        QPointer<QWidget> window(w);
        // Mapped, framed, and the program's own correction after the frame done.
        (void)QTest::qWaitFor([window] { return !window || (window->windowHandle() && window->windowHandle()->isExposed()); }, 3000);
        QTest::qWait(300);
        auto inside = [window] {
            return window && window->screen() && window->screen()->availableGeometry().contains(frameOnScreen(window));
        };
        if (window) checkLists(window);
        if (window && !placedByTheProgram(window))
            outside << QStringLiteral("%1 '%2': its place is left to the window manager").arg(name, w->windowTitle());
        if (QTest::qWaitFor(inside, 2000) || !window) return;
        QScreen* screen = w->screen();
        const QRect frame = frameOnScreen(w);
        if (!screen || !screen->availableGeometry().contains(frame))
            outside << QStringLiteral("%1 '%2' at %3,%4 %5×%6")
                           .arg(name, w->windowTitle())
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(frame.width())
                           .arg(frame.height());
    }
    // A list with the focus draws its current row as if chosen: that row
    // must be chosen, or its window's buttons act on nothing.
    void checkLists(QWidget* w)
    {
        for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
            if (!v->isVisible() || !v->hasFocus() || !v->selectionModel()) continue;
            if (v->selectionMode() == QAbstractItemView::NoSelection) continue;
            const QModelIndex current = v->currentIndex();
            if (current.isValid() && !v->selectionModel()->isSelected(current))
                unchosen << QStringLiteral("%1 '%2': list %3 shows row %4 as chosen, none is")
                                .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), v->objectName())
                                .arg(current.row());
        }
    }
    QList<QPointer<QWidget>> shown_;
};

// A menu item's caption without its key mark ("文件(&F)" is 文件).
QString captionOf(const QAction* a)
{
    QString text = a->text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(QLatin1Char('&')).trimmed();
}

// Commands that leave the program or the account, or hand the work to
// another program: not run here (their own tests run them).
bool leavesTheProgram(const QString& path)
{
    static const QStringList away{QStringLiteral("文件 › 退出"),    QStringLiteral("文件 › 压缩数据"),
                                  QStringLiteral("文件 › 打印"),    QStringLiteral("工具 › 计算器"),
                                  QStringLiteral("帮助 › 自动升级"), QStringLiteral("tray › 退出"),
                                  QStringLiteral("操作 › 删除")};
    return away.contains(path) || path.startsWith(QStringLiteral("文件 › OutLook同步"));
}

} // namespace

class TestWindowsFit : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;
    QHash<QString, qint64> records_; // a record of every link kind

    // The menu bar's and the tray's commands, each by its path of captions.
    QList<QPair<QString, QPointer<QAction>>> commands() const
    {
        QList<QPair<QString, QPointer<QAction>>> out;
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* m, const QString& where) {
            for (QAction* a : m->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                const QString path = where + QStringLiteral(" › ") + captionOf(a);
                if (a->menu()) walk(a->menu(), path);
                else if (!leavesTheProgram(path)) out.append({path, a});
            }
        };
        for (QAction* top : main_->menuBar()->actions())
            if (top->menu() && top->isVisible()) walk(top->menu(), captionOf(top));
        walk(main_->icoPopupMenu(), QStringLiteral("tray"));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(kDesktopStarted, qPrintable(desktop().failure));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        boxes_->setFallback(QMessageBox::No);
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>(QStringLiteral("fit"));
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1400, 900));
        qint64 series = 0;
        records_.insert(QStringLiteral("task"), addTask(QStringLiteral("任务"), kNow, kNow.addDays(1)));
        records_.insert(QStringLiteral("schedule"),
                        addSchedule(QStringLiteral("日程"), {{kNow.addSecs(3600), kNow.addSecs(7200)}}, false, 0, &series)[0]);
        records_.insert(QStringLiteral("contact"), addContact(QStringLiteral("人脉")));
        records_.insert(QStringLiteral("goal"), insert("target", {{"tagname", QStringLiteral("目标")}, {"pid", 0},
                                                                  {"nodelevel", 1}, {"nodeindex", 0}}));
        insert("newnote", {{"keyid", 302}, {"nodetitle", QStringLiteral("备忘")}, {"nodetype", 2}, {"nodeparentkey", 0},
                           {"nodelevel", 1}, {"nodeindex", 0}});
        records_.insert(QStringLiteral("note"), 302);
        insert("dydoc", {{"id", 305}, {"title", EncryptHex(QStringLiteral("资料"))}, {"nodetype", "2"}});
        records_.insert(QStringLiteral("references"), 305);
        records_.insert(QStringLiteral("diary"), 305);
        // One copy in the backup folder: 恢复数据库 lists one row.
        QVERIFY(QDir().mkpath(Backup::defaultBackupDir()));
        QVERIFY(QFile::copy(account_->path(), Backup::defaultBackupDir() + QStringLiteral("fit_20261214.lmz")));
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    void cleanupTestCase()
    {
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    void mainWindowFits()
    {
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(main_->frameGeometry()));
    }

    // The editor of every kind the link registry opens.
    void editorsTheRegistryOpens_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : SharedServices::instance()->linkKinds()) QTest::newRow(qPrintable(kind)) << kind;
    }
    void editorsTheRegistryOpens()
    {
        QFETCH(QString, kind);
        QVERIFY2(records_.contains(kind), "the test has no record of this kind");
        ShownWindows windows;
        windows.run([&] { SharedServices::instance()->openInternalLink(InternalLink::token(kind, records_.value(kind))); });
        QVERIFY2(!windows.seen.isEmpty(), "nothing opened");
        QVERIFY2(windows.outside.isEmpty(), qPrintable(windows.outside.join(QStringLiteral("; "))));
        QVERIFY2(windows.unchosen.isEmpty(), qPrintable(windows.unchosen.join(QStringLiteral("; "))));
    }

    // The window of every command of the menu bar and the tray.
    void everyCommandsWindow_data()
    {
        QTest::addColumn<QString>("path");
        for (const auto& c : commands()) QTest::newRow(qPrintable(c.first)) << c.first;
    }
    void everyCommandsWindow()
    {
        QFETCH(QString, path);
        QPointer<QAction> command;
        for (const auto& c : commands())
            if (c.first == path) command = c.second;
        QVERIFY(command);
        main_->showView(ViewKind::Task);
        ShownWindows windows;
        windows.run([&] {
            if (command && command->isEnabled()) command->trigger();
        });
        QVERIFY2(windows.outside.isEmpty(), qPrintable(windows.outside.join(QStringLiteral("; "))));
        QVERIFY2(windows.unchosen.isEmpty(), qPrintable(windows.unchosen.join(QStringLiteral("; "))));
    }
};

QM_TEST_MAIN(TestWindowsFit)
#include "tst_windowsfit.moc"
