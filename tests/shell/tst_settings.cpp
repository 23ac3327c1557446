// The settings dialog "系统", driven through its pages, fields and buttons:
// what it stores in config.ini and the account, what it pushes into the
// running program, and what it does at once.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/ChangeNotices.h"
#include "core/DocPassword.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/SealKey.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/Autostart.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "shell/BackupCommands.h"
#include "shell/ColorList.h"
#include "core/HotKeyTable.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/PasswordPromptDialog.h"
#include "shell/DocumentsPasswordDialog.h"
#include "core/NewPasswordDialog.h"
#include "shell/SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QSpinBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>

namespace {

// Given to FixedClock where a result carries the time: it turns up as the proposed file name
// 20241213bak.lmz and as the updatetime 2024-12-13 09:30:00 of tasks the dialog changes.
const QDateTime kMoment(QDate(2024, 12, 13), QTime(9, 30, 0));

// Opens config.ini anew for each call, so a check sees what was stored and not what the dialog or
// Settings() holds in memory. The default text tells a key that was never written from one stored
// empty, a difference the checks on BakPath and the hot keys depend on.
QString iniValue(const QString& section, const QString& key, const QString& def = QStringLiteral("<missing>"))
{
    IniFile ini(ConfigIniPath());
    return ini.readString(section, key, def);
}

// Prepares config.ini as if an earlier run had stored the value. Settings() is not reloaded here,
// so the tests call this before they build the dialog that is to show the value.
void writeIni(const QString& section, const QString& key, const QString& value)
{
    IniFile ini(ConfigIniPath());
    ini.writeString(section, key, value);
}

QString usermsg(const QString& column)
{
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select * from usermsg order by id limit 1")) || q.eof()) return QStringLiteral("<none>");
    return q.str(column);
}

// The next password prompt gets text and OK, or Cancel.
class PromptAnswer : public WhenShown<PasswordPromptDialog> {
public:
    // Has to be constructed before the click that opens the prompt, because that click returns
    // only after the prompt is closed; fired() then tells whether a prompt came up at all. The
    // text and the flag are captured by value since the lambda runs later than this constructor.
    explicit PromptAnswer(const QString& text, bool cancel = false)
        : WhenShown<PasswordPromptDialog>([text, cancel](PasswordPromptDialog* dlg) {
              // Cancelling leaves the field untouched, so a "cancel" row may carry the right
              // password and still must have no effect.
              if (cancel) {
                  dlg->reject();
                  return;
              }
              dlg->passwordEdit->setText(text);
              dlg->accept();
          })
    {
    }
};

// QAbstractButton::click() does nothing on a disabled button, which would let a later "nothing was
// stored" check pass for the wrong reason, so the button is checked first. The QVERIFY leaves only
// this helper: the test is marked as failed, but the caller goes on.
void click(QAbstractButton* b)
{
    QVERIFY(b->isEnabled());
    b->click();
}

// Every module counts as built, so every page of the dialog is offered; a
// test that needs a module missing takes its factory away and puts it back.
void registerEveryModule()
{
    // Relies on the ViewKind values running from 0 up to Count without gaps. The plain ModuleView
    // is enough here, because these tests look at what the settings offer and not at the views.
    for (int k = 0; k < int(ViewKind::Count); ++k)
        ModuleRegistry::setFactory(ViewKind(k), [](QWidget* p) { return new ModuleView(p); });
    // An empty function is enough for a tool to count as built; nullptr is what takes it away
    // again.
    ModuleRegistry::setTool(ModuleTool::Stopwatch, [] {});
    ModuleRegistry::setTool(ModuleTool::Collector, [] {});
    ModuleRegistry::setTool(ModuleTool::ArticleEditor, [] {});
}

// Flattens the page tree so that a test can compare it as one list: a group's caption comes first,
// then its children in order. It goes two levels deep, so nodes below a child would not appear.
QStringList pageNodes(const SettingsDialog& dlg)
{
    QStringList out;
    const QStandardItemModel* m = dlg.pageModel();
    for (int g = 0; g < m->rowCount(); ++g) {
        out << m->item(g)->text();
        for (int r = 0; r < m->item(g)->rowCount(); ++r) out << m->item(g)->child(r)->text();
    }
    return out;
}

// Keeps the row order, so comparing the result pins the order of the choices as well as their
// texts.
QStringList comboTexts(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test function and each of
// its data rows. Home folder, settings and account therefore start fresh every time, while the
// module registrations are made once and last for the whole run. A test that changes a
// registration has to restore it itself.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: registerEveryModule() comes second so that its plain factories take
        // the place of whatever InstallModules() registered for the same kinds.
        InstallModules();
        registerEveryModule();
    }
    void init()
    {
        // The home folder is reset before load(), so that load() finds no values left by the
        // previous test and Settings() starts from the defaults, such as a subject length of 10.
        TestHome::reset();
        Settings().load();
        Account() = AccountState();
    }
    void cleanup()
    {
        // Several hooks set by the tests capture local variables by reference, for example the
        // title in backupNow(). They must be gone before another test can trigger them. Qt Test
        // calls cleanup() after a failed test too, so resetting here is more reliable than at the
        // end of each test.
        SettingsEvents::instance()->resetHooks();
        BackupFileDialogs::reset();
        ColorList::resetPicker();
        SysSetPickers::reset();
        Account() = AccountState();
    }

    // ---------------------------------------------------------------- pages

