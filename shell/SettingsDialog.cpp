/*
 * Builds the settings dialog, shows the stored values and saves what the user changes. The
 * constructor makes the pages and the tree that switches them, and loadValues fills the controls
 * and keeps the values read in shown_. applySettings lets collect lay the controls over shown_ and
 * saves the result, which then becomes the new shown_. Shortcuts and fonts are held in the tree's
 * texts and the FontChoice members until then. Passwords, list values and backups do not wait for
 * 确定: their handlers act on the open account at once.
 */
#include "shell/SettingsDialog.h"

#include "contacts/Contacts.h"
#include "core/ChangeNotices.h"
#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DocPassword.h"
#include "core/FollowCopies.h"
#include "core/PendingFollow.h"
#include "core/SaveFailureCause.h"
#include "core/SealKey.h"
#include "core/InstallSettings.h"
#include "core/DataModule.h"
#include "core/DialogWork.h"
#include "schedule/Schedule.h"
#include "platform/AppDir.h"
#include "platform/Autostart.h"
#include "platform/Clock.h"
#include "platform/DbTime.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "shell/BackupCommands.h"
#include "shell/ColorList.h"
#include "core/HotKeyTable.h"
#include "core/ModuleRegistry.h"
#include "core/PasswordCommands.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/PasswordPromptDialog.h"
#include "shell/DocumentsPasswordDialog.h"
#include "core/NewPasswordDialog.h"

#include <QButtonGroup>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTimeEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Pages of the stack, in the order they are built.
enum Page { PageGeneral, PageBackup, PageHotKeys, PageSecurity, PageToday, PageInbox, PageSchedule, PageTasks, PageContacts, PageDocuments, PageMemos };

// Holds the stack index a tree node opens, or -1 for a node without a page.
constexpr int PageRole = Qt::UserRole + 1;
// Set to true on command rows and absent on group rows, which is how currentHotKeyNode tells them
// apart.
constexpr int FunctionRole = Qt::UserRole + 2;
// The hot key tree has no other store for a shortcut than its row text, so reading and writing
// split at this mark. A command's name must not contain it, or the name would be cut short.
const QString kSeparator = QStringLiteral("："); // between a command's name and its shortcut

// Changes font only when the dialog is confirmed; false tells the caller to keep what it had.
bool pickFontWithDialog(QWidget* parent, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok) font = chosen;
    return ok;
}

QString pickFileWithDialog(QWidget* parent, const QString& title, const QString& filter)
{
    // An empty result means the user cancelled.
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

// The list columns of the task page's list maintenance: shown name, the
// statement that lists the values and the one that blanks a value.
struct ListColumn {
    // The captions are UTF-8 bytes and need QString::fromUtf8 when shown.
    const char* caption;
    const char* list;
    // Takes the value as its one parameter and lists the ids of the tasks that hold it.
    const char* holders;
    // Takes two parameters in this order: the new update time, then the value to blank.
    const char* blank;
};
// The index here is the row in cbListKind and is also sent out with taskListValueRemoved, so the
// order matters beyond this table. fillListValues and deleteListValue check against the literal 3,
// which must follow the size.
const ListColumn kListColumns[3] = {
    {"环境", "select distinct gzhj from mytask where gzhj is not null and gzhj<>'' order by gzhj collate GBK",
     "select id from mytask where gzhj=?", "update mytask set gzhj='', updatetime=? where gzhj=?"},
    {"耗时", "select distinct sytime from mytask where sytime is not null and sytime<>'' order by sytime collate GBK",
     "select id from mytask where sytime=?", "update mytask set sytime='', updatetime=? where sytime=?"},
    {"精力", "select distinct xqjl from mytask where xqjl is not null and xqjl<>'' order by xqjl collate GBK",
     "select id from mytask where xqjl=?", "update mytask set xqjl='', updatetime=? where xqjl=?"},
};

QComboBox* makeSettingsCombo(QWidget* parent, const QString& name, const QStringList& items, bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QPushButton* makeSettingsButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a dialog, push buttons are auto-default, and Enter would press the one that has the
    // focus. Turned off here, so that Enter stays with the button made default, 确定.
    b->setAutoDefault(false);
    return b;
}

ColorList* makeColorList(QWidget* parent, const QString& name, const QStringList& entries)
{
    auto* c = new ColorList(parent);
    c->setObjectName(name);
    c->setEntries(entries);
    return c;
}

QStringList fontColorEntries()
{
    return {QStringLiteral("clBlack"),   QStringLiteral("$00B8B870"), QStringLiteral("$00FFB56A"),
            QStringLiteral("$0079BCFF"), QStringLiteral("$007777FF"), QStringLiteral("$002DFFFF"),
            QStringLiteral("$005A5AAD"), QStringLiteral("$00999999")};
}

QStringList weekdayChoices()
{
    // Sunday is row 0. The week start is saved as a row number and the working days by position,
    // so another order would change the meaning of stored settings.
    return {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六")};
}

// An index read from config.ini; one outside the list leaves it without selection.
void selectIndex(QComboBox* combo, int index) { combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1); }

QStandardItemModel* makeCheckModel(QObject* parent, const QStringList& captions)
{
    // Callers address the rows by number, so row n is the caption at position n in the list given.
    auto* m = new QStandardItemModel(parent);
    for (const QString& c : captions) {
        auto* item = new QStandardItem(c);
        item->setCheckable(true);
        item->setEditable(false);
        m->appendRow(item);
    }
    return m;
}

bool accountOpenAndConnected()
{
    // The condition for whatever reads or writes the account's database in this dialog. Controls
    // are disabled by it in loadValues, and the handlers test it again, since the account can
    // close while the dialog is open.
    return Account().accountOpen && DataModule::instance() && DataModule::instance()->isConnected();
}

QString accountCaption()
{
    return QStringLiteral("当前打开账户:") + QFileInfo(Account().currentDbFile).fileName();
}

} // namespace

// Both pickers are variables, so another function can stand in for the dialogs; their users test
// them for empty before calling.
SysSetPickers::FontPick SysSetPickers::font = pickFontWithDialog;
SysSetPickers::FilePick SysSetPickers::openFile = pickFileWithDialog;

void SysSetPickers::reset()
{
    font = pickFontWithDialog;
    openFile = pickFileWithDialog;
}

void ShowSettingsDialog(QWidget* parent)
{
    // The parent owns the dialog and may be deleted while exec runs. The QPointer is then null,
    // and the delete below does not touch a dialog that is already gone.
    QPointer<SettingsDialog> dlg = new SettingsDialog(parent);
    if (parent) dlg->setWindowModality(Qt::WindowModal);
    dlg->exec();
    if (dlg) delete dlg.data();
}

