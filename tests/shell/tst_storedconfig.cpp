// What a user's config.ini holds is read back the same by a later build of
// the program. tests/shell/data/storedconfig/config.ini was written by the
// running program in a user's session (every page shown and its panes,
// columns and navigation changed, the settings dialog changed on several
// pages and confirmed, hot keys, the contacts' column list, the collector's
// and the main window's places, a contact caption renamed). The test puts it
// in a fresh home beside an account, starts the program as its start-up does,
// shows every page, confirms the settings dialog, opens and closes the
// windows whose places are stored and ends the program through 文件 › 退出:
// every section, key and value of the file must still be there unchanged,
// no key may appear under another name, and the pages must show the layout
// the file sets.
//
// The same program writes the data file again when QM_WRITE_STORED_CONFIG is
// set (see tests/shell/data/storedconfig/README.md).
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/HangWatch.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"
#include "support/WhenShown.h"

#include "contacts/ContactCaptionDialog.h"
#include "contacts/ContactViewLayout.h"
#include "contacts/FieldChooserDialog.h"
#include "core/AccountState.h"
#include "core/ProgramSettings.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QPushButton>
#include <functional>
#include <memory>

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 0, 5)); // a Monday
const QString kAccountName = QStringLiteral("stored");
// The home's path in the data file: values that name a file in the home
// (the account, the backup folder) hold it.
const QByteArray kHomeMark = "@HOME@/";

QString dataFile() { return QStringLiteral(QM_SOURCE_DIR "/tests/shell/data/storedconfig/config.ini"); }

void settle()
{
    for (int i = 0; i < 3; ++i) QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The item of the menu bar's menu with that caption path ("导入›人脉").
QAction* menuItem(QMenuBar* bar, const QString& menu, const QString& captions)
{
    auto plain = [](QAction* a) { return a->text().remove(QLatin1Char('&')).trimmed(); };
    QMenu* m = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && plain(a).startsWith(menu)) m = a->menu();
    QAction* found = nullptr;
    for (const QString& want : captions.split(QStringLiteral("›"))) {
        if (!m) return nullptr;
        found = nullptr;
        for (QAction* a : m->actions())
            if (plain(a) == want) found = a;
        if (!found) return nullptr;
        m = found->menu();
    }
    return found;
}

// The shown top-level window with that object name.
QWidget* shownWindow(const QString& objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == objectName) return w;
    return nullptr;
}

