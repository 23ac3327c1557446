// Hot keys: the table and its texts, the one dispatcher of menu keys, the
// global keys, the lock of the main window and the close box.
#include "shell/Install.h"
#include "support/TestMain.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"

#include "core/AccountState.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/HotKeyTable.h"
#include "core/ModuleRegistry.h"
#include "shell/ShortcutDispatcher.h"
#include "core/PasswordPromptDialog.h"
#include "gtd/Gtd.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {
void writeIni(const QString& section, const QString& key, const QString& value)
{
    IniFile ini(ConfigIniPath());
    ini.writeString(section, key, value);
}
QAction* actionIn(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text().remove('&') == text) return a;
    return nullptr;
}
// Answers the next shared password prompt with the given text.
void answerPasswordPrompt(const QString& text)
{
    QTimer::singleShot(0, [text] {
        PasswordPromptDialog* d = PasswordPromptDialog::shared();
        if (!d) return;
        d->passwordEdit->setText(text);
        d->accept();
    });
}
} // namespace

class TestHotKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InstallModules(); }
    void init() { TestHome::reset(); }

    void globalKeyTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("key");
        QTest::newRow("alt z") << "Alt+Z" << true << int(Qt::AltModifier) << int(Qt::Key_Z);
        QTest::newRow("f9 lower case") << "f9" << true << 0 << int(Qt::Key_F9);
        QTest::newRow("ctrl alt f5") << "Ctrl+Alt+F5" << true << int(Qt::ControlModifier | Qt::AltModifier) << int(Qt::Key_F5);
        QTest::newRow("ctrl shift n") << "Ctrl+Shift+N" << true << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_N);
        QTest::newRow("one character") << "Z" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
    }
    void globalKeyTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, mods);
        QFETCH(int, key);
        Qt::KeyboardModifiers m;
        Qt::Key k = Qt::Key_unknown;
        QCOMPARE(HotKeyTable::parseGlobal(text, m, k), ok);
        if (!ok) return;
        QCOMPARE(int(m), mods);
        QCOMPARE(int(k), key);
    }

    void tableHasNoSharedDefaults()
    {
        QSet<QString> seen, stored;
        for (const auto& e : HotKeyTable::entries()) {
            const QString k = HotKeyTable::parse(e.defaultText).toString();
            QVERIFY2(!seen.contains(k), qPrintable(e.name));
            seen.insert(k);
            QVERIFY2(!stored.contains(e.key), qPrintable(e.name)); // one [HotKey] key per row
            stored.insert(e.key);
        }
        for (const char* taken : {"Ctrl+T", "Ctrl+G", "Ctrl+8"}) QVERIFY(!seen.contains(QString::fromLatin1(taken)));
    }

    // Every row of the table in the running program: 选项 › 快捷键 lists it
    // with its stored key, and that key reaches the row's own command (its
    // menu item, or for a global key its tray item and the key grabbed).
    void everyListedKeyReachesItsCommand_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < HotKeyTable::entries().size(); ++i)
            QTest::newRow(qPrintable(HotKeyTable::entries()[i].name)) << i;
    }
    void everyListedKeyReachesItsCommand()
    {
        QFETCH(int, row);
        const HotKeyEntry& e = HotKeyTable::entries()[row];
        writeIni("HotKey", "hotkey31", "Ctrl+Alt+9"); // a key the user chose is the one that works
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("keys");
        QVERIFY2(HotKeyTable::offered(e), "the program has every module");
        const QString text = HotKeyTable::storedText(e);
        QVERIFY(!text.isEmpty());
        {
            // Listed in the one form every key has there ("f9" as "F9").
            const QString shown = HotKeyTable::shownText(text);
            QCOMPARE(shown, HotKeyTable::parse(text).toString(QKeySequence::PortableText));
            SettingsDialog dlg;
            QVERIFY2(dlg.hotKeyNodeTexts().contains(e.name + QStringLiteral("：") + shown), qPrintable(text));
        }
        QAction* command = w.keyedAction(e);
        QVERIFY2(command, "no menu or tray item runs it");
        const QKeySequence key = HotKeyTable::parse(text);
        QCOMPARE(command->shortcut(), key);
        if (HotKeyTable::isGlobal(e)) return; // the tray item shows the key the desktop gives the program
        bool found = false;
        QCOMPARE(w.shortcutDispatcher()->commandFor(key, &found), command);
        // The caption the list shows is the command's own.
        QCOMPARE(command->text().remove('&'), e.name);
    }

    // Each view the program has is switched to by a key of 模块间切换.
    void everyViewHasItsSwitchKey()
    {
        for (ViewKind kind : ModuleRegistry::views()) {
            const HotKeyEntry* e = HotKeyTable::entryOf(HotKeyCommand::ShowView, kind);
            QVERIFY2(e, qPrintable(ModuleRegistry::caption(kind)));
            QCOMPARE(e->group, QStringLiteral("模块间切换"));
            QCOMPARE(e->name, ModuleRegistry::caption(kind));
        }
    }

    // A config.ini of an earlier version keeps 墨舟资讯 at its old default,
    // Ctrl+8, the key of 密码箱: the list says Ctrl+9, Ctrl+9 shows the
    // sayings and Ctrl+8 still opens the safe.
    void theFormerInfoKeyReadsAsToday()
    {
        writeIni("HotKey", "hotkey16", "Ctrl+8");
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("info");
        {
            SettingsDialog dlg;
            QVERIFY(dlg.hotKeyNodeTexts().contains(QStringLiteral("墨舟资讯：Ctrl+9")));
        }
        QCOMPARE(w.shortcutDispatcher()->commandFor(QKeySequence("Ctrl+8"))->text(), QStringLiteral("密码箱"));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.showView(ViewKind::Task));
        QTest::keyClick(&w, Qt::Key_9, Qt::ControlModifier);
        QVERIFY(w.view(ViewKind::Sayings));
        QCOMPARE(w.visibleView(), w.view(ViewKind::Sayings));
    }

    void emptyTextKeepsTheTrayShortcut()
    {
        writeIni("HotKey", "hotkey01", "");
        writeIni("HotKey", "hotkey28", "Ctrl+Alt+F5");
        SharedServices services;
        TestAccount acc("keys", false);
        MainWindow w;
        QCOMPARE(actionIn(w.icoPopupMenu(), "最小化/还原主窗口")->shortcut(), QKeySequence("Alt+Z"));
        QCOMPARE(actionIn(w.icoPopupMenu(), "锁定/解锁主窗口")->shortcut(), QKeySequence("Ctrl+Alt+F5"));
    }

    void firstCommandWithAKeyWins()
    {
        QWidget window;
        QMenu a("a"), b("b"), hidden("hidden");
        int first = 0, second = 0;
        QAction* one = a.addAction("one", [&] { ++first; });
        one->setShortcut(QKeySequence("Ctrl+T"));
        one->setEnabled(false);
        b.addAction("two", [&] { ++second; })->setShortcut(QKeySequence("Ctrl+T"));
        QAction* deep = hidden.addMenu("sub")->addAction("deep", [&] { ++second; });
        deep->setShortcut(QKeySequence("Ctrl+L"));
        hidden.menuAction()->setVisible(false); // a menu never shown
        ShortcutDispatcher d(&window, {&a, &b, &hidden});
        bool found = false;
        QCOMPARE(d.commandFor(QKeySequence("Ctrl+T"), &found), nullptr); // the first holder is disabled
        QVERIFY(found);
        QCOMPARE(d.commandFor(QKeySequence("Ctrl+L")), deep); // hidden commands keep their keys
        d.commandFor(QKeySequence("Ctrl+Q"), &found);
        QVERIFY(!found);
    }

    void keysReachTheFirstCommandInTheRunningWindow()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("dispatch");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.showView(ViewKind::Task));
        // 到今天 holds Ctrl+T and is disabled in the task view: the key does
        // nothing, neither 到今天 nor 任务树 (the later holder of the key) runs.
        QAction* today = actionIn(w.operationMenu(), QStringLiteral("到今天"));
        QAction* tree = actionIn(w.globalMenu(), QStringLiteral("任务树"));
        QVERIFY(today && tree);
        QVERIFY(!today->isEnabled());
        int ran = 0;
        connect(today, &QAction::triggered, this, [&] { ++ran; });
        connect(tree, &QAction::triggered, this, [&] { ++ran; });
        bool found = false;
        QCOMPARE(w.shortcutDispatcher()->commandFor(QKeySequence("Ctrl+T"), &found), nullptr);
        QVERIFY(found);
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(ran, 0);
        // A key that does reach a command runs it from the same place.
        QAction* selectAll = actionIn(w.operationMenu(), QStringLiteral("全选"));
        QVERIFY(selectAll);
        int selected = 0;
        connect(selectAll, &QAction::triggered, this, [&] { ++selected; });
        selectAll->setShortcut(QKeySequence("Ctrl+Shift+F12"));
        QTest::keyClick(&w, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(selected, 1);
        // A key of the hidden 全局 menu still works.
        found = false;
        QAction* todo = w.shortcutDispatcher()->commandFor(QKeySequence("Ctrl+L"), &found);
        QVERIFY(found);
        QCOMPARE(todo->text(), QStringLiteral("待办事项"));
        QCOMPARE(w.shortcutDispatcher()->commandFor(QKeySequence("Ctrl+Shift+T"))->text(), QStringLiteral("任务树"));
    }

    // A message box closed: the window that had the keyboard has it again,
    // so Ctrl+5 switches to 人脉 without a click first.
    void keysReachTheWindowRightAfterAMessageBox()
    {
        SharedServices services;
        MainWindow w;
        TestAccount acc("focus");
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.showView(ViewKind::Task));
        bool answered = false;
        QTimer::singleShot(0, [&answered] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            QCOMPARE(box->text(), QStringLiteral("已完成"));
            QTest::keyClick(box, Qt::Key_Return);
            answered = true;
        });
        MsgBox::info(&w, QStringLiteral("已完成"));
        QVERIFY(answered);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QWidget* keys = QApplication::focusWidget();
        QVERIFY(keys);
        QCOMPARE(keys->window(), &w);
        QTest::keyClick(keys, Qt::Key_5, Qt::ControlModifier);
        QVERIFY(w.view(ViewKind::Contact));
        QTRY_VERIFY(w.view(ViewKind::Contact)->isVisible());
    }

    void lockAndUnlock()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("locked");
        QVERIFY(AccountService::setAccountPassword("pw"));
        w.show();
        w.handleHotKey(MainWindow::HotKeySysClose); // lock and hide
        QVERIFY(Account().windowLocked);
        QVERIFY(!w.isVisible() || w.isMinimized());
        answerPasswordPrompt("wrong");
        w.toggleMainWindow();
        QCOMPARE(boxes.last(), QStringLiteral("密码错误,不能取消保护!"));
        QVERIFY(!w.isVisible() || w.isMinimized());
        answerPasswordPrompt("pw");
        w.toggleMainWindow(); // shows, but the lock stays
        QVERIFY(w.isVisible() && !w.isMinimized());
        QVERIFY(Account().windowLocked);
        w.handleHotKey(MainWindow::HotKeySysMin);
        QVERIFY(!w.isVisible() || w.isMinimized());
        answerPasswordPrompt("pw");
        w.handleHotKey(MainWindow::HotKeySysMin); // the hot key clears the lock
        QVERIFY(!Account().windowLocked);
    }

    // A collector on show stays mapped when the main window comes back from
    // the tray: unmapped and mapped again at once, the window manager may
    // clear its stay-on-top state after the new map set it.
    void collectorOnShowIsNotUnmappedWhenTheMainWindowReturns()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("collector");
        QWidget* collector = Gtd::NewCollector();
        QVERIFY(collector && collector->isVisible());
        QVERIFY(collector->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        struct HideCounter : QObject {
            int hides = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Hide) ++hides;
                return false;
            }
        } counter;
        collector->installEventFilter(&counter);
        QVERIFY(!w.isVisible());
        w.toggleMainWindow(); // from the tray: shown
        QVERIFY(w.isVisible());
        QVERIFY(collector->isVisible());
        QCOMPARE(counter.hides, 0);
        w.handleHotKey(MainWindow::HotKeySysClose); // hidden again, collectors too
        QVERIFY(!collector->isVisible());
        const int hiddenWithTheWindow = counter.hides;
        w.handleHotKey(MainWindow::HotKeySysMin); // back: the collector shows again
        QVERIFY(collector->isVisible());
        QCOMPARE(counter.hides, hiddenWithTheWindow);
        collector->removeEventFilter(&counter);
        Gtd::CloseCollectors();
    }

    void lockWithoutPasswordAsksNothing()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("open");
        w.show();
        w.handleHotKey(MainWindow::HotKeySysClose);
        QVERIFY(!w.isVisible() || w.isMinimized());
        w.handleHotKey(MainWindow::HotKeySysMin);
        QVERIFY(w.isVisible() && !w.isMinimized());
        QVERIFY(boxes.texts().isEmpty());
    }

    void closeBoxHidesOrEnds()
    {
        writeIni("SYS", "ExitSoft", "0");
        MsgBoxAnswerer boxes;
        {
            SharedServices services;
            MainWindow w;
            TestAccount acc("close");
            w.show();
            w.close();
            QVERIFY(Db().isOpen()); // only hidden
            QVERIFY(!SharedServices::quitRequested());
        }
    }
};

QM_TEST_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