// ---------------------------------------------------------------- building

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsysset"));
    setWindowTitle(QStringLiteral("系统"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    pageTree = new QTreeView(this);
    pageTree->setObjectName(QStringLiteral("pageTree"));
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // The pages are added in the order of the Page enum, because the tree nodes store its values
    // and use them as stack index. A new page needs the same place in both.
    pages->addWidget(buildGeneralPage());
    pages->addWidget(buildBackupPage());
    pages->addWidget(buildHotKeyPage());
    pages->addWidget(buildSecurityPage());
    pages->addWidget(buildTodayPage());
    pages->addWidget(buildInBasketPage());
    pages->addWidget(buildSchedulePage());
    pages->addWidget(buildTaskPage());
    pages->addWidget(buildContactPage());
    pages->addWidget(buildDocumentPage());
    pages->addWidget(buildMemoPage());
    // Needs the filled stack, as its selection handler switches pages.
    buildPageTree();

    btOk = makeSettingsButton(this, QStringLiteral("btOk"), QStringLiteral("确定"));
    btApply = makeSettingsButton(this, QStringLiteral("btApply"), QStringLiteral("应用"));
    btCancel = makeSettingsButton(this, QStringLiteral("btCancel"), QStringLiteral("取消"));
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, [this] {
        // A failed save keeps the dialog open with the typed values, so the user can correct them
        // or try again.
        if (applySettings()) accept();
    });
    connect(btApply, &QPushButton::clicked, this, [this] { applySettings(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A value typed and not yet stored takes part in every way out: stored as
    // 确定 stores it, asked about, or kept for the next start.
    new DialogWork(this, QStringLiteral("settings"), QStringLiteral("设置"), [this] {
        // False reports that the values were not stored, and the dialog stays open.
        if (!applySettings()) return false;
        accept();
        return true;
    });

    auto* body = new QHBoxLayout;
    body->addWidget(pageTree);
    body->addWidget(pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btApply);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(640, 500);

    // Touches controls of every page, so it comes after all of them are built.
    loadValues();
    selectNode(QStringLiteral("常规"));
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::buildPageTree()
{
    pageModel_ = new QStandardItemModel(this);
    auto node = [](const QString& text, int page) {
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        item->setData(page, PageRole);
        return item;
    };
    QStandardItem* general = node(QStringLiteral("常规"), PageGeneral);
    general->appendRow(node(QStringLiteral("数据备份"), PageBackup));
    general->appendRow(node(QStringLiteral("快捷键"), PageHotKeys));
    general->appendRow(node(QStringLiteral("安全"), PageSecurity));
    // A module's page is offered only when the module is built; the
    // schedule's also as soon as its item editor is, the in-basket's (the
    // collector's font) as soon as the collector is.
    struct ModuleNode { ViewKind view; int page; };
    // Sayings has a node but no page: it is listed under 模块, and choosing it leaves the shown page
    // as it is.
    static const ModuleNode moduleNodes[] = {
        {ViewKind::Today, PageToday},       {ViewKind::InBasket, PageInbox},         {ViewKind::Schedule, PageSchedule},
        {ViewKind::Task, PageTasks},        {ViewKind::Contact, PageContacts},    {ViewKind::Document, PageDocuments},
        {ViewKind::Memo, PageMemos},        {ViewKind::Sayings, -1},
    };
    QStandardItem* modules = node(QStringLiteral("模块"), -1);
    for (const ModuleNode& m : moduleNodes)
        if (ModuleRegistry::has(m.view) ||
            (m.view == ViewKind::InBasket && ModuleRegistry::hasTool(ModuleTool::Collector)))
            modules->appendRow(node(ModuleRegistry::caption(m.view), m.page));
    pageModel_->appendRow(general);
    // appendRow hands a node to the model; a heading that stays out has no owner and must be
    // deleted here.
    if (modules->rowCount() > 0) pageModel_->appendRow(modules);
    else delete modules;

    // The selection model comes into being with setModel, so the connection to currentChanged
    // below has to follow it.
    pageTree->setModel(pageModel_);
    pageTree->setHeaderHidden(true);
    pageTree->setRootIsDecorated(false);
    // The user cannot fold nodes, so the tree stays as expandAll leaves it.
    pageTree->setItemsExpandable(false);
    pageTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pageTree->expandAll();
    pageTree->setFixedWidth(130);
    connect(pageTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const int page = current.data(PageRole).toInt();
        // An invalid index gives page 0, which is 常规, so validity is tested as well. Nodes with -1
        // do not change the page.
        if (current.isValid() && page >= 0) pages->setCurrentIndex(page);
    });
}

QWidget* SettingsDialog::buildGeneralPage()
{
    auto* page = new QWidget;
    // The object name is what currentPageName returns for a page.
    page->setObjectName(QStringLiteral("常规"));
    cbAutoStart = makeCheck(page, QStringLiteral("cbAutoStart"), QStringLiteral("随操作系统自动启动"));
    cbRemindAfterPassword =
        makeCheck(page, QStringLiteral("cbRemindAfterPassword"), QStringLiteral("输入账户密码后才能显示提醒"));
    cbShowCollector = makeCheck(page, QStringLiteral("cbShowCollector"), QStringLiteral("启动时显示GTD信息收集器"));
    cbShowStatusInfo = makeCheck(page, QStringLiteral("cbShowStatusInfo"), QStringLiteral("显示状态栏帮助信息"));
    cbMinimizeToTray = makeCheck(page, QStringLiteral("cbMinimizeToTray"), QStringLiteral("最小化至系统图标"));
    cbCloseToTray = makeCheck(page, QStringLiteral("cbCloseToTray"),
                              QStringLiteral("点击关闭按钮时最小化到系统托盘，而不直接退出"));
    cbManyInstances = makeCheck(page, QStringLiteral("cbManyInstances"), QStringLiteral("允许运行多个程序实例"));
    cbShowInfoGrid = makeCheck(page, QStringLiteral("cbShowInfoGrid"), QStringLiteral("显示收集器资讯栏"));
    cbAutoStartMinimized =
        makeCheck(page, QStringLiteral("cbAutoStartMinimized"), QStringLiteral("随系统启动后主窗口自动最小化"));
    // The start views by their stored number; only views whose module is
    // built are offered, each carrying its number.
    cbStartView = makeSettingsCombo(page, QStringLiteral("cbStartView"), {});
    // Each entry carries the number that is stored for it. Row and number can differ, since views
    // that are not built are left out; read the item data and not the row.
    for (ViewKind kind : ModuleRegistry::startViews())
        if (ModuleRegistry::has(kind)) cbStartView->addItem(ModuleRegistry::caption(kind), ModuleRegistry::startNumberOf(kind));
    connect(cbStartView, &QComboBox::currentIndexChanged, this, [this] {
        // loadValues also changes the row, and without the loading_ test it would clear the mark
        // it has just set. After a real choice collect may replace the stored number.
        if (!loading_) startViewFallbackRow_ = -1; // the user chose
    });
    clListBg = makeColorList(page, QStringLiteral("clListBg"),
                             {QStringLiteral("$00E9E9D1"), QStringLiteral("$00CAE4FF"), QStringLiteral("$00D9D9FF"),
                              QStringLiteral("$00FFE8D0"), QStringLiteral("$00DADAED"), QStringLiteral("$00DFFFDF"),
                              QStringLiteral("$00E8E8E8"), QStringLiteral("$00BFFFFF")});
    clNavBar = makeColorList(page, QStringLiteral("clNavBar"), fontColorEntries());
    edSubjectLength = new QLineEdit(page);
    edSubjectLength->setObjectName(QStringLiteral("edSubjectLength"));
    edSubjectLength->setMaximumWidth(60);
    // A number of characters: only digits are typed.
    edSubjectLength->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), edSubjectLength));

    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* c : {cbAutoStart, cbAutoStartMinimized, cbRemindAfterPassword, cbShowCollector, cbShowStatusInfo,
                         cbMinimizeToTray, cbCloseToTray, cbManyInstances, cbShowInfoGrid})
        layout->addWidget(c);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("登录后主窗口显示的视图："), cbStartView);
    form->addRow(QStringLiteral("列表间隔底色："), clListBg);
    form->addRow(QStringLiteral("功能导航区背景色："), clNavBar);
    form->addRow(QStringLiteral("不填写主题处，将内容前X个汉字设为主题  X="), edSubjectLength);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::buildBackupPage()
{
    auto* page = new QWidget;
    // Differs from the node's text: selectNode takes "数据备份", while currentPageName then returns
    // "备份".
    page->setObjectName(QStringLiteral("备份"));
    rbDefaultFolder = new QRadioButton(QStringLiteral("默认备份文件夹"), page);
    rbDefaultFolder->setObjectName(QStringLiteral("rbDefaultFolder"));
    rbOtherFolder = new QRadioButton(QStringLiteral("选择其它文件夹"), page);
    rbOtherFolder->setObjectName(QStringLiteral("rbOtherFolder"));
    // The group makes the two choices exclude each other.
    auto* group = new QButtonGroup(page);
    group->addButton(rbDefaultFolder);
    group->addButton(rbOtherFolder);
    lbDefaultFolder = new QLabel(QDir::toNativeSeparators(Backup::defaultBackupDir()), page);
    lbDefaultFolder->setObjectName(QStringLiteral("lbDefaultFolder"));
    edBackupFolder = new QLineEdit(page);
    edBackupFolder->setObjectName(QStringLiteral("edBackupFolder"));
    folderTree = new QTreeView(page);
    folderTree->setObjectName(QStringLiteral("folderTree"));
    folderModel_ = new QFileSystemModel(this);
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folderModel_->setReadOnly(true);
    // An empty root path covers the whole file system, so the folders of each drive can be
    // reached.
    folderModel_->setRootPath(QString());
    folderTree->setModel(folderModel_);
    // Column 0 is the name; the others, such as size and date, have no use in choosing a folder.
    for (int c = 1; c < folderModel_->columnCount(); ++c) folderTree->hideColumn(c);
    folderTree->setHeaderHidden(true);
    connect(folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // The tree only helps with typing: collect reads the folder from this field, so a path
        // typed by hand counts just the same.
        if (i.isValid()) edBackupFolder->setText(QDir::toNativeSeparators(folderModel_->filePath(i)));
    });
    // Reads the button's state instead of taking it from the signal, so it fits both directions of
    // the change.
    auto enableOther = [this] {
        edBackupFolder->setEnabled(rbOtherFolder->isChecked());
        folderTree->setEnabled(rbOtherFolder->isChecked());
    };
    connect(rbOtherFolder, &QRadioButton::toggled, this, enableOther);

    spBackupMinutes = new QSpinBox(page);
    spBackupMinutes->setObjectName(QStringLiteral("spBackupMinutes"));
    // A stored value outside the range is drawn to its nearest end when shown: 5 minutes appear as
    // 10, and the next save stores 10.
    spBackupMinutes->setRange(10, 600);
    spBackupCount = new QSpinBox(page);
    spBackupCount->setObjectName(QStringLiteral("spBackupCount"));
    // The same clamping holds here: a stored 50 is shown and then saved as 20.
    spBackupCount->setRange(3, 20);
    cbAutoBackup = makeCheck(page, QStringLiteral("cbAutoBackup"), QStringLiteral("启用自动备份"));
    btBackupNow = makeSettingsButton(page, QStringLiteral("btBackupNow"), QStringLiteral("马上备份"));
    connect(btBackupNow, &QPushButton::clicked, this, &SettingsDialog::backupNow);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(cbAutoBackup);
    auto* def = new QHBoxLayout;
    def->addWidget(rbDefaultFolder);
    def->addWidget(lbDefaultFolder, 1);
    layout->addLayout(def);
    layout->addWidget(rbOtherFolder);
    layout->addWidget(edBackupFolder);
    layout->addWidget(folderTree, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("备份时间间隔"), page), 0, 0);
    grid->addWidget(spBackupMinutes, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("分钟"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("保留备份文件数目"), page), 1, 0);
    grid->addWidget(spBackupCount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("个"), page), 1, 2);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    auto* now = new QHBoxLayout;
    now->addStretch();
    now->addWidget(btBackupNow);
    layout->addLayout(now);
    return page;
}