// A pane border dragged with the mouse by `by` pixels.
void dragSplitter(QSplitter* s, int by)
{
    QSplitterHandle* h = s->handle(1);
    const QPoint from = h->rect().center();
    const QPoint to = from + (s->orientation() == Qt::Horizontal ? QPoint(by, 0) : QPoint(0, by));
    QTest::mousePress(h, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(h->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(h, &move);
    QTest::mouseRelease(h, Qt::LeftButton, {}, to);
}

// The 显示已完成 box of the task page's delegated list.
QCheckBox* delegatedBox(QWidget* taskPage)
{
    QWidget* list = taskPage ? taskPage->findChild<QWidget*>(QStringLiteral("Panel7")) : nullptr;
    return list ? list->findChild<QCheckBox*>(QStringLiteral("CheckBox1")) : nullptr;
}

// The running program as its start-up makes it: the services, the data
// module, the modules wired, the main window, the account stored in
// config.ini (or the one named) opened, the window shown. The clock is fixed
// and message boxes are answered (a question on closing a window: No).
class Program {
public:
    MsgBoxAnswerer boxes;
    FixedClock clock{kNow};
    SharedServices services;
    DataModule data;
    std::unique_ptr<MainWindow> main;
    QString account; // the account's file
    bool opened = false;

    explicit Program(const QString& accountToOpen = {})
    {
        boxes.setFallback(QMessageBox::No);
        TestAccount created(kAccountName, false);
        account = created.path();
        InstallModules();
        InstallDataModule(data);
        main = std::make_unique<MainWindow>();
        const QString last = accountToOpen.isEmpty() ? Account().currentDbFile : accountToOpen;
        opened = !last.isEmpty() && AccountService::openAccountAtStart(last, *main);
        main->showMain();
        settle();
    }
    ~Program()
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QAction* item(const QString& menu, const QString& captions) const { return menuItem(main->menuBar(), menu, captions); }
    // Runs a menu command; false when it is missing or disabled.
    bool run(const QString& menu, const QString& captions) const
    {
        QAction* a = item(menu, captions);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        settle();
        return true;
    }
    bool quit() { return run(QStringLiteral("文件"), QStringLiteral("退出")); }

    // Shows a page the way the user reaches it: its navigation button, or
    // the 视图 menu when the button is hidden, or 工具 › 墨舟资讯.
    ModuleView* showPage(ViewKind kind)
    {
        static const QHash<int, QString> buttons{{int(ViewKind::Today), "toolbar01"},  {int(ViewKind::InBasket), "toolbar02"},
                                                 {int(ViewKind::Goal), "toolbar03"},   {int(ViewKind::Schedule), "toolbar04"},
                                                 {int(ViewKind::Task), "toolbar05"},   {int(ViewKind::Contact), "toolbar06"},
                                                 {int(ViewKind::Document), "toolbar07"}, {int(ViewKind::Memo), "toolbar08"}};
        QToolButton* b = buttons.contains(int(kind)) ? main->findNavButton(buttons[int(kind)]) : nullptr;
        if (b && !b->isHidden()) {
            b->click();
            settle();
        } else {
            // A start view has its 视图 item, any other page its 工具 item.
            run(ModuleRegistry::startNumberOf(kind) < 0 ? QStringLiteral("工具") : QStringLiteral("视图"),
                ModuleRegistry::caption(kind));
        }
        ModuleView* v = main->visibleView();
        return v && v == main->view(kind) ? v : nullptr;
    }

    // Runs a menu command that opens a top-level window with that object
    // name, lets act work on it while it shows, and closes it.
    bool withWindow(const QString& menu, const QString& captions, const QString& objectName,
                    const std::function<void(QWidget*)>& act)
    {
        if (!run(menu, captions)) return false;
        QWidget* w = shownWindow(objectName);
        if (!w) return false;
        act(w);
        settle();
        w->close();
        settle();
        return true;
    }

    // 工具 › 选项: the settings dialog, changed by change, confirmed with 确定.
    bool confirmSettings(const std::function<void(SettingsDialog*)>& change)
    {
        bool confirmed = false;
        WhenShown<SettingsDialog> answer([&](SettingsDialog* dlg) {
            change(dlg);
            dlg->btOk->click();
            confirmed = !dlg->isVisible();
            if (!confirmed) dlg->reject();
        });
        if (!run(QStringLiteral("工具"), QStringLiteral("选项"))) return false;
        return answer.fired() && confirmed;
    }
};


// The value as the data file holds it, with the home put back.
QByteArray withHome(QByteArray bytes) { return bytes.replace(kHomeMark, QFile::encodeName(TestHome::path())); }

QString sectionKey(const QString& section, const QString& key) { return QStringLiteral("[%1] %2").arg(section, key); }

// The same stored value. A file in the home (the account, the backup folder,
// the reminder sound) may be stored as a path relative to the home: it is
// compared by the file it names.
bool sameValue(const QString& expected, const QString& found)
{
    if (expected == found) return true;
    if (!expected.startsWith(TestHome::path()) || found.isEmpty()) return false;
    const QDir home(TestHome::path());
    return QDir::cleanPath(home.absoluteFilePath(expected)) == QDir::cleanPath(home.absoluteFilePath(found));
}

} // namespace

using StoredCheck = std::function<void(const QString& stored)>;
Q_DECLARE_METATYPE(StoredCheck)

// ---------------------------------------------------------------- the check

class TestStoredConfig : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> program_;
    QString expectedIni_;  // the data file with the home put in
    QString startButton_;  // the navigation button pressed once the account opened
    QMap<ViewKind, ModuleView*> pages_;

    ModuleView* page(ViewKind kind) const { return pages_.value(kind); }
    template <typename T>
    T* inPage(ViewKind kind, const char* name) const
    {
        return page(kind) ? page(kind)->findChild<T*>(QLatin1String(name)) : nullptr;
    }

    // The first pane of a page's splitter is as wide (high) as stored.
    StoredCheck firstPane(ViewKind kind, const char* splitter)
    {
        return [this, kind, splitter](const QString& v) {
            program_->showPage(kind);
            auto* s = inPage<QSplitter>(kind, splitter);
            QVERIFY2(s, splitter);
            QCOMPARE(s->sizes().value(0), v.toInt());
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile source(dataFile());
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(dataFile()));
        const QByteArray bytes = withHome(source.readAll());
        expectedIni_ = TestHome::path() + "expected.ini";
        for (const QString& path : {ConfigIniPath(), expectedIni_}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        program_ = std::make_unique<Program>();
        QVERIFY2(program_->opened, "the account config.ini names was not opened");
        QCOMPARE(QDir::cleanPath(Account().currentDbFile), QDir::cleanPath(program_->account));
        for (int i = 1; i <= 8; ++i)
            if (QToolButton* b = program_->main->findNavButton(QStringLiteral("toolbar0%1").arg(i)); b && b->isChecked())
                startButton_ = b->text();
        for (ViewKind k : ModuleRegistry::views()) {
            ModuleView* v = program_->showPage(k);
            QVERIFY2(v, qPrintable(QString::number(int(k))));
            pages_[k] = v;
        }
        QVERIFY(program_->confirmSettings([](SettingsDialog*) {}));
    }

    void cleanupTestCase() { program_.reset(); }

    // The pages, the main window and the windows opened show what the file sets.
    void layoutShown_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<StoredCheck>("check");
        auto row = [](const char* name, const char* section, const char* key, const StoredCheck& check) {
            QTest::newRow(name) << QString::fromLatin1(section) << QString::fromLatin1(key) << check;
        };
        MainWindow* main = program_->main.get();
        row("main window width", "FormMain", "FormMainWidth", [main](const QString& v) { QCOMPARE(main->width(), v.toInt()); });
        row("main window height", "FormMain", "FormMainHieght",
            [main](const QString& v) { QCOMPARE(main->height(), v.toInt()); });
        row("navigation order", "FormMain", "ToolBarPos", [main](const QString& v) { QCOMPARE(main->navOrder().text(), v); });
        row("navigation button hidden", "FormMain", "ToolBar03", [main](const QString& v) {
            QCOMPARE(v, QStringLiteral("0"));
            QVERIFY(main->findNavButton(QStringLiteral("toolbar03"))->isHidden());
        });
        row("start view", "MainWindow", "WinViewIndex", [this](const QString& v) {
            QCOMPARE(Settings().winViewIndex, v.toInt());
            QVERIFY(Settings().startView);
            QCOMPARE(startButton_, ModuleRegistry::caption(*Settings().startView));
        });
        row("subject length", "SYS", "XFontSzie", [](const QString& v) { QCOMPARE(Settings().subjectLength, v.toInt()); });
        row("schedule's left pane", "TASK", "LEFTWidth", firstPane(ViewKind::Schedule, "Splitter1"));
        row("task tree's columns", "TASK", "taskcolwidth", [this](const QString& v) {
            program_->showPage(ViewKind::Task);
            auto* tree = inPage<QTreeView>(ViewKind::Task, "tasktreelist");
            QVERIFY(tree);
            const QStringList widths = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
            int checked = 0;
            for (int c = 0; c < widths.size(); ++c) {
                if (widths[c].toInt() <= 0 || tree->isColumnHidden(c)) continue;
                QCOMPARE(tree->header()->sectionSize(c), widths[c].toInt());
                ++checked;
            }
            QVERIFY(checked > 0);
        });
        row("delegated list's completed box", "TASK", "CheckBox2", [this](const QString& v) {
            QCheckBox* box = delegatedBox(page(ViewKind::Task));
            QVERIFY(box);
            QCOMPARE(box->isChecked(), v == QLatin1String("1"));
        });
        row("contacts' left pane", "UForm", "LEFTWidth", firstPane(ViewKind::Contact, "dfsSplitter2"));
        row("contacts' columns", "UForm", "VIEWFIELDS", [this](const QString& v) {
            auto* list = inPage<QTreeView>(ViewKind::Contact, "ListView1");
            QVERIFY(list && list->model());
            QStringList shown, stored;
            for (int c = 0; c < list->model()->columnCount(); ++c)
                shown << list->model()->headerData(c, Qt::Horizontal).toString();
            for (const QString& column : ContactViewLayout::columnsFromStored(v)) stored << ContactViewLayout::captionOf(column);
            QVERIFY(ContactViewLayout::columnsFromStored(v) != ContactViewLayout::defaultColumns());
            QCOMPARE(shown, stored);
        });
        row("documents' list height", "DForm", "ViewHeight", firstPane(ViewKind::Document, "rightSplitter"));
        row("memos' list height", "NForm", "ViewHeight", firstPane(ViewKind::Memo, "rightSplitter"));
        row("documents' left pane", "DForm", "LEFTWidth", [this](const QString& v) {
            program_->showPage(ViewKind::Document);
            auto* pane = inPage<QWidget>(ViewKind::Document, "Panel4");
            QVERIFY(pane);
            QCOMPARE(pane->width(), v.toInt());
        });
        row("collector's place", "GTDFrame", "FormWidth", [this](const QString& v) {
            const QString h = IniFile(expectedIni_).readString(QStringLiteral("GTDFrame"), QStringLiteral("FormHeight"));
            QVERIFY(program_->withWindow(QStringLiteral("操作"), QStringLiteral("新信息"), QStringLiteral("frmkj"),
                                         [&](QWidget* w) { QCOMPARE(w->size(), QSize(v.toInt(), h.toInt())); }));
        });
        row("contact caption", "USERLABLE", "mylab1", [this](const QString& v) {
            QVERIFY(program_->withWindow(QStringLiteral("操作"), QStringLiteral("新建人脉"), QStringLiteral("formuseredit"),
                                         [&](QWidget* w) {
                                             auto* label = w->findChild<QLabel*>(QStringLiteral("mylab1"));
                                             QVERIFY(label);
                                             QCOMPARE(label->text(), v);
                                         }));
        });
    }
    void layoutShown()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(StoredCheck, check);
        IniFile expected(expectedIni_);
        QVERIFY2(expected.valueExists(section, key), qPrintable(sectionKey(section, key) + " is not in the data file"));
        check(expected.readString(section, key));
    }

    // The program ends through 文件 › 退出: every key of the file is there
    // with its value, and none appeared under a name the file lacks.
    void valuesReadBackUnchanged()
    {
        QVERIFY(program_);
        QVERIFY(program_->quit());
        program_.reset();
        IniFile expected(expectedIni_), written(ConfigIniPath());
        QStringList faults;
        int compared = 0;
        for (const QString& section : expected.sections())
            for (const QString& key : expected.keys(section)) {
                ++compared;
                const QString want = expected.readString(section, key);
                if (!written.valueExists(section, key)) faults << sectionKey(section, key) + " lost";
                else if (const QString got = written.readString(section, key); !sameValue(want, got))
                    faults << QStringLiteral("%1 changed: %2 → %3").arg(sectionKey(section, key), want, got);
            }
        for (const QString& section : written.sections())
            for (const QString& key : written.keys(section))
                if (!expected.valueExists(section, key))
                    faults << sectionKey(section, key) + " new: " + written.readString(section, key);
        QVERIFY2(compared > 100, "the data file holds too little to be a session's settings");
        // A key written under a new name shows as lost or unchanged plus new.
        // A key the program stores on purpose from now on is new as well:
        // then the data file is written again (see its README).
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// ---------------------------------------------------------------- the data

// A user's session in a fresh home, as the program runs it; config.ini as it
// left it becomes the data file, with the home's path marked.
class StoredConfigWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeDataFile()
    {
        QString account;
        {
            Program p(AccountService::pathForName(kAccountName));
            QVERIFY(p.opened);
            MainWindow& main = *p.main;
            main.resize(1180, 820);
            main.move(40, 30);
            settle();
            navigationChanged(main);
            QVERIFY(p.confirmSettings(&StoredConfigWriter::settingsChanged));
            for (ViewKind k : ModuleRegistry::views()) {
                ModuleView* v = p.showPage(k);
                QVERIFY2(v, qPrintable(QString::number(int(k))));
                if (k == ViewKind::Contact) contactColumnsChosen(v);
                if (k == ViewKind::Task) {
                    QCheckBox* box = delegatedBox(v);
                    QVERIFY(box);
                    box->click();
                }
                layoutChanged(v);
                if (k == ViewKind::Document) {
                    auto* expand = v->findChild<QAction*>(QStringLiteral("treeAutoExpand"));
                    QVERIFY(expand);
                    expand->trigger();
                }
            }
            QVERIFY(p.withWindow(QStringLiteral("操作"), QStringLiteral("新信息"), QStringLiteral("frmkj"), [](QWidget* w) {
                w->resize(380, 290);
                w->move(520, 210);
            }));
            QVERIFY(p.withWindow(QStringLiteral("操作"), QStringLiteral("新建人脉"), QStringLiteral("formuseredit"),
                                 [](QWidget* w) {
                                     auto* label = w->findChild<QLabel*>(QStringLiteral("mylab1"));
                                     QVERIFY(label);
                                     WhenShown<ContactCaptionDialog> rename([](ContactCaptionDialog* d) {
                                         d->edit()->setText(QStringLiteral("爱好"));
                                         d->accept();
                                     });
                                     QTest::mouseClick(label, Qt::LeftButton);
                                     QVERIFY(rename.fired());
                                 }));
            QVERIFY(p.run(QStringLiteral("操作"), QStringLiteral("新建任务")));
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != p.main.get()) w->close();
            settle();
            QVERIFY(p.quit());
        }
        QFile written(ConfigIniPath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QByteArray bytes = written.readAll();
        bytes.replace(QFile::encodeName(TestHome::path()), kHomeMark);
        QFile out(dataFile());
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size(),
                 qPrintable(dataFile()));
        qInfo().noquote() << "written:" << dataFile();
    }