    void pageTreeShowsPages()
    {
        // A node's caption and the name of its page are separate texts: the node 数据备份 leads to the
        // page 备份. selectNode() takes the first, currentPageName() returns the second, and
        // selectNode() returns true for a node without a page as well.
        SettingsDialog dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("系统"));
        QCOMPARE(dlg.currentPageName(), QStringLiteral("常规"));
        QVERIFY(dlg.selectNode(QStringLiteral("数据备份")));
        QCOMPARE(dlg.currentPageName(), QStringLiteral("备份"));
        QVERIFY(dlg.selectNode(QStringLiteral("工作篮")));
        QCOMPARE(dlg.currentPageName(), QStringLiteral("工作蓝"));
        // Nodes without a page leave the page as it is.
        QVERIFY(dlg.selectNode(QStringLiteral("模块")));
        QCOMPARE(dlg.currentPageName(), QStringLiteral("工作蓝"));
        QVERIFY(dlg.selectNode(QStringLiteral("墨舟资讯")));
        QCOMPARE(dlg.currentPageName(), QStringLiteral("工作蓝"));
        QVERIFY(dlg.selectNode(QStringLiteral("安全")));
        QCOMPARE(dlg.currentPageName(), QStringLiteral("安全"));
    }

    // A module that is not built offers no page, no keys and no start view;
    // what is stored for it stays as it is.
    void onlyBuiltModulesAreOffered()
    {
        // Leaves the task view as the one view with a factory. The registry is shared by the whole
        // run and cleanup() does not restore it, so registerEveryModule() has to be called again
        // before this test ends.
        for (ViewKind k : ModuleRegistry::views())
            if (k != ViewKind::Task) ModuleRegistry::setFactory(k, nullptr);
        ModuleRegistry::setTool(ModuleTool::Stopwatch, nullptr);
        ModuleRegistry::setTool(ModuleTool::Collector, nullptr);
        ModuleRegistry::setTool(ModuleTool::ArticleEditor, nullptr);
        // Belongs to a command that will be hidden, as its view has no factory. The value must
        // survive both the defaults button and 确定 further down.
        writeIni("HotKey", "hotkey04", "Ctrl+Alt+R"); // 新建日程
        {
            // The scope ends this dialog before config.ini is examined and before the next dialog
            // is built from what was stored.
            SettingsDialog dlg;
            QCOMPARE(pageNodes(dlg), (QStringList{"常规", "数据备份", "快捷键", "安全", "模块", "任务"}));
            QVERIFY(!dlg.selectNode(QStringLiteral("日程表")));
            QCOMPARE(comboTexts(dlg.cbStartView), QStringList{"任务"});
            // The default start view (墨舟今日) is not built: the choice shows
            // the view the program opens instead.
            QCOMPARE(dlg.cbStartView->currentText(), QStringLiteral("任务"));
            QStringList keys = dlg.hotKeyNodeTexts();
            // A node reads "name：key" with a full-width colon. Keeping the part before it turns
            // "新建任务：Ctrl+Shift+K" into "新建任务", so the list of offered commands is compared without
            // regard to their keys.
            for (QString& k : keys) k = k.section(QStringLiteral("："), 0, 0);
            QCOMPARE(keys, (QStringList{"打开/隐藏主窗口", "加密隐藏主窗口", "新建任务", "任务", "任务树", "待办事项",
                                        "任务搜索", "隐藏/显示已完成项", "新建子任务"}));
            // The defaults go to the listed commands alone: hotkey05, which is listed, ends up as
            // Ctrl+Shift+K, while hotkey04, which is hidden, keeps Ctrl+Alt+R.
            click(dlg.btHotKeyDefaults);
            click(dlg.btOk);
        }
        // Applying keeps what the hidden choices store.
        QCOMPARE(iniValue("MainWindow", "WinViewIndex"), QStringLiteral("0"));
        QCOMPARE(iniValue("HotKey", "hotkey04"), QStringLiteral("Ctrl+Alt+R"));
        QCOMPARE(iniValue("HotKey", "hotkey05"), QStringLiteral("Ctrl+Shift+K"));

        // Choosing the offered view stores its number.
        {
            SettingsDialog dlg;
            // Row 0 is already current, and setCurrentIndex() with the current row emits no change
            // signal. Going through -1 first makes selecting row 0 a real change, as opposed to
            // the fallback the dialog shows by itself.
            dlg.cbStartView->setCurrentIndex(-1);
            dlg.cbStartView->setCurrentIndex(0);
            click(dlg.btOk);
        }
        // The stored number is the view's fixed one and not its row in the list: 任务 sits in row 0
        // here, yet 3 is stored. The number therefore keeps its meaning when other views come or
        // go.
        QCOMPARE(iniValue("MainWindow", "WinViewIndex"), QStringLiteral("3"));

        // Registering a view brings its page, keys and start view back.
        registerEveryModule();
        // A new dialog is built because the registrations have just changed. It also shows that
        // what was stored during the reduced state is read properly with all views present: number
        // 3 is still 任务, and hotkey04 is listed again with its key.
        SettingsDialog dlg;
        QVERIFY(dlg.selectNode(QStringLiteral("日程表")));
        QCOMPARE(dlg.currentPageName(), QStringLiteral("日程表"));
        QCOMPARE(dlg.cbStartView->count(), ModuleRegistry::startViews().size());
        QCOMPARE(dlg.cbStartView->currentText(), QStringLiteral("任务"));
        QVERIFY(dlg.hotKeyNodeTexts().contains(QStringLiteral("新建日程：Ctrl+Alt+R")));
        QVERIFY(dlg.hotKeyNodeTexts().contains(QStringLiteral("计时器：Alt+F9")));
    }

    void entryPointOpensAndCancelKeepsValues()
    {
        // Has to be armed before ShowSettingsDialog(), which returns only after the dialog has
        // been closed by this very lambda.
        WhenShown<SettingsDialog> cancel([](SettingsDialog* dlg) {
            dlg->edSubjectLength->setText(QStringLiteral("40"));
            dlg->btCancel->click();
        });
        ShowSettingsDialog(nullptr);
        QVERIFY(cancel.fired());
        // The key is spelled XFontSzie in config.ini, and that exact spelling has to be kept for
        // stored values to be found. That it is missing, and not 10, shows that cancelling does
        // not even write the unchanged value.
        QCOMPARE(iniValue("SYS", "XFontSzie"), QStringLiteral("<missing>"));
        QCOMPARE(Settings().subjectLength, 10);
    }

    // ---------------------------------------------------------------- 常规

    void subjectLength_data()
    {
        // The stored length stays between 10 and 100: 500 becomes 100, 5 becomes 10, 35 is kept,
        // and a text that is no number gives 10.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("no number") << "abc" << 10;
        QTest::newRow("above the limit") << "500" << 100;
        QTest::newRow("below the limit") << "5" << 10;
        QTest::newRow("inside") << "35" << 35;
    }
    void subjectLength()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        MsgBoxAnswerer boxes;
        SettingsDialog dlg;
        QCOMPARE(dlg.edSubjectLength->text(), QStringLiteral("10")); // shows SubjectLength
        dlg.edSubjectLength->setText(typed);
        click(dlg.btOk);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // A length out of range is corrected silently and not refused: the dialog closes as
        // accepted and no message box appears.
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(iniValue("SYS", "XFontSzie"), QString::number(stored));
        QCOMPARE(Settings().subjectLength, stored);
        // The hint is built from the corrected number and not from the typed one, so 500 has to
        // read "100字" in it. It must follow at once, without a reload of the settings.
        QCOMPARE(Settings().subjectHint,
                 QStringLiteral("主题可不填写，默认将正文前") + QString::number(stored) + QStringLiteral("字设为主题"));
    }

    void exitSoftIsStoredInverted_data()
    {
        // The box says "close to the tray" while ExitSoft says "exit", so ticked goes with "0" and
        // clear with "1". Settings().exitOnClose has the sense of the stored key and not that of
        // the box.
        QTest::addColumn<bool>("closeToTray");
        QTest::newRow("box ticked") << true;
        QTest::newRow("box clear") << false;
    }
    void exitSoftIsStoredInverted()
    {
        QFETCH(bool, closeToTray);
        // Stores the opposite of what the row is going to set. For the row "box ticked", ExitSoft
        // is 1, so the box starts clear and ticking it is a real change; the inversion is thus
        // tested for reading as well as for writing.
        writeIni("SYS", "ExitSoft", closeToTray ? "1" : "0");
        SettingsDialog dlg;
        QCOMPARE(dlg.cbCloseToTray->isChecked(), !closeToTray);
        dlg.cbCloseToTray->setChecked(closeToTray);
        click(dlg.btApply);
        QCOMPARE(iniValue("SYS", "ExitSoft"), closeToTray ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(Settings().exitOnClose, !closeToTray);
        // A QDialog that was never accepted has the result 0, which equals Rejected, so this shows
        // that accept() was not called.
        QCOMPARE(dlg.result(), int(QDialog::Rejected)); // 应用 does not close
    }

    // A stored index beyond the list's rows, here 7, selects nothing, and 确定 then stores the -1
    // the list shows in place of the old number. The start view is set beside it to show that a
    // valid index is still read and stored normally: 3 selects row 3, and row 6 gives the memo
    // view.
    void indexOutsideListShowsNoSelection()
    {
        writeIni("SYS", "ViewType", "7");
        writeIni("MainWindow", "WinViewIndex", "3");
        SettingsDialog dlg;
        QCOMPARE(dlg.cbScheduleView->currentIndex(), -1);
        QCOMPARE(dlg.cbStartView->currentIndex(), 3);
        dlg.cbStartView->setCurrentIndex(6);
        click(dlg.btOk);
        QCOMPARE(iniValue("SYS", "ViewType"), QStringLiteral("-1"));
        QCOMPARE(iniValue("MainWindow", "WinViewIndex"), QStringLiteral("6"));
        QCOMPARE(Settings().startView, std::optional<ViewKind>(ViewKind::Memo));
    }

    // A dialog is built anew for each state to be shown, because the box is compared right after
    // construction. The entry file and the key SysAutStart are written together on apply, but the
    // box follows the file alone.
    void autostartEntryFollowsTheBox()
    {
        MsgBoxAnswerer boxes;
        SettingsDialog dlg;
        QVERIFY(!dlg.cbAutoStart->isChecked());
        // Ticking changes nothing until 确定 or 应用; 取消 leaves no entry.
        dlg.cbAutoStart->click();
        dlg.cbAutoStartMinimized->click();
        QVERIFY(!QFileInfo::exists(Autostart::entryPath()));
        click(dlg.btCancel);
        QVERIFY(!QFileInfo::exists(Autostart::entryPath()));
        QCOMPARE(iniValue("SYS", "SysAutStart"), QStringLiteral("<missing>"));

        SettingsDialog applied;
        applied.cbAutoStart->click();
        click(applied.btApply);
        QVERIFY(QFileInfo::exists(Autostart::entryPath()));
        QFile f(Autostart::entryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(f.readAll());
        // The command in the entry must end with the argument "start". The dot does not match a
        // line break, and the \n in the pattern follows the argument directly, so nothing may come
        // after it on the Exec line. The whole entry is printed if the check fails.
        QVERIFY2(entry.contains(QRegularExpression(QStringLiteral("Exec=.* start\\n"))), qPrintable(entry));
        QCOMPARE(iniValue("SYS", "SysAutStart"), QStringLiteral("1"));
        // Cancelling after 应用 takes nothing back: the next dialog still finds the entry.
        click(applied.btCancel);

        // The box shows whether the entry exists, not the stored key.
        writeIni("SYS", "SysAutStart", "0");
        SettingsDialog shown;
        QVERIFY(shown.cbAutoStart->isChecked());
        // The entry is changed without the dialog and the key is set to the contrary. Together
        // with the case before, box and key disagree both ways: key 0 with an entry, and key 1
        // without one.
        QVERIFY(Autostart::setEnabled(false));
        writeIni("SYS", "SysAutStart", "1");
        SettingsDialog missing;
        QVERIFY(!missing.cbAutoStart->isChecked());
        // Puts the entry back, which the last part needs in order to clear it through the dialog.
        QVERIFY(Autostart::setEnabled(true));

        // Cleared and 确定: the entry goes.
        SettingsDialog again;
        QVERIFY(again.cbAutoStart->isChecked());
        again.cbAutoStart->click();
        QVERIFY(QFileInfo::exists(Autostart::entryPath()));
        click(again.btOk);
        QVERIFY(!QFileInfo::exists(Autostart::entryPath()));
        QCOMPARE(iniValue("SYS", "SysAutStart"), QStringLiteral("0"));
        QCOMPARE(boxes.count(), 0);
    }

    void colourListsShowAndStoreColourTexts()
    {
        // The colour texts hold blue, green and red in that order after the leading 00. $00CAE4FF
        // is therefore red FF, green E4 and blue CA, which is the QColor expected of Settings() at
        // the end of this test.
        writeIni("SYS", "ListbgColor", "$00CAE4FF");   // one of the list's entries
        writeIni("TASK", "bgColor", "$00123456");       // none of them
        writeIni("TASK", "MybgColor", "$00123456");
        SettingsDialog dlg;
        // Row 0 is the custom entry and the named or fixed colours follow it. A stored text found
        // in the list selects its own row, here 2; one that is not found, like $00123456 below,
        // selects row 0.
        QCOMPARE(dlg.clListBg->currentIndex(), 2);
        QCOMPARE(dlg.clListBg->custom(), QStringLiteral("$00CAE4FF"));
        QCOMPARE(dlg.clScheduleBg->currentIndex(), 0);
        // Nothing was stored for this list, so it shows its default, which is kept as a colour
        // name and not as a number.
        QCOMPARE(dlg.clNavBar->colorText(), QStringLiteral("clSilver"));

        // The custom entry opens the colour dialog; its colour stays selected.
        ColorList::pickColor = [](QWidget*, const QColor&) { return QColor(0x11, 0x22, 0x33); };
        // setCurrentIndex() does not emit activated(), which Qt sends only when a user picks an
        // entry, so the signal is emitted by hand to open the colour picker.
        dlg.clScheduleBg->setCurrentIndex(0);
        Q_EMIT dlg.clScheduleBg->activated(0);
        // The picked colour has red 11, green 22 and blue 33, and the text puts blue first, which
        // gives $00332211.
        QCOMPARE(dlg.clScheduleBg->colorText(), QStringLiteral("$00332211"));
        // Row 1 is clBlack. The name is stored as it stands, and Settings() turns it into a real
        // colour when the values are applied.
        dlg.clDoneFont->setCurrentIndex(1);
        click(dlg.btApply);
        QCOMPARE(iniValue("TASK", "bgColor"), QStringLiteral("$00332211"));
        // A custom colour is stored twice, as the selected colour in bgColor and as the list's
        // custom entry in MybgColor.
        QCOMPARE(iniValue("TASK", "MybgColor"), QStringLiteral("$00332211"));
        QCOMPARE(iniValue("TASK", "EndFontColor"), QStringLiteral("clBlack"));
        QCOMPARE(iniValue("SYS", "ListbgColor"), QStringLiteral("$00CAE4FF"));
        QCOMPARE(Settings().doneFontColor, QColor(Qt::black));
        QCOMPARE(Settings().listBgColor, QColor(0xFF, 0xE4, 0xCA));
    }

    // ---------------------------------------------------------------- checking first

    void refusedValuesStoreNothing_data()
    {
        // The end has to be strictly later than the start, so a day from 9:00 to 9:00 is refused
        // just as one that ends before it begins.
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::newRow("end before start") << QTime(18, 0) << QTime(8, 0);
        QTest::newRow("empty day") << QTime(9, 0) << QTime(9, 0);
    }
    void refusedValuesStoreNothing()
    {
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        MsgBoxAnswerer boxes;
        SettingsDialog dlg;
        // The two valid changes made along with the bad times show whether anything gets saved
        // before the times are checked.
        dlg.edSubjectLength->setText(QStringLiteral("40"));
        dlg.cbCloseToTray->setChecked(true);
        dlg.teDayStart->setTime(start);
        dlg.teDayEnd->setTime(end);
        click(dlg.btOk);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("日程表的结束时间必须晚于开始时间！")});
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        // The dialog was not accepted, so the user can correct the times without typing the other
        // values again.
        QVERIFY(dlg.result() != QDialog::Accepted);
        // Nothing at all was stored or applied, not even the steps before.
        QCOMPARE(iniValue("SYS", "XFontSzie"), QStringLiteral("<missing>"));
        QCOMPARE(iniValue("TASK", "TimeDayEnd"), QStringLiteral("<missing>"));
        QCOMPARE(Settings().subjectLength, 10);
        QVERIFY(Settings().exitOnClose);
        // Put right, the same dialog stores everything.
        dlg.teDayStart->setTime(QTime(7, 30));
        dlg.teDayEnd->setTime(QTime(17, 0));
        click(dlg.btOk);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Times are stored as hours, minutes and seconds with leading zeros, so 7:30 reads
        // 07:30:00. The 40 typed before the refusal was still in its field and is stored along
        // with them.
        QCOMPARE(iniValue("TASK", "TimeDayStart"), QStringLiteral("07:30:00"));
        QCOMPARE(iniValue("SYS", "XFontSzie"), QStringLiteral("40"));
    }

    // Applying writes to two places, config.ini and the account's database. If the file cannot be
    // written, the account's part has to be undone as well, and Settings(), Account() and the
    // running backup timer must stay as they were. Otherwise the program would run with values
    // that are gone after the next start.
    void unwritableConfigAppliesNothing()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        SettingsDialog dlg;
        dlg.edSubjectLength->setText(QStringLiteral("50"));
        dlg.cbAutoBackup->setChecked(false);
        Account().docNeedsPassword = false;
        dlg.cbDocNeedsPassword->setChecked(true); // checking asks nothing
        QFile::remove(ConfigIniPath());
        // A folder with the name of config.ini cannot be opened as a file for writing, whatever
        // rights the user running the tests has. The file has to be removed first, because
        // mkpath() fails where a file of that name exists.
        QVERIFY(QDir().mkpath(ConfigIniPath())); // config.ini cannot be written now
        click(dlg.btApply);
        QCOMPARE(boxes.last(), QStringLiteral("保存错误！"));
        QCOMPARE(Settings().subjectLength, 10);
        QVERIFY(Settings().autoBackupOn);
        // The box was cleared before applying, so a timer that is still active shows that the
        // change did not get past the failed save.
        QVERIFY(acc.data()->dbbakTimer.isActive());
        QVERIFY(!Account().docNeedsPassword);
        QCOMPARE(usermsg("opendocform"), QStringLiteral("0")); // the account's value was rolled back
    }

    // ---------------------------------------------------------------- 备份

    void backupFolderAndTimer()
    {
        MsgBoxAnswerer boxes;
        // Opens an account whose data module owns the backup timer, so that the effect of the box
        // on the running timer can be seen.
        TestAccount acc("work");
        SettingsDialog dlg;
        QVERIFY(dlg.rbDefaultFolder->isChecked());
        QVERIFY(!dlg.edBackupFolder->isEnabled());
        QCOMPARE(dlg.spBackupCount->value(), 5);

        // "选择其它文件夹" with an empty edit is the default folder.
        dlg.rbOtherFolder->setChecked(true);
        dlg.edBackupFolder->clear();
        click(dlg.btApply);
        // The empty text means that the key was written with an empty value, as a key that was
        // never written would read "<missing>". Settings() never sees the empty value but the
        // folder it stands for.
        QCOMPARE(iniValue("SYS", "BakPath"), QString());
        QCOMPARE(Settings().backupDir, AppDir() + "data/backup/");

        const QString other = AppDir() + "elsewhere/copies";
        // The blanks around the path have to be trimmed. A folder below the program's folder is
        // then stored relative to it, as elsewhere/copies, while Settings() holds the full path
        // with a slash at the end.
        dlg.edBackupFolder->setText("  " + other + "  ");
        dlg.spBackupMinutes->setValue(45);
        dlg.spBackupCount->setValue(8);
        dlg.cbAutoBackup->setChecked(false);
        click(dlg.btOk);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(iniValue("SYS", "BakPath"), QStringLiteral("elsewhere/copies"));
        QCOMPARE(Settings().backupDir, other + "/");
        // The folder did not exist before; accepting the dialog creates it.
        QVERIFY(QFileInfo(other).isDir());
        QCOMPARE(Settings().backupMinutes, 45);
        QCOMPARE(Settings().backupKeepCount, 8);
        QCOMPARE(iniValue("SYS", "AUTOBak"), QStringLiteral("0"));
        // Clearing the box stops the timer of the open account at once, without opening the
        // account again.
        QVERIFY(!acc.data()->dbbakTimer.isActive());

        // Shown again: the other folder with its path.
        SettingsDialog again;
        QVERIFY(again.rbOtherFolder->isChecked());
        // The field shows the path with the separators of the platform, so it is converted back
        // before the comparison.
        QCOMPARE(QDir::fromNativeSeparators(again.edBackupFolder->text()), other + "/");
        QVERIFY(!again.cbAutoBackup->isChecked());
    }

    void unusableBackupFolderIsRefused()
    {
        MsgBoxAnswerer boxes;
        // A path that leads through a plain file can never become a folder, which makes the backup
        // folder unusable on any platform and for any user.
        QFile file(AppDir() + "plain.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SettingsDialog dlg;
        dlg.rbOtherFolder->setChecked(true);
        dlg.edBackupFolder->setText(AppDir() + "plain.txt/inside");
        click(dlg.btOk);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().contains(QStringLiteral("无法使用")));
        // The message comes while the values are checked, before anything is written, so the key
        // is still missing.
        QCOMPARE(iniValue("SYS", "BakPath"), QStringLiteral("<missing>"));
    }

    void backupNow_data()
    {
        // The column "overwrite" counts only where the file exists, because no question is asked
        // otherwise; its value in the row "new file" has no effect.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("new file") << false << false;
        QTest::newRow("existing, overwrite") << true << true;
        QTest::newRow("existing, keep") << true << false;
    }
    void backupNow()
    {
        QFETCH(bool, exists);
        QFETCH(bool, overwrite);
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        // This is the name after the dialog has added .lmz to the typed out/mine. The older file
        // is placed under this full name, so the question about overwriting must be asked for the
        // completed name and not for the typed one.
        const QString target = AppDir() + "out/mine.lmz";
        QDir().mkpath(AppDir() + "out");
        if (exists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // This text is not a valid backup. At the end testOpenBackup() can therefore tell a
            // replaced file from a kept one: it fails for the row "existing, keep" and succeeds
            // for the others.
            f.write("older");
        }
        QString title, proposed;
        // The hook takes the place of the file dialog and notes the title and the proposed path,
        // its second and fourth arguments. It captures local variables by reference and may not
        // outlive this test; cleanup() removes it.
        BackupFileDialogs::save = [&](QWidget*, const QString& t, const QString&, const QString& p) {
            title = t;
            proposed = p;
            return AppDir() + "out/mine"; // typed without extension
        };
        // The answer has to be waiting before the click, since the question is asked and answered
        // while the click is still running.
        if (exists) boxes.queue(overwrite ? QMessageBox::Yes : QMessageBox::No);
        SettingsDialog dlg;
        QVERIFY(dlg.selectNode(QStringLiteral("数据备份")));
        click(dlg.btBackupNow);
        QCOMPARE(title, QStringLiteral("墨舟数据备份"));
        // The proposal is made of the program's folder and the date of the fixed clock, written as
        // year, month and day without separators.
        QCOMPARE(proposed, AppDir() + "20241213bak.lmz");
        // The question before a file is replaced; the message naming the
        // copy once one was made.
        QStringList said;
        if (exists) said << QStringLiteral("文件已经存在覆盖吗？");
        if (!exists || overwrite)
            said << QStringLiteral("数据备份完成！\n备份文件：mine.lmz\n所在文件夹：%1").arg(QDir::toNativeSeparators(AppDir() + "out"));
        QCOMPARE(boxes.texts(), said);
        QCOMPARE(Backup::testOpenBackup(target), !exists || overwrite);
    }

    void backupNowKeepsTheExtensions_data()
    {
        // The extensions lmz and ~lmz are kept, also in capitals. To any other extension .lmz is
        // added and does not replace it, so mine.bak becomes mine.bak.lmz and the user can still
        // recognise the typed name.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("~lmz") << "mine.~lmz" << "mine.~lmz";
        QTest::newRow("~LMZ") << "mine.~LMZ" << "mine.~LMZ";
        QTest::newRow("lmz") << "mine.lmz" << "mine.lmz";
        QTest::newRow("other") << "mine.bak" << "mine.bak.lmz";
    }
    void backupNowKeepsTheExtensions()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        QDir().mkpath(AppDir() + "out");
        BackupFileDialogs::save = [typed](QWidget*, const QString&, const QString&, const QString&) {
            return AppDir() + "out/" + typed;
        };
        SettingsDialog dlg;
        click(dlg.btBackupNow);
        QVERIFY(Backup::testOpenBackup(AppDir() + "out/" + written));
        // Comparing the whole folder shows that exactly one file was made, with neither a second
        // one under the typed name nor a temporary file left over.
        QCOMPARE(QDir(AppDir() + "out").entryList(QDir::Files), QStringList{written});
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().contains(QStringLiteral("备份文件：") + written), qPrintable(boxes.last()));
    }

    void failedBackupNowIsReported()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        // A plain file stands where the backup's folder would have to be, so the copy cannot be
        // created.
        QFile blocker(AppDir() + "blocker");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        BackupFileDialogs::save = [](QWidget*, const QString&, const QString&, const QString&) {
            return AppDir() + "blocker/copy.lmz"; // below a file: cannot be written
        };
        SettingsDialog dlg;
        click(dlg.btBackupNow);
        // The single box has to be the warning; the message that the backup is complete must not
        // follow it.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        QVERIFY(!QFileInfo::exists(AppDir() + "blocker/copy.lmz"));
    }

    // ---------------------------------------------------------------- 快捷键

    void hotKeysEditOnlyTheListUntilApplied()
    {
        // Two special cases are prepared. hotkey01 holds a key other than its default Alt+Z.
        // hotkey05 is stored empty, which means "no key" and must be shown so, whereas a command
        // without a stored value, like 计时器, shows its default.
        writeIni("HotKey", "hotkey01", "Ctrl+Alt+F5");
        writeIni("HotKey", "hotkey05", "");
        int registered = 0;
        SettingsEvents::instance()->registerHotKeys = [&] {
            // The call is counted before the check, as a failing QCOMPARE leaves the lambda at
            // that point and the call would be lost from the count.
            ++registered;
            // The registration reads what was just stored.
            QCOMPARE(iniValue("HotKey", "hotkey01"), QStringLiteral("Alt+Z"));
        };
        SettingsDialog dlg;
        QVERIFY(dlg.selectNode(QStringLiteral("快捷键")));
        const QStringList shown = dlg.hotKeyNodeTexts();
        QCOMPARE(shown.size(), HotKeyTable::entries().size()); // every module is built: every row
        QVERIFY(shown.contains(QStringLiteral("打开/隐藏主窗口：Ctrl+Alt+F5")));
        QVERIFY(shown.contains(QStringLiteral("新建任务：")));
        QVERIFY(shown.contains(QStringLiteral("计时器：Alt+F9")));

        click(dlg.btHotKeyDefaults);
        QVERIFY(dlg.hotKeyNodeTexts().contains(QStringLiteral("打开/隐藏主窗口：Alt+Z")));
        QVERIFY(dlg.hotKeyNodeTexts().contains(QStringLiteral("新建任务：Ctrl+Shift+K")));
        // Nothing stored yet, nothing registered.
        QCOMPARE(iniValue("HotKey", "hotkey01"), QStringLiteral("Ctrl+Alt+F5"));
        QCOMPARE(registered, 0);

        // 修改 takes the hot-key field; 清除 empties only the field.
        QVERIFY(dlg.selectHotKey(QStringLiteral("日期转到")));
        // Selecting a row fills both fields, the command's name and its key. The key is
        // Ctrl+Shift+D because the defaults have just been put into the list.
        QCOMPARE(dlg.edHotKeyName->text(), QStringLiteral("日期转到"));
        QCOMPARE(dlg.edHotKey->keySequence(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
        dlg.edHotKey->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+Y"))); // a key no command holds
        click(dlg.btHotKeyChange);
        QVERIFY(dlg.selectHotKey(QStringLiteral("新建子任务")));
        click(dlg.btHotKeyClear);
        QVERIFY(dlg.hotKeyNodeTexts().contains(QStringLiteral("新建子任务：Ctrl+I")));
        click(dlg.btHotKeyChange);
        QVERIFY(dlg.hotKeyNodeTexts().contains(QStringLiteral("新建子任务：")));

        click(dlg.btApply);
        // However many keys were changed, applying registers them together in a single call, made
        // after they were stored.
        QCOMPARE(registered, 1);
        QCOMPARE(iniValue("HotKey", "hotkey05"), QStringLiteral("Ctrl+Shift+K"));
        QCOMPARE(iniValue("HotKey", "hotkey22"), QStringLiteral("Ctrl+Shift+Y"));
        QCOMPARE(iniValue("HotKey", "hotkey27"), QString());
        // This default was never edited and is stored in the table's own spelling, f9, and not in
        // the form F9 that QKeySequence would make of it.
        QCOMPARE(iniValue("HotKey", "hotkey02"), QStringLiteral("f9"));
    }

    // A config.ini of an earlier version keeps what it stored: 墨舟资讯's old
    // default (Ctrl+8, the key of 密码箱) reads as Ctrl+9 and stays as it is,
    // and the entry 新建便笺, which named no command, is neither listed nor
    // touched.
    void anEarlierVersionsKeysStayAsStored()
    {
        writeIni("HotKey", "hotkey16", "Ctrl+8");
        writeIni("HotKey", "hotkey03", "Ctrl+Shift+N");
        SettingsDialog dlg;
        QVERIFY(dlg.hotKeyNodeTexts().contains(QStringLiteral("墨舟资讯：Ctrl+9")));
        for (const QString& node : dlg.hotKeyNodeTexts()) QVERIFY2(!node.startsWith(QStringLiteral("新建便笺")), qPrintable(node));
        // 确定 without a change must not write the shown Ctrl+9 over the stored Ctrl+8. Saving
        // therefore has to tell a key the user chose from one that is merely displayed.
        click(dlg.btOk);
        QCOMPARE(iniValue("HotKey", "hotkey16"), QStringLiteral("Ctrl+8"));
        QCOMPARE(iniValue("HotKey", "hotkey03"), QStringLiteral("Ctrl+Shift+N"));
        // Chosen again by the user, it is stored as chosen.
        SettingsDialog again;
        QVERIFY(again.selectHotKey(QStringLiteral("墨舟资讯")));
        // An explicit choice ends the special reading of the old value: from here on the stored
        // text is the key itself.
        again.edHotKey->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+I")));
        click(again.btHotKeyChange);
        click(again.btOk);
        QCOMPARE(iniValue("HotKey", "hotkey16"), QStringLiteral("Ctrl+Alt+I"));
    }

    // Two commands of the list never share a key: a key only runs the first
    // command that holds it, so the list would show one that does nothing.
    void aKeyTakenByAnotherCommandIsRefused()
    {
        MsgBoxAnswerer boxes;
        SettingsDialog dlg;
        QVERIFY(dlg.selectHotKey(QStringLiteral("新建子任务")));
        // Ctrl+L is already held by 待办事项. The boxes are examined after both 修改 and 应用, and exactly
        // one message that names both commands and the key may have come from the two clicks.
        dlg.edHotKey->setKeySequence(QKeySequence(QStringLiteral("Ctrl+L")));
        click(dlg.btHotKeyChange);
        click(dlg.btApply);
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("“待办事项”和“新建子任务”的快捷键都是 Ctrl+L，请为其中一个另选快捷键！")});
        QCOMPARE(iniValue("HotKey", "hotkey27"), QStringLiteral("<missing>"));
        // Another key is taken.
        dlg.edHotKey->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
        click(dlg.btHotKeyChange);
        click(dlg.btApply);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(iniValue("HotKey", "hotkey27"), QStringLiteral("Ctrl+Shift+I"));
    }

    // Every start view the registry names is offered under its caption and
    // stored by its number; the program then starts with that view.
    void everyStartViewIsOfferedAndStored_data()
    {
        // One row is made for each view the registry names, so a new start view is tested without
        // a change here. The modules are registered by then, since initTestCase() runs before any
        // data function.
        QTest::addColumn<int>("kind");
        for (ViewKind k : ModuleRegistry::startViews()) QTest::newRow(qPrintable(ModuleRegistry::caption(k))) << int(k);
    }
    void everyStartViewIsOfferedAndStored()
    {
        QFETCH(int, kind);
        const ViewKind k = ViewKind(kind);
        SettingsDialog dlg;
        // The row is found by its caption, because a row's position in the list need not be the
        // number that is stored for the view.
        const int row = dlg.cbStartView->findText(ModuleRegistry::caption(k));
        QVERIFY(row >= 0);
        dlg.cbStartView->setCurrentIndex(row);
        click(dlg.btOk);
        QCOMPARE(iniValue("MainWindow", "WinViewIndex"), QString::number(ModuleRegistry::startNumberOf(k)));
        QCOMPARE(Settings().startView, std::optional<ViewKind>(k));
        // The view was already in memory after 确定. Loading again shows that the number in
        // config.ini leads back to the same view, as it must at the next start.
        Settings().load();
        QCOMPARE(Settings().startView, std::optional<ViewKind>(k));
    }

    // ---------------------------------------------------------------- 安全

    void accountPasswordBox_data()
    {
        // Taking the password away requires the present one. A wrong answer gives a message and
        // keeps the protection; a cancelled prompt keeps it silently, even though that row carries
        // the right password.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("message");
        QTest::newRow("right password") << QStringLiteral("secret") << false << true
                                        << QStringLiteral("已取消密码保护！");
        QTest::newRow("wrong password") << QStringLiteral("guess") << false << false
                                        << QStringLiteral("密码错误,不能取消保护!");
        QTest::newRow("cancel") << QStringLiteral("secret") << true << false << QString();
    }
    void accountPasswordBox()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cancel);
        QFETCH(bool, removed);
        QFETCH(QString, message);
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        // The password is set before the dialog is built, so the box starts ticked and the click
        // below clears it.
        QVERIFY(AccountService::setAccountPassword(QStringLiteral("secret")));
        SettingsDialog dlg;
        QVERIFY(dlg.selectNode(QStringLiteral("安全")));
        QVERIFY(dlg.cbAccountPassword->isChecked());
        PromptAnswer prompt(answer, cancel);
        dlg.cbAccountPassword->click();
        QVERIFY(prompt.fired());
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The click itself has already cleared the box. When the password is not removed, the
        // dialog has to tick it again so that it shows the true state. The change takes effect
        // without 确定 or 应用, as neither is pressed here.
        QCOMPARE(dlg.cbAccountPassword->isChecked(), !removed);
        if (removed) {
            // In the database a removed password is a single blank and not an empty text, while
            // the digest in memory is empty. Code that reads the column has to take the blank as
            // "no password".
            QCOMPARE(usermsg("password"), QStringLiteral(" "));
            QVERIFY(Account().accountPasswordDigest.isEmpty());
        } else {
            QVERIFY(IsPasswordDigest(usermsg("password")));
            QVERIFY(!Account().accountPasswordDigest.isEmpty());
        }
    }

    void tickingAccountPasswordSetsOne()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        SettingsDialog dlg;
        QVERIFY(!dlg.cbAccountPassword->isChecked());
        WhenShown<NewPasswordDialog> setPassword([](NewPasswordDialog* d) {
            d->passwordEdit->setText(QStringLiteral("new pw"));
            d->confirmEdit->setText(QStringLiteral("new pw"));
            d->okButton->click();
        });
        dlg.cbAccountPassword->click();
        QVERIFY(setPassword.fired());
        QVERIFY(dlg.cbAccountPassword->isChecked());
        // The column holds a digest and not the password, so it is verified with VerifyPassword()
        // and not compared with the text.
        QVERIFY(VerifyPassword(QStringLiteral("new pw"), usermsg("password")));

        // Cancelled: the box shows that there is still no password.
        TestAccount other("other");
        // Built after a second account without a password became the open one, so its box starts
        // clear and cancelling has to bring it back to clear.
        SettingsDialog second;
        WhenShown<NewPasswordDialog> cancel([](NewPasswordDialog* d) { d->cancelButton->click(); });
        second.cbAccountPassword->click();
        QVERIFY(cancel.fired());
        QVERIFY(!second.cbAccountPassword->isChecked());
        // Only the password that was set is said to be set.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("密码保护设置完成！")});
    }

    // ---------------------------------------------------------------- 日记资料

    void newDocumentsPassword()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        // The three pages differ in bhpsd: a marker, an empty text and NULL. Only the page with
        // the marker counts as protected and gets the new digest; the other two have to stay
        // exactly as they are, or changing the password would put protection on open pages.
        QVERIFY(Db().exec("insert into dydoc (id, title, nodetype, bhpsd) values (1, 'a', '2', 'old marker')"));
        QVERIFY(Db().exec("insert into dydoc (id, title, nodetype, bhpsd) values (2, 'b', '2', '')"));
        QVERIFY(Db().exec("insert into dydoc (id, title, nodetype, bhpsd) values (3, 'c', '2', null)"));
        const QString old = DefaultDocPassword();
        QVERIFY(VerifyDocPassword(old));

        SettingsDialog dlg;
        QVERIFY(dlg.selectNode(QStringLiteral("日记资料")));
        QCOMPARE(dlg.lbDefaultDocPassword->text(), QStringLiteral("初始默认密码为") + old);
        PromptAnswer prompt(QStringLiteral(" ") + old + QStringLiteral(" ")); // the input is trimmed
        // Both dialogs come up during the one click on the button, first the prompt for the
        // current password and then this one. Both therefore have to be armed before the click.
        WhenShown<DocumentsPasswordDialog> newPassword([](DocumentsPasswordDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("日记资料加密密码修改"));
            d->newPasswordEdit->setText(QStringLiteral("n3w"));
            d->confirmEdit->setText(QStringLiteral("n3w"));
            d->accept();
        });
        click(dlg.btDocPassword);
        QVERIFY(prompt.fired());
        QVERIFY(newPassword.fired());
        QCOMPARE(boxes.count(), 0);

        QVERIFY(VerifyDocPassword(QStringLiteral("n3w")));
        QVERIFY(!VerifyDocPassword(old));
        const QString stored = usermsg("docdefpsd");
        QVERIFY(IsPasswordDigest(stored));
        QVERIFY(!stored.contains(QStringLiteral("n3w")));
        // The protected page carries the very same digest as the account, so page and account can
        // be matched by comparing the two columns.
        QCOMPARE(Db().scalar("select bhpsd from dydoc where id=1").toString(), stored);
        // An empty and a null QString compare as equal, so this line alone could not tell the two
        // cases apart; for the page with NULL the next line tests isNull().
        QCOMPARE(Db().scalar("select bhpsd from dydoc where id=2").toString(), QString());
        QVERIFY(Db().scalar("select bhpsd from dydoc where id=3").isNull());

        // Opened again, the account checks the new password.
        QVERIFY(acc.open());
        QVERIFY(VerifyDocPassword(QStringLiteral("n3w")));
        QVERIFY(!VerifyDocPassword(old));
    }

    // A copy of the account made before (here one a user made under the data
    // folder) follows each new documents password: its protected page is
    // sealed with it and opens with it alone, also after a second change.
    void copiesFollowTheDocumentsPassword()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        const QByteArray page = QStringLiteral("<p>副本里的秘密文字</p>").toUtf8();
        QVERIFY(Db().exec("insert into dydoc (id, title, nodetype, bhpsd, filemsg) values (1, 'a', '2', 'marker', ?)",
                          {page}));
        const QString copy = AppDir() + "data/keep/copy.dat";
        // The copy is made while the default password still holds, so its page is not yet sealed
        // with either of the new passwords.
        QVERIFY(Backup::copyOpenAccount(copy));
        QVERIFY(VerifyDocPassword(DefaultDocPassword()));
        SettingsDialog dlg;
        QVERIFY(dlg.selectNode(QStringLiteral("日记资料")));
        QString current = DefaultDocPassword();
        // The first round changes the default password to n3w, the second n3w to n4w. "current"
        // carries the password valid so far from round to round: it answers the prompt, and at the
        // end of the round it must no longer open the page.
        for (const QString& next : {QStringLiteral("n3w"), QStringLiteral("n4w")}) {
            PromptAnswer prompt(current);
            WhenShown<DocumentsPasswordDialog> newPassword([next](DocumentsPasswordDialog* d) {
                d->newPasswordEdit->setText(next);
                d->confirmEdit->setText(next);
                d->accept();
            });
            click(dlg.btDocPassword);
            QVERIFY(prompt.fired() && newPassword.fired());
            QCOMPARE(boxes.count(), 0);
            // The connection to the copy lasts for one round only, so it is gone before the next
            // change has to write to that file.
            Database c;
            QVERIFY(c.open(copy, DbPassword()));
            const QString digest = c.scalar("select docdefpsd from usermsg limit 1").toString();
            // The copy gets the account's digest itself and not one computed anew, so the same
            // password and digest yield the key for both.
            QCOMPARE(digest, usermsg("docdefpsd"));
            QCOMPARE(c.scalar("select bhpsd from dydoc where id=1").toString(), digest);
            const QByteArray stored = c.scalar("select filemsg from dydoc where id=1").toByteArray();
            QVERIFY(SealKey::isSealedBytes(stored));
            // Skips the three bytes of "<p>" and takes the next twelve, which are the first four
            // characters of the text at three bytes each in UTF-8. None of that may be readable in
            // the stored bytes.
            QVERIFY(!stored.contains(page.mid(3, 12)));
            QByteArray opened;
            // The key comes from the password together with the digest. The name "filemsg" is
            // passed along when opening, for the column the bytes were read from.
            QVERIFY(SealKey::forDigest(next, digest, "documents")->openBytes(stored, "filemsg", opened));
            QCOMPARE(opened, page);
            // The digest is the right one here and only the password is the former one, so a
            // failure shows that the digest alone does not open the page.
            QVERIFY(!SealKey::forDigest(current, digest, "documents")->openBytes(stored, "filemsg", opened));
            current = next;
        }
    }

    void refusedDocumentsPassword_data()
    {
        // A wrong current password ends the matter before the second dialog appears, hence
        // "secondDialog" is false in that row. In the last row the two entries agree, but they are
        // only blanks and count as empty, which gives the same message as two that differ.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("secondDialog");
        const QString right = DefaultDocPassword();
        QTest::newRow("wrong current") << "nope" << "x" << "x" << "密码不正确！" << false;
        QTest::newRow("mismatch") << right << "abc" << "abd" << "密码不能为空或两次密码输入不一致！" << true;
        QTest::newRow("empty") << right << "  " << "  " << "密码不能为空或两次密码输入不一致！" << true;
    }
    void refusedDocumentsPassword()
    {
        QFETCH(QString, current);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QFETCH(bool, secondDialog);
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        QVERIFY(Db().exec("insert into dydoc (id, title, nodetype, bhpsd) values (1, 'a', '2', 'old marker')"));
        // Taken before the attempt, so that the test can compare with what the account really held
        // and need not know how a default password is stored.
        const QString before = usermsg("docdefpsd");
        SettingsDialog dlg;
        PromptAnswer prompt(current);
        WhenShown<DocumentsPasswordDialog> newPassword([first, second](DocumentsPasswordDialog* d) {
            d->newPasswordEdit->setText(first);
            d->confirmEdit->setText(second);
            d->accept();
        });
        click(dlg.btDocPassword);
        QVERIFY(prompt.fired());
        // fired() has to agree with the row in both directions: the second dialog must stay away
        // after a wrong current password and must appear after the right one.
        QCOMPARE(newPassword.fired(), secondDialog);
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(usermsg("docdefpsd"), before);
        QCOMPARE(Db().scalar("select bhpsd from dydoc where id=1").toString(), QStringLiteral("old marker"));
        QVERIFY(VerifyDocPassword(DefaultDocPassword()));
    }

    void clearingDocumentsPasswordAsks_data()
    {
        // Ticking the box asks nothing, but clearing it weakens the protection and asks for the
        // documents password. Cancelling is silent, a wrong password gives a message, and in both
        // cases the box is ticked again.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("staysClear");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("right") << DefaultDocPassword() << false << true << QStringList();
        QTest::newRow("wrong") << "nope" << false << false << QStringList{QStringLiteral("密码不正确！")};
        QTest::newRow("cancel") << DefaultDocPassword() << true << false << QStringList();
    }
    void clearingDocumentsPasswordAsks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cancel);
        QFETCH(bool, staysClear);
        QFETCH(QStringList, messages);
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        // The flag is written to the database first and the account then opened again, so that
        // Account() and the dialog's box start from the stored value.
        QVERIFY(StoreDocNeedsPassword(true));
        QVERIFY(acc.open());
        QVERIFY(Account().docNeedsPassword);
        SettingsDialog dlg;
        QVERIFY(dlg.cbDocNeedsPassword->isChecked());
        PromptAnswer prompt(answer, cancel);
        dlg.cbDocNeedsPassword->click();
        QVERIFY(prompt.fired());
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(dlg.cbDocNeedsPassword->isChecked(), !staysClear);
        // The prompt only decides how the box stands. Storing goes by the box when 确定 is pressed,
        // so a refused clearing stores "1" again.
        click(dlg.btOk);
        QCOMPARE(usermsg("opendocform"), staysClear ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(Account().docNeedsPassword, !staysClear);
    }

    // ---------------------------------------------------------------- 任务

    void listMaintenanceBlanksAValue()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        // Four tasks are made, with one value used once, one used twice and one empty. The old
        // updatetime makes it visible later which of them were changed.
        for (const char* place : {"办公室", "家", "家", ""})
            QVERIFY(Db().exec("insert into mytask (rctitle, gzhj, updatetime) values ('t', ?, '2020-01-01 00:00:00')",
                              {QString::fromUtf8(place)}));
        QVERIFY(Db().exec("insert into mytask (rctitle, sytime) values ('t', '1小时')"));
        QSignalSpy removed(SettingsEvents::instance(), &SettingsEvents::taskListValueRemoved);
        QSignalSpy changed(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        SettingsDialog dlg;
        QVERIFY(dlg.selectNode(QStringLiteral("任务")));
        // Kind 1 lists the values of sytime and kind 0 those of gzhj. Starting with 1 makes the
        // step back to 0 a real change, and shows that the model is filled anew for each kind.
        dlg.cbListKind->setCurrentIndex(1);
        QCOMPARE(dlg.listValuesModel->stringList(), QStringList{QStringLiteral("1小时")});
        dlg.cbListKind->setCurrentIndex(0);
        // A value appears once however many tasks hold it, and the empty one is left out. Both
        // lists are sorted before the comparison, since the order of the entries is not part of
        // what is tested.
        QStringList values = dlg.listValuesModel->stringList();
        values.sort();
        QStringList expected{QStringLiteral("办公室"), QStringLiteral("家")};
        expected.sort();
        QCOMPARE(values, expected);
        // The row is looked up in the model as it stands, because the sorting above was done on a
        // copy.
        const int row = dlg.listValuesModel->stringList().indexOf(QStringLiteral("家"));
        dlg.lvListValues->setCurrentIndex(dlg.listValuesModel->index(row));
        click(dlg.btDeleteListValue);
        QCOMPARE(dlg.listValuesModel->stringList(), QStringList{QStringLiteral("办公室")});
        QCOMPARE(Db().scalar("select count(*) from mytask where gzhj=?", {QStringLiteral("家")}).toInt(), 0);
        // Two rows are expected and not three: the fourth task had an empty gzhj from the start
        // and keeps its updatetime of 2020. Only tasks that really held the value may get a new
        // time.
        QCOMPARE(Db().scalar("select count(*) from mytask where gzhj='' and updatetime=?",
                             {QStringLiteral("2024-12-13 09:30:00")}).toInt(), 2);
        QCOMPARE(Db().scalar("select count(*) from mytask where gzhj=?", {QStringLiteral("办公室")}).toInt(), 1);
        QCOMPARE(removed.count(), 1);
        // The signal carries the kind's index in the list and the value that was removed.
        QCOMPARE(removed.first().at(0).toInt(), 0);
        QCOMPARE(removed.first().at(1).toString(), QStringLiteral("家"));
        // The two tasks that held the value are announced to the windows showing them.
        QCOMPARE(changed.count(), 2);
        // as_const keeps the loop from detaching the spy's list. A notice holds the kind of record
        // and its id, and the database must already show the blanked value for that id when a
        // window reads it again.
        for (const QList<QVariant>& n : std::as_const(changed)) {
            QCOMPARE(n.at(0).value<RecordKind>(), RecordKind::Task);
            QCOMPARE(Db().scalar("select gzhj from mytask where id=?", {n.at(1).toLongLong()}).toString(), QString());
        }
        QCOMPARE(boxes.count(), 0);
    }

    void taskOptionsAreStored()
    {
        SettingsDialog dlg;
        QVERIFY(dlg.cbAutoCheck->isChecked());
        dlg.cbAutoCheck->setChecked(false);
        dlg.cbPrintStyle->setChecked(true);
        dlg.cbTodoOrder->setCurrentIndex(4);
        dlg.cbOpenDelegates->setChecked(false); // 委派人 is opentab4
        // The rows of both models count from 0 and give their number to the key: row 2 goes to
        // TaskOpenIndex2, row 6 to WorkWeek6. The unchanged neighbours are checked too, so a shift
        // by one would be noticed.
        dlg.todoOpenModel->item(2)->setCheckState(Qt::Unchecked);
        dlg.workWeekModel->item(6)->setCheckState(Qt::Checked);
        click(dlg.btOk);
        QCOMPARE(iniValue("TASK", "autocheck"), QStringLiteral("0"));
        QCOMPARE(iniValue("TASK", "printStyle"), QStringLiteral("1"));
        QCOMPARE(iniValue("TASK", "OrderByIndex"), QStringLiteral("4"));
        QCOMPARE(iniValue("TASK", "opentab4"), QStringLiteral("0"));
        QCOMPARE(iniValue("TASK", "opentab3"), QStringLiteral("1"));
        QCOMPARE(iniValue("SYS", "TaskOpenIndex2"), QStringLiteral("0"));
        QCOMPARE(iniValue("SYS", "TaskOpenIndex1"), QStringLiteral("1"));
        QCOMPARE(iniValue("TASK", "WorkWeek6"), QStringLiteral("1"));
        QCOMPARE(iniValue("TASK", "WorkWeek0"), QStringLiteral("0"));
    }

    // ---------------------------------------------------------------- 日程表, fonts, 人脉

    void calendarRemindersReloadTheScheduleOnce()
    {
        // Two changed reminder boxes cause a single reload for one 应用, and a second 应用 without a
        // change causes none. The signal applied() in contrast comes with each 应用, changed or not,
        // which gives 1 reload against 2.
        QSignalSpy reload(SettingsEvents::instance(), &SettingsEvents::scheduleReloadNeeded);
        QSignalSpy applied(SettingsEvents::instance(), &SettingsEvents::applied);
        SettingsDialog dlg;
        QVERIFY(dlg.cbShowHolidays->isChecked());
        dlg.cbShowHolidays->setChecked(false);
        dlg.cbShowContactDates->setChecked(false);
        click(dlg.btApply);
        QCOMPARE(reload.count(), 1);
        QVERIFY(!Settings().showHolidays);
        QVERIFY(!Settings().showContactDates);
        click(dlg.btApply);
        QCOMPARE(reload.count(), 1);
        QCOMPARE(applied.count(), 2);
    }

    // These two settings are announced as soon as they are touched, with neither 确定 nor 应用
    // pressed. The spies are connected before the dialog is built, so a signal sent while the
    // stored times are filled in would be counted.
    void atOnceScheduleSignals()
    {
        QSignalSpy chinaDate(SettingsEvents::instance(), &SettingsEvents::chinaDateShown);
        QSignalSpy day(SettingsEvents::instance(), &SettingsEvents::activeDayChanged);
        SettingsDialog dlg; // showing the stored times is no change
        QCOMPARE(day.count(), 0);
        dlg.cbShowChinaDate->click();
        QCOMPARE(chinaDate.count(), 1);
        QCOMPARE(chinaDate.first().at(0).toBool(), false);
        dlg.teDayEnd->setTime(QTime(19, 0));
        QCOMPARE(day.count(), 1);
        // The second argument is the end of the day; a change of one of the two times is announced
        // once.
        QCOMPARE(day.last().at(1).toTime(), QTime(19, 0));
        QVERIFY(dlg.btCalendarTypes->isEnabled()); // the schedule folder's calendar types dialog
    }

    // 设置日历类型 runs the calendar types dialog modally above the settings
    // and reloads the program's types when it closes.
    void calendarTypesRunTheScheduleDialog()
    {
        TestAccount acc("types");
        SettingsDialog dlg;
        dlg.show();
        // The colour is changed in the database directly, so Account() still holds the white one.
        // Only a reload after the dialog has closed can turn it red.
        QVERIFY(Db().exec("update daystyle set mycolor='clRed' where id=1"));
        QCOMPARE(Account().calendarStyles.first().color, QColor(Qt::white));
        QString title;
        int rows = 0;
        // The click below does not return while the calendar types dialog is open, so the test has
        // to act from a timer, which goes on firing in the dialog's own event loop.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* types = qobject_cast<QDialog*>(w);
                // The settings dialog is shown as well and is also a top-level QDialog, so it has
                // to be passed over or it would be rejected in place of the other.
                if (!types || types == &dlg || !types->isVisible()) continue;
                title = types->windowTitle();
                // If no list of that name is found, rows stays 0 and the comparison with the
                // table's count below fails.
                if (auto* list = types->findChild<QListView*>("Stylelist")) rows = list->model()->rowCount();
                // The timer is stopped before the dialog is closed, so that it cannot fire again
                // and look for a further dialog.
                poll.stop();
                types->reject();
                return;
            }
        });
        poll.start(20);
        click(dlg.btCalendarTypes);
        QCOMPARE(title, QStringLiteral("日历类型"));
        QCOMPARE(rows, Db().scalar("select count(*) from daystyle").toInt());
        // The dialog was rejected and the types were reloaded all the same: the reload does not
        // depend on how it was closed.
        QCOMPARE(Account().calendarStyles.first().color, QColor(Qt::red));
    }

    void fontsAndSound()
    {
        // An empty file is enough, as only its existence matters to the settings here.
        QFile wav(AppDir() + "ding.wav");
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.close();
        SysSetPickers::font = [](QWidget*, QFont& f) {
            f = QFont(QStringLiteral("DejaVu Sans"), 14);
            return true;
        };
        // The file is returned only if the filter offers wav files, so a button that asks with
        // another filter gets an empty answer, as after cancelling.
        SysSetPickers::openFile = [](QWidget*, const QString&, const QString& filter) {
            return filter.contains("*.wav") ? AppDir() + "ding.wav" : QString();
        };
        SettingsDialog dlg;
        QCOMPARE(dlg.edDocFont->text(), QStringLiteral("宋体 12"));
        QCOMPARE(dlg.edInBasketFont->text(), QStringLiteral("宋体 9"));
        click(dlg.btMemoFont);
        // The expected family is taken from a QFont and not written as text, so that it agrees
        // with what the font object itself reports.
        QCOMPARE(dlg.edMemoFont->text(), QFont(QStringLiteral("DejaVu Sans")).family() + QStringLiteral(" 14"));
        click(dlg.btReminderSound);
        QCOMPARE(Settings().reminderSoundFile, AppDir() + "ding.wav"); // taken at once
        dlg.cbContactQuery->setCurrentText(QStringLiteral("所有信息项"));
        click(dlg.btOk);
        // The memo font goes to the keys numbered 4, with the size under the spelling Szie. Name2
        // belongs to a font that was not touched, which shows that the defaults are written out as
        // well.
        QCOMPARE(iniValue("other", "Szie4"), QStringLiteral("14"));
        QCOMPARE(iniValue("other", "Name2"), QStringLiteral("宋体"));
        // A file in the program's folder is stored without that folder, while Settings() keeps the
        // full path.
        QCOMPARE(iniValue("USERSET", "vidfilename"), QStringLiteral("ding.wav"));
        QCOMPARE(iniValue("USERSET", "qvname"), QStringLiteral("所有信息项"));

        // A sound that does not exist is stored but not used.
        SettingsDialog again;
        // The path is put into the field directly, since the picker would supply the existing
        // file.
        again.edReminderSound->setText(AppDir() + "missing.wav");
        click(again.btOk);
        QCOMPARE(iniValue("USERSET", "vidfilename"), QStringLiteral("missing.wav"));
        // The sound used so far stays in force, so reminders keep a file that exists although
        // config.ini already names the other one.
        QCOMPARE(Settings().reminderSoundFile, AppDir() + "ding.wav");
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that line its slots and meta object would be missing when linking.
QM_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