QWidget* SettingsDialog::buildHotKeyPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("快捷键"));
    hotKeyModel_ = new QStandardItemModel(this);
    for (const QString& g : HotKeyTable::groups()) {
        auto* group = new QStandardItem(g);
        group->setEditable(false);
        for (const HotKeyEntry& e : HotKeyTable::entries()) {
            // Commands that are not offered get no row, so neither loadValues nor collect deals
            // with them.
            if (e.group != g || !HotKeyTable::offered(e)) continue;
            auto* item = new QStandardItem(e.name + kSeparator);
            item->setEditable(false);
            item->setData(true, FunctionRole);
            group->appendRow(item);
        }
        // A group without offered commands is left out, and as the model has not taken it over, it
        // is deleted.
        if (group->rowCount() > 0) hotKeyModel_->appendRow(group);
        else delete group;
    }
    hotKeyTree = new QTreeView(page);
    hotKeyTree->setObjectName(QStringLiteral("hotKeyTree"));
    hotKeyTree->setModel(hotKeyModel_);
    hotKeyTree->setHeaderHidden(true);
    hotKeyTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hotKeyTree->expandAll();
    // Connected after setModel, which creates the selection model.
    connect(hotKeyTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &SettingsDialog::hotKeySelected);

    edHotKeyName = new QLineEdit(page);
    edHotKeyName->setObjectName(QStringLiteral("edHotKeyName"));
    edHotKeyName->setReadOnly(true);
    edHotKey = new QKeySequenceEdit(page);
    edHotKey->setObjectName(QStringLiteral("edHotKey"));
    // One key combination per command.
    connect(edHotKey, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& seq) {
        // A longer entry is cut to its first combination: Ctrl+K, Ctrl+B becomes Ctrl+K. Setting
        // it emits the signal again, this time with a count of one, so it ends there.
        if (seq.count() > 1) edHotKey->setKeySequence(QKeySequence(seq[0]));
    });
    btHotKeyChange = makeSettingsButton(page, QStringLiteral("btHotKeyChange"), QStringLiteral("修改"));
    btHotKeyClear = makeSettingsButton(page, QStringLiteral("btHotKeyClear"), QStringLiteral("清除"));
    btHotKeyDefaults = makeSettingsButton(page, QStringLiteral("btHotKeyDefaults"), QStringLiteral("全部恢复默认设置"));
    connect(btHotKeyChange, &QPushButton::clicked, this, &SettingsDialog::changeHotKey);
    // Empties the entry field only; the command loses its shortcut when 修改 writes the empty field
    // into the tree.
    connect(btHotKeyClear, &QPushButton::clicked, edHotKey, &QKeySequenceEdit::clear);
    connect(btHotKeyDefaults, &QPushButton::clicked, this, &SettingsDialog::restoreDefaultHotKeys);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(hotKeyTree, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("功能："), edHotKeyName);
    form->addRow(QStringLiteral("快捷键："), edHotKey);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btHotKeyChange);
    buttons->addWidget(btHotKeyClear);
    buttons->addStretch();
    buttons->addWidget(btHotKeyDefaults);
    layout->addLayout(buttons);
    return page;
}