private:
    // The bar's context menu: 目标 hidden, 任务 moved up.
    static void navigationChanged(MainWindow& main)
    {
        QWidget* bar = main.findNavButton(QStringLiteral("toolbar01"))->parentWidget();
        for (const auto& [sub, item] : {std::pair{"目标", "显示"}, std::pair{"任务", "上移"}}) {
            bool chosen = false;
            QTimer::singleShot(50, bar, [&, sub = QString::fromUtf8(sub), item = QString::fromUtf8(item)] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu) return;
                for (QAction* a : menu->actions())
                    if (a->text() == sub && a->menu())
                        for (QAction* b : a->menu()->actions())
                            if (b->text() == item) {
                                menu->close();
                                b->trigger();
                                chosen = true;
                            }
                menu->close();
            });
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), bar->mapToGlobal(QPoint(20, 20)));
            QApplication::sendEvent(bar, &e);
            settle();
            QVERIFY2(chosen, sub);
        }
    }

    // Several pages of the settings dialog.
    static void settingsChanged(SettingsDialog* dlg)
    {
        dlg->selectNode(QStringLiteral("常规"));
        dlg->cbStartView->setCurrentIndex(dlg->cbStartView->findText(QStringLiteral("任务")));
        dlg->edSubjectLength->setText(QStringLiteral("24"));
        dlg->cbShowInfoGrid->setChecked(!dlg->cbShowInfoGrid->isChecked());
        dlg->selectNode(QStringLiteral("数据备份"));
        dlg->spBackupCount->setValue(dlg->spBackupCount->value() + 3);
        dlg->selectNode(QStringLiteral("快捷键"));
        if (dlg->selectHotKey(QStringLiteral("新建任务"))) {
            dlg->edHotKey->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+T")));
            dlg->btHotKeyChange->click();
        }
        dlg->selectNode(QStringLiteral("日程表"));
        dlg->cbWeekStart->setCurrentIndex((dlg->cbWeekStart->currentIndex() + 1) % dlg->cbWeekStart->count());
        dlg->teDayStart->setTime(QTime(7, 30));
        dlg->selectNode(QStringLiteral("任务"));
        dlg->cbTodoOrder->setCurrentIndex((dlg->cbTodoOrder->currentIndex() + 1) % dlg->cbTodoOrder->count());
        dlg->cbOpenNotes->setChecked(!dlg->cbOpenNotes->isChecked());
        dlg->selectNode(QStringLiteral("人脉"));
        dlg->cbContactQuery->setCurrentIndex((dlg->cbContactQuery->currentIndex() + 1) % dlg->cbContactQuery->count());
    }

    // Every pane border of the page dragged, the first column of every list widened.
    static void layoutChanged(QWidget* page)
    {
        for (QSplitter* s : page->findChildren<QSplitter*>())
            if (s->isVisible() && s->count() > 1) dragSplitter(s, 23);
        for (QHeaderView* h : page->findChildren<QHeaderView*>())
            if (h->isVisible() && h->orientation() == Qt::Horizontal && h->count() > 1) {
                const int first = h->logicalIndex(0);
                h->resizeSection(first, h->sectionSize(first) + 17);
            }
        settle();
    }

    // The contacts list's columns: QQ/MSN added through its chooser.
    static void contactColumnsChosen(QWidget* page)
    {
        auto* popup = page->findChild<QMenu*>(QStringLiteral("listviewPopMenu"));
        QVERIFY(popup);
        QAction* choose = nullptr;
        for (QAction* a : popup->actions())
            if (a->text() == QStringLiteral("定制“详细信息”列表头")) choose = a;
        QVERIFY(choose);
        WhenShown<FieldChooserDialog> chooser([](FieldChooserDialog* dlg) {
            for (int i = 0; i < dlg->entryCount(); ++i)
                if (dlg->entryKey(i) == QLatin1String("uqq")) dlg->fieldList->item(i)->setCheckState(Qt::Checked);
            dlg->btnOK->click();
        });
        choose->trigger();
        settle();
        QVERIFY(chooser.fired());
    }
};

int main(int argc, char** argv)
{
    TestHome::prepareEnvironment();
    HangWatch::start();
    // The article editor's web views share the application's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (qEnvironmentVariableIsSet("QM_WRITE_STORED_CONFIG")) {
        StoredConfigWriter writer;
        return QTest::qExec(&writer, argc, argv);
    }
    TestStoredConfig tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_storedconfig.moc"