QWidget* SettingsDialog::buildSecurityPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("安全"));
    cbAccountPassword = makeCheck(page, QStringLiteral("cbAccountPassword"), QStringLiteral("启用帐户登录密码保护"));
    // clicked comes from the user's action and not from setChecked, so showing the state does not
    // open a password question. By then the box has already changed, and the handler has to set it
    // back when nothing came of it.
    connect(cbAccountPassword, &QCheckBox::clicked, this, &SettingsDialog::accountPasswordClicked);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(cbAccountPassword);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::buildTodayPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("墨舟今日"));
    // The setting is the row number, so the order of these entries is part of the stored format.
    // The same holds for the other lists that collect reads by currentIndex.
    cbTodayPage = makeSettingsCombo(page, QStringLiteral("cbTodayPage"),
                            {QStringLiteral("昨天"), QStringLiteral("今天"), QStringLiteral(" 明天"),
                             QStringLiteral("本周"), QStringLiteral("待办事项"), QStringLiteral("委派事项")});
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("默认显示项："), cbTodayPage);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::fontRow(QWidget* parent, const QString& objectName, QLineEdit*& edit, QPushButton*& button,
                             FontChoice& choice)
{
    auto* row = new QWidget(parent);
    // edit and button are references to the caller's members, so one call creates the row and
    // fills both.
    edit = new QLineEdit(row);
    edit->setObjectName(QStringLiteral("ed") + objectName);
    edit->setReadOnly(true);
    button = makeSettingsButton(row, QStringLiteral("bt") + objectName, QStringLiteral("设置"));
    // edit is captured as the pointer just assigned, choice by reference. choice must therefore be
    // a member of the dialog, as its three callers pass, and not a local of a page builder.
    connect(button, &QPushButton::clicked, this, [this, edit, &choice] {
        if (!SysSetPickers::font) return;
        QFont f(choice.name);
        // QFont accepts only point sizes above zero, so a missing size falls back to 9 as the
        // dialog's starting point.
        f.setPointSize(choice.size > 0 ? choice.size : 9);
        if (!SysSetPickers::font(this, f)) return;
        choice.name = f.family();
        // A font measured in pixels reports the point size -1; the earlier size is kept then.
        choice.size = f.pointSize() > 0 ? f.pointSize() : choice.size;
        showFont(edit, choice);
    });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("默认字体："), row));
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}

void SettingsDialog::showFont(QLineEdit* edit, const FontChoice& choice)
{
    // For display only, as "Arial 10"; the field is read-only, and collect takes name and size
    // from the FontChoice itself.
    edit->setText(choice.name + QLatin1Char(' ') + QString::number(choice.size));
}

QWidget* SettingsDialog::buildInBasketPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("工作蓝"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fontRow(page, QStringLiteral("InboxFont"), edInBasketFont, btInBasketFont, inBasketFont_));
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::buildSchedulePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("日程表"));
    cbShowChinaDate = makeCheck(page, QStringLiteral("cbShowChinaDate"), QStringLiteral("显示农历"));
    cbShowContactDates = makeCheck(page, QStringLiteral("cbShowContactDates"), QStringLiteral("在日历中显示人脉提醒"));
    cbShowHolidays = makeCheck(page, QStringLiteral("cbShowHolidays"), QStringLiteral("在日历中显示节日提醒"));
    cbScheduleView = makeSettingsCombo(page, QStringLiteral("cbScheduleView"),
                               {QStringLiteral("天视图"), QStringLiteral("周视图"), QStringLiteral("月视图"),
                                QStringLiteral("表格视图")});
    clScheduleBg = makeColorList(page, QStringLiteral("clScheduleBg"),
                                 {QStringLiteral("$00B8B870"), QStringLiteral("$00FFB56A"), QStringLiteral("$0079BCFF"),
                                  QStringLiteral("$007777FF"), QStringLiteral("$002DFFFF"), QStringLiteral("$005A5AAD"),
                                  QStringLiteral("$00999999")});
    clTodoDoneFont = makeColorList(page, QStringLiteral("clTodoDoneFont"), fontColorEntries());
    // Rows 0 to 6 are Sunday to Saturday, the same positions as in the workWeek array.
    workWeekModel = makeCheckModel(this, weekdayChoices());
    lvWorkWeek = new QListView(page);
    lvWorkWeek->setObjectName(QStringLiteral("lvWorkWeek"));
    lvWorkWeek->setModel(workWeekModel);
    teDayStart = new QTimeEdit(page);
    teDayStart->setObjectName(QStringLiteral("teDayStart"));
    teDayStart->setDisplayFormat(QStringLiteral("HH:mm"));
    teDayEnd = new QTimeEdit(page);
    teDayEnd->setObjectName(QStringLiteral("teDayEnd"));
    teDayEnd->setDisplayFormat(QStringLiteral("HH:mm"));
    cbWeekStart = makeSettingsCombo(page, QStringLiteral("cbWeekStart"), weekdayChoices());
    btCalendarTypes = makeSettingsButton(page, QStringLiteral("btCalendarTypes"), QStringLiteral("设置日历类型"));
    connect(btCalendarTypes, &QPushButton::clicked, this, &SettingsDialog::editCalendarTypes);

    // Sent at the click, before anything is saved, so listeners follow the box at once. loadValues
    // does not trigger it, since setChecked emits no clicked.
    connect(cbShowChinaDate, &QCheckBox::clicked, this,
            [](bool on) { Q_EMIT SettingsEvents::instance()->chinaDateShown(on); });
    auto dayChanged = [this] {
        // Both times are sent whichever of them changed. While loadValues fills the two fields
        // nothing is sent; listeners would otherwise get the new start paired with a field not yet
        // filled.
        if (!loading_) Q_EMIT SettingsEvents::instance()->activeDayChanged(teDayStart->time(), teDayEnd->time());
    };
    connect(teDayStart, &QTimeEdit::timeChanged, this, dayChanged);
    connect(teDayEnd, &QTimeEdit::timeChanged, this, dayChanged);

    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(cbShowChinaDate);
    left->addWidget(cbShowContactDates);
    left->addWidget(cbShowHolidays);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("日程表默认视图："), cbScheduleView);
    form->addRow(QStringLiteral("背景色："), clScheduleBg);
    form->addRow(QStringLiteral("完成日程字体颜色："), clTodoDoneFont);
    form->addRow(QStringLiteral("开始时间："), teDayStart);
    form->addRow(QStringLiteral("结束时间："), teDayEnd);
    form->addRow(QStringLiteral("一周第一天："), cbWeekStart);
    left->addLayout(form);
    left->addWidget(btCalendarTypes, 0, Qt::AlignLeft);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("工作日"), page));
    right->addWidget(lvWorkWeek);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    return page;
}

QWidget* SettingsDialog::buildTaskPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("任务"));
    cbTaskPage = makeSettingsCombo(page, QStringLiteral("cbTaskPage"),
                           {QStringLiteral("任务树"), QStringLiteral("待办事项"), QStringLiteral("任务搜索")});
    // The first entry is blank, so row 0 stands for no named order and 截止日期 is row 1.
    cbTodoOrder = makeSettingsCombo(page, QStringLiteral("cbTodoOrder"),
                            {QString(), QStringLiteral("截止日期"), QStringLiteral("状态"), QStringLiteral("重要性"),
                             QStringLiteral("六点优先")});
    clDoneFont = makeColorList(page, QStringLiteral("clDoneFont"), fontColorEntries());
    QStringList kinds;
    for (const ListColumn& c : kListColumns) kinds << QString::fromUtf8(c.caption);
    cbListKind = makeSettingsCombo(page, QStringLiteral("cbListKind"), kinds);
    // No list is chosen at first, and the handler is connected only below, so building the page
    // runs no query. Values are read when the user picks a list.
    cbListKind->setCurrentIndex(-1);
    listValuesModel = new QStringListModel(this);
    lvListValues = new QListView(page);
    lvListValues->setObjectName(QStringLiteral("lvListValues"));
    lvListValues->setModel(listValuesModel);
    lvListValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btDeleteListValue = makeSettingsButton(page, QStringLiteral("btDeleteListValue"), QStringLiteral("删除选择项"));
    connect(cbListKind, &QComboBox::currentIndexChanged, this, &SettingsDialog::fillListValues);
    connect(btDeleteListValue, &QPushButton::clicked, this, &SettingsDialog::deleteListValue);

    todoOpenModel = makeCheckModel(this, {QStringLiteral("第一个节点"), QStringLiteral("第二个节点"),
                                          QStringLiteral("第三个节点"), QStringLiteral("第四个节点"),
                                          QStringLiteral("第五个节点"), QStringLiteral("第六个节点")});
    lvTodoOpen = new QListView(page);
    lvTodoOpen->setObjectName(QStringLiteral("lvTodoOpen"));
    lvTodoOpen->setModel(todoOpenModel);
    cbOpenSummary = makeCheck(page, QStringLiteral("cbOpenSummary"), QStringLiteral("摘要"));
    cbOpenNotes = makeCheck(page, QStringLiteral("cbOpenNotes"), QStringLiteral("行动备注"));
    cbOpenDelegates = makeCheck(page, QStringLiteral("cbOpenDelegates"), QStringLiteral("委派人"));
    cbOpenAttachments = makeCheck(page, QStringLiteral("cbOpenAttachments"), QStringLiteral("附件"));
    cbAutoCheck = makeCheck(page, QStringLiteral("cbAutoCheck"), QStringLiteral("子任务都完成时，父级任务自动设置为完成"));
    cbPrintStyle = makeCheck(page, QStringLiteral("cbPrintStyle"), QStringLiteral("打印任务时，已完成任务不显示横线"));

    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("任务默认视图："), cbTaskPage);
    form->addRow(QStringLiteral("待办事项默认排序："), cbTodoOrder);
    form->addRow(QStringLiteral("完成任务字体颜色："), clDoneFont);
    layout->addLayout(form);
    auto* lists = new QHBoxLayout;
    auto* maintenance = new QVBoxLayout;
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("列表维护："), page));
    kindRow->addWidget(cbListKind, 1);
    maintenance->addLayout(kindRow);
    maintenance->addWidget(lvListValues);
    maintenance->addWidget(btDeleteListValue, 0, Qt::AlignLeft);
    auto* open = new QVBoxLayout;
    open->addWidget(new QLabel(QStringLiteral("待办事项默认打开项："), page));
    open->addWidget(lvTodoOpen);
    lists->addLayout(maintenance);
    lists->addLayout(open);
    layout->addLayout(lists, 1);
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(new QLabel(QStringLiteral("默认展开项："), page));
    for (QCheckBox* c : {cbOpenSummary, cbOpenNotes, cbOpenDelegates, cbOpenAttachments}) tabs->addWidget(c);
    tabs->addStretch();
    layout->addLayout(tabs);
    layout->addWidget(cbAutoCheck);
    layout->addWidget(cbPrintStyle);
    return page;
}

QWidget* SettingsDialog::buildContactPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("人脉"));
    edReminderSound = new QLineEdit(page);
    edReminderSound->setObjectName(QStringLiteral("edAlarmSound"));
    btReminderSound = makeSettingsButton(page, QStringLiteral("btAlarmSound"), QStringLiteral("选择"));
    connect(btReminderSound, &QPushButton::clicked, this, &SettingsDialog::chooseReminderSound);
    // Editable, so the text itself is stored and a scope outside the offered names can be typed.
    cbContactQuery = makeSettingsCombo(page, QStringLiteral("cbContactQuery"), Contacts::SearchScopeNames(), true);
    auto* layout = new QVBoxLayout(page);
    auto* sound = new QHBoxLayout;
    sound->addWidget(new QLabel(QStringLiteral("人脉提醒声音："), page));
    sound->addWidget(edReminderSound, 1);
    sound->addWidget(btReminderSound);
    layout->addLayout(sound);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("查询默认信息："), cbContactQuery);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::buildDocumentPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("日记资料"));
    btDocPassword = makeSettingsButton(page, QStringLiteral("btDocPassword"), QStringLiteral("修改"));
    lbDefaultDocPassword = new QLabel(QStringLiteral("初始默认密码为") + DefaultDocPassword(), page);
    lbDefaultDocPassword->setObjectName(QStringLiteral("lbDefaultDocPassword"));
    cbDocNeedsPassword = makeCheck(page, QStringLiteral("cbDocNeedsPassword"),
                                   QStringLiteral("进入日记资料模块时需要密码(密码同上)"));
    connect(btDocPassword, &QPushButton::clicked, this, &SettingsDialog::changeDocPassword);
    // Like the account password box, this uses clicked, so that the handler can restore the box
    // without calling itself.
    connect(cbDocNeedsPassword, &QCheckBox::clicked, this, &SettingsDialog::docNeedsPasswordClicked);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fontRow(page, QStringLiteral("DocFont"), edDocFont, btDocFont, docFont_));
    auto* psd = new QHBoxLayout;
    psd->addWidget(new QLabel(QStringLiteral("日记资料加密密码设置："), page));
    psd->addWidget(btDocPassword);
    psd->addWidget(lbDefaultDocPassword);
    psd->addStretch();
    layout->addLayout(psd);
    layout->addWidget(cbDocNeedsPassword);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::buildMemoPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("备忘录"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fontRow(page, QStringLiteral("MemoFont"), edMemoFont, btMemoFont, memoFont_));
    layout->addStretch();
    return page;
}

// ---------------------------------------------------------------- pages

bool SettingsDialog::selectNode(const QString& text)
{
    // Searches from the first top node through the children too and stops at the first exact
    // match. A node that is not offered is not found, and the page stays as it was.
    const QModelIndexList found =
        pageModel_->match(pageModel_->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return false;
    // The tree's currentChanged handler does the actual page switch.
    pageTree->setCurrentIndex(found.first());
    return true;
}

QString SettingsDialog::currentPageName() const { return pages->currentWidget()->objectName(); }

// ---------------------------------------------------------------- values

void SettingsDialog::loadValues()
{
    // Holds back the handlers that would take the values set below for choices of the user.
    loading_ = true;
    const SysSettings s = SysSettings::read();
    // Kept as the base that collect builds on and that save gets as the earlier state.
    shown_ = s;
    syncAccountPasswordBox();

    // The box shows whether the autostart entry exists, whatever the stored key says.
    cbAutoStart->setChecked(Autostart::isEnabled());
    cbRemindAfterPassword->setChecked(s.remindAfterPassword);
    cbShowCollector->setChecked(s.showCollectorAtStart);
    cbShowStatusInfo->setChecked(s.showStatusInfo);
    cbMinimizeToTray->setChecked(s.minimizeToTray);
    // The box says the opposite of the setting: checked means that closing does not exit. collect
    // turns it round again.
    cbCloseToTray->setChecked(!s.exitOnClose);
    cbManyInstances->setChecked(s.allowManyInstances);
    cbShowInfoGrid->setChecked(s.showInfoGrid);
    // Reset first, since a row marked by an earlier load no longer applies.
    startViewFallbackRow_ = -1;
    if (ModuleRegistry::startViewOfNumber(s.startView)) {
        const int row = cbStartView->findData(s.startView);
        // The stored view is a known one but is not offered. The first entry is shown in its place
        // and its row remembered, so that saving without a choice does not overwrite the stored
        // number.
        if (row < 0 && cbStartView->count() > 0) startViewFallbackRow_ = 0;
        cbStartView->setCurrentIndex(row >= 0 ? row : startViewFallbackRow_);
    } else {
        // An unknown number selects nothing, and collect then gives -1.
        cbStartView->setCurrentIndex(-1);
    }
    clListBg->setCustom(s.listBgColor);
    clListBg->selectText(s.listBgColor);
    clNavBar->setCustom(s.navBarColor);
    clNavBar->selectText(s.navBarColor);
    cbAutoStartMinimized->setChecked(s.autoStartMinimized);
    edSubjectLength->setText(s.subjectLengthText);

    // An empty folder in the settings stands for the default backup folder.
    const bool other = !s.backupFolder.isEmpty();
    rbOtherFolder->setChecked(other);
    rbDefaultFolder->setChecked(!other);
    edBackupFolder->setText(QDir::toNativeSeparators(s.backupFolder));
    // Set directly, because toggled is emitted only when the button changes: loading an unchecked
    // state into an unchecked button would leave field and tree as built.
    edBackupFolder->setEnabled(other);
    folderTree->setEnabled(other);
    spBackupMinutes->setValue(s.backupMinutes);
    spBackupCount->setValue(s.backupKeepCount);
    cbAutoBackup->setChecked(s.autoBackup);
    btBackupNow->setEnabled(accountOpenAndConnected());

    // Hot keys: each function node shows its shortcut.
    for (int g = 0; g < hotKeyModel_->rowCount(); ++g) {
        QStandardItem* group = hotKeyModel_->item(g);
        for (int r = 0; r < group->rowCount(); ++r) {
            QStandardItem* item = group->child(r);
            // The part before the separator: "新建：Ctrl+N" gives "新建".
            const QString name = item->text().section(kSeparator, 0, 0);
            // Stored shortcuts are matched by the command's name and not by position. A command
            // without a stored entry keeps an empty shortcut, and stored names without a row are
            // passed over.
            for (const auto& hk : s.hotKeys)
                if (hk.first == name) item->setText(name + kSeparator + HotKeyTable::shownText(hk.second));
        }
    }

    // Through selectIndex a number outside the list leaves the box empty instead of showing a
    // wrong entry; collect then reads -1.
    selectIndex(cbTodayPage, s.todayPage);

    // The fonts have no control that holds their value, so these members are the state that the
    // font buttons change and collect reads.
    inBasketFont_ = {s.inBasketFontName, s.inBasketFontSize};
    docFont_ = {s.docFontName, s.docFontSize};
    memoFont_ = {s.memoFontName, s.memoFontSize};
    showFont(edInBasketFont, inBasketFont_);
    showFont(edDocFont, docFont_);
    showFont(edMemoFont, memoFont_);

    cbShowChinaDate->setChecked(s.showChinaDate);
    cbShowContactDates->setChecked(s.showContactDates);
    cbShowHolidays->setChecked(s.showHolidays);
    selectIndex(cbScheduleView, s.scheduleView);
    // This list keeps two settings, the user's own colour and the one in use, which can differ.
    // The other colour lists load one setting into both.
    clScheduleBg->setCustom(s.scheduleMyBgColor);
    clScheduleBg->selectText(s.scheduleBgColor);
    clTodoDoneFont->setCustom(s.todoDoneFontColor);
    clTodoDoneFont->selectText(s.todoDoneFontColor);
    for (int d = 0; d < 7; ++d) workWeekModel->item(d)->setCheckState(s.workWeek[d] ? Qt::Checked : Qt::Unchecked);
    teDayStart->setTime(s.dayStart);
    teDayEnd->setTime(s.dayEnd);
    selectIndex(cbWeekStart, s.weekStart);
    // The types are edited by a function set elsewhere; without one the button would do nothing.
    btCalendarTypes->setEnabled(bool(SettingsEvents::instance()->editCalendarTypes));

    selectIndex(cbTaskPage, s.taskPage);
    selectIndex(cbTodoOrder, s.todoOrder);
    clDoneFont->setCustom(s.doneFontColor);
    clDoneFont->selectText(s.doneFontColor);
    for (int n = 0; n < 6; ++n) todoOpenModel->item(n)->setCheckState(s.todoOpenNodes[n] ? Qt::Checked : Qt::Unchecked);
    cbOpenSummary->setChecked(s.openSummary);
    cbOpenNotes->setChecked(s.openNotes);
    cbOpenDelegates->setChecked(s.openDelegates);
    cbOpenAttachments->setChecked(s.openAttachments);
    cbAutoCheck->setChecked(s.autoCheckSubtasks);
    cbPrintStyle->setChecked(s.printWithoutStrikeOut);
    // List maintenance works on the task table, so it needs an open account; the other controls of
    // this page are plain settings.
    cbListKind->setEnabled(accountOpenAndConnected());
    btDeleteListValue->setEnabled(accountOpenAndConnected());

    edReminderSound->setText(s.alarmSound);
    cbContactQuery->setCurrentText(Contacts::NormalisedSearchScope(s.contactQuery));

    cbDocNeedsPassword->setChecked(s.docNeedsPassword);
    // Taking the check away asks for the document password, which needs the open account.
    cbDocNeedsPassword->setEnabled(accountOpenAndConnected());
    btDocPassword->setEnabled(accountOpenAndConnected());
    // Cleared last: a control filled after this line would count as changed by the user.
    loading_ = false;
}

SysSettings SettingsDialog::collect() const
{
    SysSettings s = shown_; // keeps the values without a control (daycount)
    s.autoStart = cbAutoStart->isChecked();
    s.remindAfterPassword = cbRemindAfterPassword->isChecked();
    s.showCollectorAtStart = cbShowCollector->isChecked();
    s.showStatusInfo = cbShowStatusInfo->isChecked();
    s.minimizeToTray = cbMinimizeToTray->isChecked();
    s.exitOnClose = !cbCloseToTray->isChecked();
    s.allowManyInstances = cbManyInstances->isChecked();
    s.showInfoGrid = cbShowInfoGrid->isChecked();
    // With a stored view 5 that is not offered, row 0 is shown and marked as the fallback; saving
    // finds the same row and leaves 5 from shown_. Once the user has picked another row the mark
    // is gone, and even row 0 stores its own number.
    if (cbStartView->currentIndex() < 0) s.startView = -1;
    else if (cbStartView->currentIndex() != startViewFallbackRow_) s.startView = cbStartView->currentData().toInt();
    s.listBgColor = clListBg->colorText();
    s.navBarColor = clNavBar->colorText();
    s.autoStartMinimized = cbAutoStartMinimized->isChecked();
    s.subjectLengthText = edSubjectLength->text();

    // With 选择其它文件夹 checked but the field blank, the result is empty as well, which means the
    // default folder. Otherwise the path is kept with forward slashes, whatever the platform
    // shows.
    s.backupFolder = rbOtherFolder->isChecked() ? QDir::fromNativeSeparators(edBackupFolder->text().trimmed()) : QString();
    s.backupMinutes = spBackupMinutes->value();
    s.backupKeepCount = spBackupCount->value();
    s.autoBackup = cbAutoBackup->isChecked();

    // shown_ brought its own entries along; without clearing, each command would be listed twice.
    s.hotKeys.clear();
    // Parallel to HotKeyTable::entries(): the text at an entry's index is its stored one. value()
    // gives an empty string when the list is shorter.
    const QStringList stored = HotKeyTable::storedTexts();
    for (int g = 0; g < hotKeyModel_->rowCount(); ++g) {
        QStandardItem* group = hotKeyModel_->item(g);
        for (int r = 0; r < group->rowCount(); ++r) {
            const QString text = group->child(r)->text();
            // The first separator ends the name. Without one, left(-1) gives the whole text as
            // name, and the key is empty.
            const int at = text.indexOf(kSeparator);
            const QString name = text.left(at);
            QString key = at < 0 ? QString() : text.mid(at + kSeparator.size());
            // The list shows every key in one form; a key as stored (or as
            // its default) is kept as it was written.
            if (const HotKeyEntry* e = HotKeyTable::find(name); e && !key.isEmpty())
                for (const QString& kept : {stored.value(int(e - HotKeyTable::entries().data())), e->defaultText})
                    if (HotKeyTable::parse(kept) == HotKeyTable::parse(key)) {
                        // Both writings parse to the same key, so the spelling is taken over and
                        // not a change. The stored text is tried before the default and wins when
                        // both fit.
                        key = kept;
                        break;
                    }
            // A command whose shortcut was cleared is listed too, with an empty key.
            s.hotKeys.append({name, key});
        }
    }

    // A box without selection gives -1, here and for the other lists stored by row.
    s.todayPage = cbTodayPage->currentIndex();
    s.inBasketFontName = inBasketFont_.name;
    s.inBasketFontSize = inBasketFont_.size;
    s.docFontName = docFont_.name;
    s.docFontSize = docFont_.size;
    s.memoFontName = memoFont_.name;
    s.memoFontSize = memoFont_.size;

    s.showChinaDate = cbShowChinaDate->isChecked();
    s.showContactDates = cbShowContactDates->isChecked();
    s.showHolidays = cbShowHolidays->isChecked();
    s.scheduleView = cbScheduleView->currentIndex();
    s.scheduleBgColor = clScheduleBg->colorText();
    // The user's own colour is kept even when another colour is selected.
    s.scheduleMyBgColor = clScheduleBg->custom();
    s.todoDoneFontColor = clTodoDoneFont->colorText();
    // Compares with Qt::Checked, as checkState is not a plain bool.
    for (int d = 0; d < 7; ++d) s.workWeek[d] = workWeekModel->item(d)->checkState() == Qt::Checked;
    s.dayStart = teDayStart->time();
    s.dayEnd = teDayEnd->time();
    s.weekStart = cbWeekStart->currentIndex();

    s.taskPage = cbTaskPage->currentIndex();
    s.todoOrder = cbTodoOrder->currentIndex();
    s.doneFontColor = clDoneFont->colorText();
    for (int n = 0; n < 6; ++n) s.todoOpenNodes[n] = todoOpenModel->item(n)->checkState() == Qt::Checked;
    s.openSummary = cbOpenSummary->isChecked();
    s.openNotes = cbOpenNotes->isChecked();
    s.openDelegates = cbOpenDelegates->isChecked();
    s.openAttachments = cbOpenAttachments->isChecked();
    s.autoCheckSubtasks = cbAutoCheck->isChecked();
    s.printWithoutStrikeOut = cbPrintStyle->isChecked();

    // Blanks around the path are dropped, so a field of blanks counts as no sound file.
    s.alarmSound = edReminderSound->text().trimmed();
    s.contactQuery = cbContactQuery->currentText();

    s.docNeedsPassword = cbDocNeedsPassword->isChecked();
    return s;
}

bool SettingsDialog::applySettings()
{
    const SysSettings now = collect();
    QString message;
    // On failure shown_ stays as it was, so a later try again compares with the values last known
    // to be stored.
    if (!now.save(shown_, &message)) {
        MsgBox::warn(this, message);
        return false;
    }
    // From here a second 应用 starts out from what has just been stored.
    shown_ = now;
    // Shows the number that subjectLength() makes of the typed text, so the user sees the value in
    // effect.
    edSubjectLength->setText(QString::number(now.subjectLength()));
    // Comes after the save and does not change the result: if the entry cannot be set, the user is
    // told, but the settings count as applied.
    updateAutostart();
    return true;
}

// ---------------------------------------------------------------- at once

void SettingsDialog::updateAutostart()
{
    // Only 确定 and 应用 change the entry; 取消 leaves it as it was.
    const bool wanted = cbAutoStart->isChecked();
    // Nothing to remove, so no call is made that could fail. When autostart is wanted the entry is
    // written even if one exists.
    if (!wanted && !Autostart::isEnabled()) return;
    if (!Autostart::setEnabled(wanted, QStringLiteral("start")))
        MsgBox::warn(this, QStringLiteral("无法设置随系统自动启动！"));
}

void SettingsDialog::syncAccountPasswordBox()
{
    // Showing the state must not look like a change by the user to anything listening to the box.
    const QSignalBlocker block(cbAccountPassword);
    // The password digest of the account decides and not the box, so calling this after a failed
    // or cancelled change puts the check mark back.
    cbAccountPassword->setChecked(!Account().accountPasswordDigest.isEmpty());
    cbAccountPassword->setEnabled(accountOpenAndConnected());
}

void SettingsDialog::accountPasswordClicked(bool checked)
{
    if (!accountOpenAndConnected()) {
        // The click has already changed the box, so it is set back before leaving.
        syncAccountPasswordBox();
        return;
    }
    const bool hasPassword = !Account().accountPasswordDigest.isEmpty();
    if (checked) {
        // The box was unchecked although a password exists, so it was set after the box was last
        // brought up to date. It is then treated as a change, which needs the old password first.
        if (hasPassword) {
            QString entry;
            if (PasswordPromptDialog::ask(this, accountCaption(), entry)) {
                if (VerifyAccountPassword(entry)) NewPasswordDialog::run(this);
                else MsgBox::warn(this, QStringLiteral("旧密码错误,不能设置新密码!"));
            }
        } else {
            NewPasswordDialog::run(this);
        }
    } else if (hasPassword) {
        QString entry;
        if (PasswordPromptDialog::ask(this, accountCaption(), entry)) {
            if (!VerifyAccountPassword(entry)) MsgBox::warn(this, QStringLiteral("密码错误,不能取消保护!"));
            else DropAccountPassword(this);
        }
    }
    // The box shows whether the account has a password, whatever happened.
    syncAccountPasswordBox();
}

void SettingsDialog::changeDocPassword()
{
    if (!accountOpenAndConnected()) return;
    QString entry;
    if (!PasswordPromptDialog::ask(this, accountCaption(), entry, QStringLiteral("日记资料加密密码修改"),
                           QStringLiteral("当前密码：")))
        return;
    // The entry is trimmed because the new password is trimmed as well before it is stored below;
    // otherwise a trailing blank would make a correct password fail.
    if (!VerifyDocPassword(entry.trimmed())) {
        MsgBox::warn(this, QStringLiteral("密码不正确！"));
        return;
    }
    // The dialog belongs to this one and can vanish with it during exec. A null pointer afterwards
    // means that this object may be gone too, so the method returns without touching a member.
    QPointer<DocumentsPasswordDialog> dlg = new DocumentsPasswordDialog(this);
    dlg->setWindowModality(Qt::WindowModal);
    const int r = dlg->exec();
    if (!dlg) return;
    // Both entries are copied before the dialog is deleted.
    const QString first = dlg->newPassword();
    const QString second = dlg->confirmation();
    delete dlg.data();
    if (r != QDialog::Accepted) return;
    const QString password = first.trimmed();
    // The entries are compared as typed and stored trimmed: "abc " against "abc" is refused, "abc
    // " twice is stored as "abc", and blanks alone count as empty.
    if (password.isEmpty() || first != second) {
        MsgBox::warn(this, QStringLiteral("密码不能为空或两次密码输入不一致！"));
        return;
    }
    // Filled by ChangeDocPassword and handed on to DocumentsCopyChange, which needs it to deal
    // with the account's copies.
    std::shared_ptr<const SealKey> replaced;
    if (!ChangeDocPassword(password, &replaced)) {
        MsgBox::warn(this, PasswordSaveFailedText(SaveFailureCauseText()));
        return;
    }
    // The account's copies seal their protected documents with it too.
    if (DocumentsSealed()) FollowSecretInCopies(this, DocumentsCopyChange(replaced), QStringLiteral("文档密码"), PendingFollow::kDocuments);
}

void SettingsDialog::docNeedsPasswordClicked(bool checked)
{
    // Switching the question on needs no proof. Without an open account there is no password to
    // check against.
    if (checked || !accountOpenAndConnected()) return;
    QString entry;
    const bool ok = PasswordPromptDialog::ask(this, accountCaption(), entry, QStringLiteral("取消确认"), QStringLiteral("当前密码："));
    // The right password lets the unchecked box stand; the setting itself is stored only with 确定
    // or 应用.
    if (ok && VerifyDocPassword(entry.trimmed())) return;
    if (ok) MsgBox::warn(this, QStringLiteral("密码不正确！"));
    // Reached after a wrong password and after 取消 alike. setChecked emits no clicked, so this does
    // not start the question again.
    cbDocNeedsPassword->setChecked(true);
}

void SettingsDialog::backupNow()
{
    if (!accountOpenAndConnected()) return;
    // Year, month and day as eight digits followed by "bak.lmz", in the program's data folder. The
    // restore dialog also looks there, so a copy made under the proposed name appears in its list.
    const QString proposed = AppDir() + Clock::today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("bak.lmz");
    const QString chosen =
        BackupFileDialogs::save(this, QStringLiteral("墨舟数据备份"), QStringLiteral("墨舟数据文件(*.lmz)"), proposed);
    if (chosen.isEmpty()) return;
    // Adds ".lmz" (a name ending ".~lmz" keeps it), asks before overwriting
    // and reports a failed copy.
    BackupAccountTo(this, chosen, {QStringLiteral("lmz"), QStringLiteral("~lmz")});
}

void SettingsDialog::fillListValues()
{
    QStringList values;
    // No chosen list, no open account or a failed query all end with an empty list, so values of
    // an earlier choice do not stay on show.
    const int kind = cbListKind->currentIndex();
    if (kind >= 0 && kind < 3 && accountOpenAndConnected()) {
        SqlQuery q(&Db());
        if (RunSql(q, QString::fromUtf8(kListColumns[kind].list))) {
            // After RunSql the query already stands on its first row, so the loop tests before it
            // advances; calling next first would skip a value.
            for (; !q.eof(); q.next()) values << q.value(0).toString();
        }
    }
    listValuesModel->setStringList(values);
}

void SettingsDialog::deleteListValue()
{
    const int kind = cbListKind->currentIndex();
    const QModelIndex current = lvListValues->currentIndex();
    // The bounds protect the table access below, and an invalid index means that no value is
    // selected.
    if (kind < 0 || kind >= 3 || !current.isValid() || !accountOpenAndConnected()) return;
    const QString value = current.data().toString();
    SqlQuery q(&Db());
    // The tasks that held the value are announced, so the windows showing
    // them read them again.
    QVector<qint64> holders;
    // Must run before the update: afterwards no task holds the value any more, and the ids could
    // not be found. If this query fails the value is still blanked, but no task is announced.
    if (RunSql(q, QString::fromUtf8(kListColumns[kind].holders), {value}))
        for (; !q.eof(); q.next()) holders.append(q.value(0).toLongLong());
    // The parameters follow the statement's order, time before value. This changes the tasks at
    // once, so 取消 does not bring the value back.
    if (!RunSql(q, QString::fromUtf8(kListColumns[kind].blank), {DbTime::toDb(Clock::now()), value})) {
        MsgBox::warn(this, QStringLiteral("保存错误！"));
        // Nothing was announced yet and the row is still listed, so the dialog stays in step with
        // the database.
        return;
    }
    for (qint64 id : std::as_const(holders)) ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Updated);
    // Drops just this row and spares a new query; fillListValues would give the same list without
    // it.
    listValuesModel->removeRow(current.row());
    // Sent last, when the database no longer holds the value. kind is the row in kListColumns, so
    // receivers depend on that order.
    Q_EMIT SettingsEvents::instance()->taskListValueRemoved(kind, value);
}

void SettingsDialog::chooseReminderSound()
{
    if (!SysSetPickers::openFile) return;
    const QString path = SysSetPickers::openFile(this, QStringLiteral("选择"), QStringLiteral("声音 (*.wav)"));
    if (path.isEmpty()) return;
    edReminderSound->setText(path);
    // The running program takes the new sound at once, while the stored setting follows from the
    // text field when collect reads it. A path typed by hand goes only that second way.
    Settings().reminderSoundFile = path;
}

void SettingsDialog::editCalendarTypes()
{
    auto& run = SettingsEvents::instance()->editCalendarTypes;
    if (!run) return;
    run(this);
    // The types may have changed while the editor was open, so the styles made from them are read
    // again; this needs the account's database.
    if (accountOpenAndConnected()) AccountService::loadCalendarStyles();
}

// ---------------------------------------------------------------- hot keys

QStringList SettingsDialog::hotKeyNodeTexts() const
{
    QStringList out;
    for (int g = 0; g < hotKeyModel_->rowCount(); ++g) {
        QStandardItem* group = hotKeyModel_->item(g);
        for (int r = 0; r < group->rowCount(); ++r) out << group->child(r)->text();
    }
    return out;
}

bool SettingsDialog::selectHotKey(const QString& name)
{
    for (int g = 0; g < hotKeyModel_->rowCount(); ++g) {
        QStandardItem* group = hotKeyModel_->item(g);
        for (int r = 0; r < group->rowCount(); ++r) {
            QStandardItem* item = group->child(r);
            // Compares the whole name in front of the separator, so a name that merely begins
            // alike does not match.
            if (item->text().section(kSeparator, 0, 0) == name) {
                // Making the row current lets hotKeySelected fill the name and key fields.
                hotKeyTree->setCurrentIndex(item->index());
                return true;
            }
        }
    }
    return false;
}

QStandardItem* SettingsDialog::currentHotKeyNode() const
{
    QStandardItem* item = hotKeyModel_->itemFromIndex(hotKeyTree->currentIndex());
    // No current row gives null, and a group row has no FunctionRole, which reads as false;
    // callers thus get null for both.
    return item && item->data(FunctionRole).toBool() ? item : nullptr;
}

void SettingsDialog::hotKeySelected()
{
    QStandardItem* item = currentHotKeyNode();
    // Choosing a group leaves the two fields with the command shown before.
    if (!item) return;
    const QString text = item->text();
    const int at = text.indexOf(kSeparator);
    edHotKeyName->setText(text.left(at));
    // Read in the portable form that changeHotKey writes, so the text survives the way from tree
    // to field and back on any platform.
    edHotKey->setKeySequence(
        QKeySequence::fromString(at < 0 ? QString() : text.mid(at + kSeparator.size()), QKeySequence::PortableText));
}

void SettingsDialog::changeHotKey()
{
    QStandardItem* item = currentHotKeyNode();
    if (!item) return;
    const QString name = item->text().section(kSeparator, 0, 0);
    // Changes the row's text and nothing else; the shortcut is stored when collect reads the tree.
    // An empty field leaves the name and the separator, which means no shortcut.
    item->setText(name + kSeparator + edHotKey->keySequence().toString(QKeySequence::PortableText));
}

void SettingsDialog::restoreDefaultHotKeys()
{
    for (int g = 0; g < hotKeyModel_->rowCount(); ++g) {
        QStandardItem* group = hotKeyModel_->item(g);
        for (int r = 0; r < group->rowCount(); ++r) {
            QStandardItem* item = group->child(r);
            const QString name = item->text().section(kSeparator, 0, 0);
            // Rewrites the rows only, so 取消 still keeps the stored shortcuts. A name the table
            // does not know keeps its text.
            if (const HotKeyEntry* e = HotKeyTable::find(name))
                item->setText(name + kSeparator + HotKeyTable::shownText(e->defaultText));
        }
    }
}
