/*
 * Runs the stay-on-top capture window in which an in-basket item is typed, labelled, given a
 * reminder and attachments, then saved, processed or handed on. User edits raise changed_, while
 * loading_ marks the times when the code itself fills the fields. The commands, the autosave and
 * closing all write through saveItem, which stores by way of fields_ and keeps the resulting key
 * in itemKey_. Three timers drive docking, the quote lines and the autosave, and menuOpen_ holds
 * docking still while a menu or dialog is up. Change notices reload, empty or detach the shown
 * item, except while saving_ is set.
 */
#include "gtd/CollectorWindow.h"

#include "gtd/Gtd.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/CollectorDocker.h"
#include "gtd/CollectorItemPicker.h"
#include "gtd/GtdGlyphIcon.h"
#include "gtd/GtdHandOff.h"
#include "gtd/InBasketStore.h"
#include "gtd/PortraitStore.h"
#include "gtd/QuoteLineStore.h"
#include "gtd/InBasketLabelDialog.h"
#include "gtd/PortraitDialog.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "schedule/Schedule.h"
#include "core/ModuleRegistry.h"
#include "core/PasswordCommands.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/MainWindowCommands.h"
#include "core/SaveFailureCause.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSizeGrip>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The window that carries the plain name frmkj. closeEvent clears it before the object is deleted,
// so a window created right after a close can become the first one again; the QPointer covers a
// window that is destroyed in another way.
QPointer<CollectorWindow>& firstCollectorRef()
{
    static QPointer<CollectorWindow> first;
    return first;
}

// Open collectors in order of creation. A window leaves the list when its close is accepted, or at
// the latest in its destructor.
QList<QPointer<CollectorWindow>>& collectorWindows()
{
    static QList<QPointer<CollectorWindow>> list;
    return list;
}

const char* const kGtdFrame = "GTDFrame";
// Dynamic property on both quote labels with the key of the line shown. -1 means no line was
// fetched yet: quoteLineClicked ignores it, and applyInfoBar takes it as the sign to fetch one.
const char* const kQuoteTag = "quoteKey";

// The collector's tool icons are 21-px glyph tiles.
QIcon collectorGlyphIcon(const QString& glyph, const QColor& tile) { return GtdGlyphIcon(glyph, tile, 21); }

// A unique name for a further collector window.
QString nextCollectorName()
{
    // Counts up for the whole run and does not step back when a window closes, so a name is not
    // handed out twice. The first further window is frmkj_1.
    static int counter = 0;
    return QStringLiteral("frmkj_%1").arg(++counter);
}

// Menu captions show an item's text on one line.
QString collectorMenuCaption(QString text)
{
    // The pair has to go first: replaced singly, "a\r\nb" would end up with two spaces instead of
    // one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // A menu reads a single & as the mark of a shortcut letter and hides it; "R&D" has to go in as
    // "R&&D" to show as typed.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

struct ViewEntry {
    const char* name;
    const char* caption;
    ViewKind kind;
};
// The order here is the order in the menu, and buildViewsMenu later pairs actions with rows by
// position. An action or separator added to that menu from elsewhere would shift the pairs and run
// the index past the end of this table.
const ViewEntry kCollectorViews[] = {
    {"SpTBXItem9", "墨舟今日", ViewKind::Today},     {"SpTBXItem21", "工作篮", ViewKind::InBasket},
    {"SpTBXItem22", "日程表", ViewKind::Schedule},   {"SpTBXItem23", "任务", ViewKind::Task},
    {"SpTBXItem24", "人脉", ViewKind::Contact},      {"SpTBXItem25", "日记资料", ViewKind::Document},
    {"SpTBXItem26", "备忘录", ViewKind::Memo},
};

// One row of the reminder menu. minutes is the delay counted from now; 0 switches the reminder
// off, and a negative value shows the panel for choosing date and time by hand (see
// applyReminderPreset).
struct PresetEntry {
    const char* name;
    const char* caption;
    int minutes;
};
const PresetEntry kReminderPresets[] = {
    {"SpTBXItem18", "无", 0},          {"SpTBXItem19", "5分钟后", 5},    {"SpTBXItem20", "10分钟后", 10},
    {"SpTBXItem27", "15分钟后", 15},   {"SpTBXItem28", "30分钟后", 30},  {"SpTBXItem29", "45分钟后", 45},
    {"SpTBXItem30", "1小时后", 60},    {"SpTBXItem31", "2小时后", 120},  {"SpTBXItem32", "3小时后", 180},
    {"SpTBXItem33", "4小时后", 240},   {"SpTBXItem34", "指定提醒时间", -1},
};

} // namespace

// ---------------------------------------------------------------- creation

CollectorWindow::CollectorWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // An accepted close also deletes the window, so code that keeps a pointer across an event loop
    // needs a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("GTD 信息收集器"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    // Read before this window enters the register at the end of the set-up, because the answer
    // also decides the object name, and only a window named frmkj stores its geometry.
    const bool isFirst = firstCollectorRef().isNull();
    setObjectName(isFirst ? QStringLiteral("frmkj") : nextCollectorName());
    buildWindow();

    // Fonts, pickers, the reminder sound, the save keys.
    {
        IniFile ini(ConfigIniPath());
        applyTextFont(ini.readString(QStringLiteral("other"), QStringLiteral("Name3"), QStringLiteral("宋体")),
                      ini.readInteger(QStringLiteral("other"), QStringLiteral("Szie3"), 9));
    }
    fields_.soundFile = InBasketStore::defaultSoundFile();
    readGeometry();
    {
        IniFile ini(ConfigIniPath());
        quotePanel->setVisible(ini.readBool(QStringLiteral("SYS"), QStringLiteral("ShowInfoGrid"), true));
    }
    if (isFirst) firstCollectorRef() = this;
    collectorWindows().append(this);
    EditorRegistry::add(this);
    if (SharedServices* f = SharedServices::instance()) f->registerCollector(objectName(), this);

    resetCaptureFields();
    // The 列表 submenu is filled each time it opens (rebuildItemList), so
    // a window costs the same whatever the in-basket holds.
    showNextQuotes();
    // -1 stands for an item not stored yet. Commands that need a row test for a key above 0, and
    // the first successful save puts the real key here.
    itemKey_ = QStringLiteral("-1");
    PortraitStore::prepareFolder();
    loadPortrait();
    notetext->setURLDetect(true);
    // Whatever the set-up above signalled as an edit is dropped here, so a fresh window counts as
    // unmodified and neither the autosave nor a close tries to store it.
    changed_ = false;
    fields_.clearChanges();

    ChangeNotices* hub = ChangeNotices::instance();
    connect(hub, &ChangeNotices::recordChanged, this, [this](RecordKind kind, qint64 id, ChangeKind change) {
        onRecordChanged(int(kind), id, int(change));
    });
    connect(hub, &ChangeNotices::accountClosing, this, &CollectorWindow::closeForAccount);
    connect(SettingsEvents::instance(), &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings&) {
                applyInfoBar(now.showInfoGrid);
                applyTextFont(now.inBasketFontName, now.inBasketFontSize);
            });

    // Docking is polled 20 times a second, since the window gets no mouse events while the cursor
    // is over other programs.
    dockTimer = new QTimer(this);
    dockTimer->setInterval(50);
    connect(dockTimer, &QTimer::timeout, this, &CollectorWindow::followDocking);
    quoteTimer = new QTimer(this);
    quoteTimer->setInterval(600000);
    connect(quoteTimer, &QTimer::timeout, this, &CollectorWindow::showNextQuotes);
    // The autosave counts its 30 seconds on the program's clock.
    autosaveTimer = new QTimer(this);
    // Ticks every second, far more often than a save is due: autosaveIfDue compares the clock with
    // nextAutosave_ and mostly returns at once.
    autosaveTimer->setInterval(1000);
    connect(autosaveTimer, &QTimer::timeout, this, &CollectorWindow::autosaveIfDue);
    nextAutosave_ = Clock::now().addSecs(30);
    dockTimer->start();
    quoteTimer->start();
    autosaveTimer->start();
}

// Repeats the sign-off of closeEvent for a window that is destroyed without an accepted close. The
// QPointers still hold this window while the body runs, so comparing them with this finds its
// entry.
CollectorWindow::~CollectorWindow()
{
    EditorRegistry::remove(this);
    if (firstCollectorRef() == this) firstCollectorRef() = nullptr;
    collectorWindows().removeIf([this](const QPointer<CollectorWindow>& p) { return p.isNull() || p == this; });
    // A newer window may carry this name by now.
    if (SharedServices* f = SharedServices::instance(); f && f->collectors().contains(this)) f->unregisterCollector(objectName());
}

CollectorWindow* CollectorWindow::first() { return firstCollectorRef(); }

// The first window leads, if there is one, and the others follow in order of creation. Dead
// entries are dropped beforehand, so the result holds no null pointers.
QList<CollectorWindow*> CollectorWindow::all()
{
    QList<CollectorWindow*> out;
    collectorWindows().removeIf([](const QPointer<CollectorWindow>& p) { return p.isNull(); });
    if (CollectorWindow* f = first()) out << f;
    for (const QPointer<CollectorWindow>& p : collectorWindows())
        if (p != first()) out << p.data();
    return out;
}

// Returned by reference so that a caller can put its own number source in place. It starts out
// empty and is passed on as it is to QuoteLineStore::next.
std::function<int(int)>& CollectorWindow::quoteRandom()
{
    static std::function<int(int)> random;
    return random;
}

// The order of the steps counts: widgets stack in the vertical layout as they are added, and
// buildToolbars must have made newplaces before fields_ takes its pointer. quotePanel likewise has
// to exist before the foot row is put together.
void CollectorWindow::buildWindow()
{
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->setSpacing(0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE8, 0xF0, 0xF8));
    setPalette(pal);
    setAutoFillBackground(true);

    // The title strip: caption, minimise (hides at the top edge), close.
    titleStrip = new QWidget(this);
    titleStrip->setObjectName(QStringLiteral("titleStrip"));
    titleStrip->setAutoFillBackground(true);
    QPalette sp = titleStrip->palette();
    sp.setColor(QPalette::Window, QColor(0x3C, 0x6E, 0x9E));
    sp.setColor(QPalette::WindowText, Qt::white);
    sp.setColor(QPalette::ButtonText, Qt::white);
    titleStrip->setPalette(sp);
    titleStrip->installEventFilter(this);
    auto* strip = new QHBoxLayout(titleStrip);
    strip->setContentsMargins(6, 2, 2, 2);
    strip->setSpacing(2);
    captionLabel = new QLabel(windowTitle(), titleStrip);
    // Mouse events pass through the caption to the strip below it, whose event filter moves the
    // window.
    captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip->addWidget(captionLabel, 1);
    saveFailedMark = new QLabel(QStringLiteral("未保存！"), titleStrip);
    saveFailedMark->setObjectName(QStringLiteral("saveFailedMark"));
    saveFailedMark->setStyleSheet(QStringLiteral("background:#c8281e; color:white; font-weight:bold; padding:0 4px;"));
    saveFailedMark->hide();
    strip->addWidget(saveFailedMark);
    auto* minButton = new QToolButton(titleStrip);
    minButton->setObjectName(QStringLiteral("minimizeButton"));
    minButton->setText(QStringLiteral("—"));
    minButton->setToolTip(QStringLiteral("隐藏"));
    minButton->setAutoRaise(true);
    connect(minButton, &QToolButton::clicked, this, &CollectorWindow::hideAtTop);
    strip->addWidget(minButton);
    auto* closeButton = new QToolButton(titleStrip);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setText(QStringLiteral("×"));
    closeButton->setToolTip(QStringLiteral("关闭"));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    strip->addWidget(closeButton);
    frame->addWidget(titleStrip);

    buildToolbars(this);

    notetext = new LinkTextEdit(this);
    notetext->setObjectName(QStringLiteral("notetext"));
    notetext->setAcceptRichText(false);
    notetext->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notetext->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
    };
    frame->addWidget(notetext, 1);
    fields_.text = notetext;
    fields_.labels = newplaces;
    // textChanged also fires when the code clears or fills the box. Without the loading_ test,
    // showing a stored item would count as an edit and be written back by the next autosave.
    connect(notetext, &QTextEdit::textChanged, this, [this] {
        if (loading_) return;
        fields_.textChanged = true;
        markChanged();
    });

    buildReminderPanel();
    frame->addWidget(txSpTBXPanel);
    buildAttachmentPanel();
    frame->addWidget(attachmentPanel);
    buildInfoPanel();
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(0);
    foot->addWidget(quotePanel, 1);
    auto* grip = new QSizeGrip(this);
    foot->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    frame->addLayout(foot);
    // A starting size only: the constructor's call to readGeometry replaces it with the stored one
    // or with that of the first window.
    resize(344, 276 + titleStrip->sizeHint().height());
}

void CollectorWindow::buildToolbars(QWidget* host)
{
    // The cast is unchecked, so host must already have a QVBoxLayout; buildWindow sets one on the
    // window before it calls this.
    auto* layout = static_cast<QVBoxLayout*>(host->layout());
    toolbar1 = new QToolBar(host);
    toolbar1->setObjectName(QStringLiteral("toolbar1"));
    toolbar1->setIconSize(QSize(21, 21));
    toolbar1->setMovable(false);
    const QColor blue(0x3C, 0x6E, 0x9E), green(0x3C, 0x8E, 0x5A), red(0xB8, 0x48, 0x3C), amber(0xC8, 0x8A, 0x22);

    auto makeAction = [this](const QString& name, const QString& hint, const QIcon& icon, const QString& keys) {
        auto* a = new QAction(icon, hint, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        if (!keys.isEmpty()) a->setShortcut(QKeySequence(keys));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the keys work while the item is not on the bar
        return a;
    };
    newWindowAction = makeAction(QStringLiteral("SpTBXItem1"), QStringLiteral("新信息"), collectorGlyphIcon(QStringLiteral("新"), blue),
                            QStringLiteral("Ctrl+N"));
    connect(newWindowAction, &QAction::triggered, this, &CollectorWindow::newWindow);
    // Not placed on toolbar1 below, and neither is hideAction; their shortcuts work because
    // makeAction adds each action to the window itself.
    saveAction = makeAction(QStringLiteral("SpTBXItem2"), QStringLiteral("保存"), collectorGlyphIcon(QStringLiteral("存"), green),
                            QStringLiteral("Alt+S"));
    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    saveAndCloseAction = makeAction(QStringLiteral("SpTBXItem3"), QStringLiteral("保存并关闭"),
                            collectorGlyphIcon(QStringLiteral("关"), green), QStringLiteral("Alt+Q"));
    connect(saveAndCloseAction, &QAction::triggered, this, &CollectorWindow::saveAndClose);
    saveAndNewAction = makeAction(QStringLiteral("SpTBXItem4"), QStringLiteral("保存并新增"),
                            collectorGlyphIcon(QStringLiteral("增"), green), QStringLiteral("Alt+N"));
    connect(saveAndNewAction, &QAction::triggered, this, &CollectorWindow::saveAndNew);
    deleteAction = makeAction(QStringLiteral("SpTBXItem5"), QStringLiteral("删除"), collectorGlyphIcon(QStringLiteral("删"), red),
                            QString());
    connect(deleteAction, &QAction::triggered, this, &CollectorWindow::deleteItem);
    attachmentsAction = makeAction(QStringLiteral("SpTBXItem7"), QStringLiteral("附件"), collectorGlyphIcon(QStringLiteral("附"), blue),
                            QString());
    // isHidden reports the panel's own state, whereas isVisible would also be false whenever the
    // window as a whole is not shown. Setting visible to the value of isHidden therefore flips the
    // panel.
    connect(attachmentsAction, &QAction::triggered, this, [this] { attachmentPanel->setVisible(attachmentPanel->isHidden()); });
    hideAction = makeAction(QStringLiteral("SpTBXItem8"), QStringLiteral("隐藏"), QIcon(), QStringLiteral("Esc"));
    connect(hideAction, &QAction::triggered, this, &CollectorWindow::hideAtTop);

    // Every menu made here raises menuOpen_ while it shows. Otherwise the cursor, moving down the
    // menu and off the window, would make a docked collector slide away from under it.
    auto makeMenu = [this](const QString& name, const QString& hint, const QIcon& icon) {
        auto* m = new QMenu(hint, this);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name + QStringLiteral("Action"));
        m->menuAction()->setIcon(icon);
        m->menuAction()->setToolTip(hint);
        connect(m, &QMenu::aboutToShow, this, [this] { menuOpen_ = true; });
        connect(m, &QMenu::aboutToHide, this, [this] { menuOpen_ = false; });
        return m;
    };
    reminderMenu = makeMenu(QStringLiteral("SpTBXSubmenuItem4"), QStringLiteral("提醒"),
                                 collectorGlyphIcon(QStringLiteral("铃"), amber));
    for (const PresetEntry& p : kReminderPresets) {
        QAction* a = reminderMenu->addAction(QString::fromUtf8(p.caption));
        a->setObjectName(QLatin1String(p.name));
        a->setData(p.minutes);
        connect(a, &QAction::triggered, this, [this, m = p.minutes] { applyReminderPreset(m); });
    }
    viewMenu = makeMenu(QStringLiteral("SpTBXSubmenuItem2"), QStringLiteral("视图"),
                                 collectorGlyphIcon(QStringLiteral("视"), blue));
    buildViewsMenu();
    processingMenu = makeMenu(QStringLiteral("SpTBXSubmenuItem3"), QStringLiteral("加工处理"),
                                 collectorGlyphIcon(QStringLiteral("理"), amber));
    auto addProcessing = [this](const QString& name, const QString& caption) {
        QAction* a = processingMenu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    doneNowAction = addProcessing(QStringLiteral("SpTBXItem17"), QStringLiteral("搞定！记录到日程"));
    processingMenu->addSeparator();
    toTaskAction = addProcessing(QStringLiteral("SpTBXItem13"), QStringLiteral("待办事项"));
    toScheduleAction = addProcessing(QStringLiteral("SpTBXItem14"), QStringLiteral("日程安排"));
    toMemoAction = addProcessing(QStringLiteral("SpTBXItem15"), QStringLiteral("备忘录"));
    toReferenceAction = addProcessing(QStringLiteral("SpTBXItem16"), QStringLiteral("参考资料"));
    connect(doneNowAction, &QAction::triggered, this, &CollectorWindow::doItNow);
    connect(toTaskAction, &QAction::triggered, this, [this] { handOffTo(Gtd::Outcome::Task); });
    connect(toScheduleAction, &QAction::triggered, this, [this] { handOffTo(Gtd::Outcome::Schedule); });
    connect(toMemoAction, &QAction::triggered, this, [this] { handOffTo(Gtd::Outcome::Memo); });
    connect(toReferenceAction, &QAction::triggered, this, [this] { handOffTo(Gtd::Outcome::Reference); });
    connect(processingMenu, &QMenu::aboutToShow, this, &CollectorWindow::updateProcessingMenu);
    updateProcessingMenu();
    itemListMenu = makeMenu(QStringLiteral("SpTBXSubmenuItem1"), QStringLiteral("列表"),
                                 collectorGlyphIcon(QStringLiteral("列"), blue));
    // Until it first opens the submenu holds 刷新 alone.
    {
        QAction* refresh = itemListMenu->addAction(QStringLiteral("刷新"));
        refresh->setData(qint64(-1));
        connect(refresh, &QAction::triggered, this, [this] { itemListClick(-1); });
    }
    // aboutToShow arrives before the menu appears, so the entries read then are already in the
    // list the user sees.
    connect(itemListMenu, &QMenu::aboutToShow, this, &CollectorWindow::rebuildItemList);

    toolbar1->addAction(newWindowAction);
    toolbar1->addAction(saveAndCloseAction);
    toolbar1->addAction(saveAndNewAction);
    toolbar1->addAction(deleteAction);
    toolbar1->addAction(reminderMenu->menuAction());
    toolbar1->addAction(attachmentsAction);
    toolbar1->addAction(viewMenu->menuAction());
    toolbar1->addAction(processingMenu->menuAction());
    toolbar1->addAction(itemListMenu->menuAction());
    // A tool button with a menu normally opens it after a long press; this makes a plain click do
    // so. widgetForAction finds a button only once the action is on the bar, so the loop has to
    // follow the addAction calls.
    for (QMenu* m : {reminderMenu, viewMenu, processingMenu, itemListMenu})
        if (auto* b = qobject_cast<QToolButton*>(toolbar1->widgetForAction(m->menuAction())))
            b->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(toolbar1);

    // Row 2: the labels and the text box's undo, copy and paste.
    auto* row2 = new QWidget(host);
    auto* r2 = new QHBoxLayout(row2);
    r2->setContentsMargins(3, 1, 3, 1);
    r2->setSpacing(2);
    labelButton = new QToolButton(row2);
    labelButton->setObjectName(QStringLiteral("SpeedButton1"));
    labelButton->setText(QStringLiteral("标签"));
    labelButton->setToolTip(QStringLiteral("管理/选择标签"));
    labelButton->setAutoRaise(true);
    connect(labelButton, &QToolButton::clicked, this, &CollectorWindow::pickLabels);
    r2->addWidget(labelButton);
    newplaces = new QComboBox(row2);
    newplaces->setObjectName(QStringLiteral("newplaces"));
    newplaces->setEditable(true);
    // The field takes free text. Left at its defaults, an editable combo box would complete typing
    // from the list and add the typed text to the list on Enter.
    newplaces->setCompleter(nullptr);
    newplaces->setInsertPolicy(QComboBox::NoInsert);
    r2->addWidget(newplaces, 1);
    connect(newplaces, &QComboBox::editTextChanged, this, [this] {
        if (loading_) return;
        fields_.labelsChanged = true;
        markChanged();
    });
    auto addEditButton = [&](const QString& name, const QString& hint, const QString& glyph,
                             const std::function<void()>& fn) {
        auto* b = new QToolButton(row2);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(collectorGlyphIcon(glyph, QColor(0x70, 0x80, 0x90)));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, fn);
        r2->addWidget(b);
    };
    // buildWindow creates notetext only after this method returns, so the pointer is not set yet.
    // The lambdas read it through this at the time of the click; a direct connection to its slots
    // could not be made here.
    addEditButton(QStringLiteral("SpTBXItem10"), QStringLiteral("撤销"), QStringLiteral("撤"), [this] { notetext->undo(); });
    addEditButton(QStringLiteral("SpTBXItem11"), QStringLiteral("复制"), QStringLiteral("复"), [this] { notetext->copy(); });
    addEditButton(QStringLiteral("SpTBXItem12"), QStringLiteral("粘贴"), QStringLiteral("粘"), [this] { notetext->paste(); });
    layout->addWidget(row2);
}

void CollectorWindow::buildViewsMenu()
{
    for (const ViewEntry& v : kCollectorViews) {
        QAction* a = viewMenu->addAction(QString::fromUtf8(v.caption));
        a->setObjectName(QLatin1String(v.name));
        connect(a, &QAction::triggered, this, [this, k = int(v.kind)] { switchView(k); });
    }
    // Views whose module this build lacks are not offered.
    auto update = [this] {
        // Relies on the menu holding exactly one action per row of kCollectorViews, in the same
        // order.
        int i = 0;
        for (QAction* a : viewMenu->actions()) a->setVisible(ModuleRegistry::has(kCollectorViews[i++].kind));
    };
    connect(viewMenu, &QMenu::aboutToShow, this, update);
    update();
}

void CollectorWindow::buildReminderPanel()
{
    txSpTBXPanel = new QWidget(this);
    txSpTBXPanel->setObjectName(QStringLiteral("txSpTBXPanel"));
    txSpTBXPanel->setFixedHeight(44);
    auto* l = new QHBoxLayout(txSpTBXPanel);
    l->setContentsMargins(4, 2, 4, 2);
    // fields_ creates the three controls and reads them when saving; the members below are second
    // pointers to the same widgets. The signals are connected only after that, so creating the
    // controls does not count as an edit.
    fields_.makeReminderControls(txSpTBXPanel);
    isalarm = fields_.alarm;
    reminderDateEdit = fields_.date;
    reminderTimeEdit = fields_.time;
    l->addWidget(isalarm);
    l->addWidget(reminderDateEdit, 1);
    l->addWidget(reminderTimeEdit, 1);
    txSpTBXPanel->hide();
    auto reminderEdited = [this] {
        if (loading_) return;
        fields_.reminderChanged = true;
        markChanged();
    };
    connect(isalarm, &QCheckBox::toggled, this, reminderEdited);
    connect(reminderDateEdit, &QDateEdit::dateChanged, this, reminderEdited);
    connect(reminderTimeEdit, &QTimeEdit::timeChanged, this, reminderEdited);
}

void CollectorWindow::buildAttachmentPanel()
{
    attachmentPanel = new QWidget(this);
    attachmentPanel->setObjectName(QStringLiteral("SpTBXPanel2"));
    attachmentPanel->setFixedHeight(90);
    auto* l = new QVBoxLayout(attachmentPanel);
    l->setContentsMargins(0, 0, 0, 0);
    fileListView = new AttachmentList(attachmentPanel);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    l->addWidget(fileListView);
    fileListView->view()->installEventFilter(this);
    fields_.files = fileListView;
    attachmentPanel->hide();
    // Raises changed_ alone: unlike text, labels and reminder, attachments have no flag of their
    // own in fields_ that is set here.
    connect(fileListView, &AttachmentList::modified, this, [this] {
        if (!loading_) markChanged();
    });
    connect(fileListView->popupMenu(), &QMenu::aboutToShow, this, [this] { menuOpen_ = true; });
    connect(fileListView->popupMenu(), &QMenu::aboutToHide, this, [this] { menuOpen_ = false; });
}

void CollectorWindow::buildInfoPanel()
{
    quotePanel = new QWidget(this);
    quotePanel->setObjectName(QStringLiteral("Panel2"));
    quotePanel->setFixedHeight(58);
    auto* l = new QHBoxLayout(quotePanel);
    l->setContentsMargins(4, 4, 4, 4);
    portraitButton = new QToolButton(quotePanel);
    portraitButton->setObjectName(QStringLiteral("Image1"));
    portraitButton->setFixedSize(46, 46);
    portraitButton->setIconSize(QSize(42, 42));
    portraitButton->setAutoRaise(true);
    portraitButton->setToolTip(QStringLiteral("个性图片（点击更换）"));
    connect(portraitButton, &QToolButton::clicked, this, &CollectorWindow::changePortrait);
    l->addWidget(portraitButton);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    tipLabel = new QLabel(quotePanel);
    tipLabel->setObjectName(QStringLiteral("mrmy2"));
    sayingLabel = new QLabel(quotePanel);
    sayingLabel->setObjectName(QStringLiteral("mrmy1"));
    for (QLabel* line : {tipLabel, sayingLabel}) {
        line->setProperty(kQuoteTag, qint64(-1));
        line->setMinimumWidth(10);
        // The width of the text is left out of the layout, so a long line is cut off instead of
        // forcing the window wider. updateQuoteLine puts the full text in the tooltip as well.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A QLabel has no clicked signal; eventFilter turns the release of the left button into
        // quoteLineClicked.
        line->installEventFilter(this);
        lines->addWidget(line);
    }
    l->addLayout(lines, 1);
}

// The panel is shown first because showNextQuotes does nothing while it is hidden. For the same
// reason a window started with the bar switched off still holds key -1 here and fetches its first
// lines now; otherwise the old lines stay until the timer comes round.
void CollectorWindow::applyInfoBar(bool shown)
{
    quotePanel->setVisible(shown);
    if (shown && sayingLabel->property(kQuoteTag).toLongLong() < 0) showNextQuotes();
}

// An empty name or a size of 0 or less leaves that part of the current font as it is.
void CollectorWindow::applyTextFont(const QString& name, int size)
{
    QFont f = notetext->font();
    if (!name.isEmpty()) f.setFamily(name);
    if (size > 0) f.setPointSize(size);
    notetext->setFont(f);
}

// ---------------------------------------------------------------- geometry

void CollectorWindow::readGeometry()
{
    // A further window starts on top of the first one with the same size, and newWindow then
    // shifts it. Only a window without a living first one reads the ini file.
    if (CollectorWindow* f = first(); f && f != this) {
        setGeometry(f->geometry());
        return;
    }
    IniFile ini(ConfigIniPath());
    const QString s = QLatin1String(kGtdFrame);
    const int h = ini.readInteger(s, QStringLiteral("FormHeight"), 300);
    const int w = ini.readInteger(s, QStringLiteral("FormWidth"), 300);
    const int top = ini.readInteger(s, QStringLiteral("FormTop"), 30);
    const int left = ini.readInteger(s, QStringLiteral("FormLeft"), 300);
    // Width and height are raised to at least 120, so a stored width of 50 gives 120. The position
    // is taken as stored; one above the screen's top is corrected in showEvent.
    setGeometry(left, top, qMax(w, 120), qMax(h, 120));
}

// Only the window named frmkj writes, so further windows do not overwrite its place. With all
// false, a coordinate of 0 or less is left out: a resize while hidden at y -297 keeps the last
// FormTop. Closing passes true and stores the position as it stands.
void CollectorWindow::writeGeometry(bool all)
{
    if (objectName() != QLatin1String("frmkj")) return;
    IniFile ini(ConfigIniPath());
    const QString s = QLatin1String(kGtdFrame);
    ini.writeInteger(s, QStringLiteral("FormHeight"), height());
    ini.writeInteger(s, QStringLiteral("FormWidth"), width());
    if (all || y() > 0) ini.writeInteger(s, QStringLiteral("FormTop"), y());
    if (all || x() > 0) ini.writeInteger(s, QStringLiteral("FormLeft"), x());
}

void CollectorWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The resize calls made during construction come before the window shows and must not write to
    // the ini file.
    if (isVisible()) writeGeometry(false);
}

void CollectorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window stored or left while hidden above the edge is brought down to 2 pixels below the
    // screen's top. nextTop treats anything more than 1 pixel down as not docked, so it does not
    // slide away again at once.
    if (const std::optional<QRect> screen = CollectorDocker::screenOf(geometry()); screen && y() < screen->top())
        move(x(), screen->top() + 2);
    refillLabelList();
}

void CollectorWindow::refillLabelList()
{
    // Clearing an editable combo box also empties its edit field, so the typed text is kept aside
    // and put back after the refill. loading_ keeps both changes from counting as edits of the
    // labels. If the query fails, the list stays empty but the typed text returns.
    const QString typed = newplaces->currentText();
    QScopedValueRollback<bool> guard(loading_, true);
    newplaces->clear();
    SqlQuery q(&Db());
    if (RunSql(q, QStringLiteral("select placesname from noteplaces group by placesname")))
        for (; !q.eof(); q.next()) newplaces->addItem(q.str(QStringLiteral("placesname")));
    newplaces->setEditText(typed);
}

// A save is tried only for changed, non-blank text with the database open; in the other cases the
// window closes without one. After closeForAccount the attempt has already been made, and its
// failure no longer holds the window.
void CollectorWindow::closeEvent(QCloseEvent* event)
{
    // An item that cannot be written keeps the window (the save said so).
    if (!closingForAccount_ && changed_ && !itemTextBlank() && Db().isOpen() && !save()) {
        event->ignore();
        return;
    }
    writeGeometry(true);
    // Done here and not left to the destructor, because deletion comes later, from the event loop.
    // A window opened in between may already have taken over the name frmkj and the place of the
    // first window.
    if (SharedServices* f = SharedServices::instance()) f->unregisterCollector(objectName());
    if (firstCollectorRef() == this) firstCollectorRef() = nullptr;
    collectorWindows().removeIf([this](const QPointer<CollectorWindow>& p) { return p.isNull() || p == this; });
    // The object lives on for a while after the close, and a tick in that time would still move,
    // refill or save it.
    dockTimer->stop();
    quoteTimer->stop();
    autosaveTimer->stop();
    event->accept();
}

// The flag goes up only after the save attempt. With it set, closeEvent neither saves again nor
// refuses, so the window goes away with its account even when the write failed.
void CollectorWindow::closeForAccount()
{
    if (closingForAccount_) return;
    saveIfChanged();
    closingForAccount_ = true;
    close();
}

// The new window has no parent and deletes itself on close. The offset of 30 pixels counts from
// this window, not from the first one, so windows opened one from another form a cascade.
CollectorWindow* CollectorWindow::newWindow()
{
    auto* w = new CollectorWindow;
    w->move(x() + 30, y() + 30);
    w->show();
    return w;
}

// If no screen is known, an empty rectangle at 0 stands in, and a height of 300 still gives -297.
// The move happens right away, whether or not the window was docked before.
void CollectorWindow::hideAtTop()
{
    const std::optional<QRect> screen = CollectorDocker::screenOf(geometry());
    move(x(), CollectorDocker::hiddenTop(screen.value_or(QRect(0, 0, 0, 0)), height()));
}

bool CollectorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == titleStrip) {
        // The strip moves the window.
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // Where the platform can, the window system takes over the drag and no further
                // moves need handling. startSystemMove returns false where it is not supported,
                // and the strip then drags the window by hand.
                if (windowHandle() && QGuiApplication::platformName() != QLatin1String("offscreen") &&
                    windowHandle()->startSystemMove())
                    return true;
                dragging_ = true;
                // The distance from the window's corner to the cursor stays fixed during the drag.
                // A press at (510, 205) on a window at (500, 200) stores (10, 5), so a cursor at
                // (600, 300) puts the window at (590, 295).
                dragOffset_ = e->globalPosition().toPoint() - pos();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && dragging_) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
    } else if (watched == sayingLabel || watched == tipLabel) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            quoteLineClicked(static_cast<QLabel*>(watched));
    } else if (watched == fileListView->view() && event->type() == QEvent::Resize) {
        QTreeView* v = fileListView->view();
        const int w = v->viewport()->width();
        // The first column takes what the two fixed ones leave, less 10 pixels: a viewport of 400
        // gives 160, 100 and 130. Below 340 it stays at 100, which is also the value at exactly
        // 340, so the width does not jump there.
        v->setColumnWidth(0, w >= 340 ? w - 240 : 100);
        v->setColumnWidth(1, 100);
        v->setColumnWidth(2, 130);
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- timers

bool CollectorWindow::menuOpen() const
{
    // menuOpen_ covers this window's menus and the dialogs it wraps in a guard. The two
    // application-wide tests add popups and modal dialogs that do not set it, such as the
    // drop-down list of newplaces.
    return menuOpen_ || QApplication::activePopupWidget() || QApplication::activeModalWidget();
}

void CollectorWindow::followDocking()
{
    if (!isVisible()) return;
    // An exception must not leave a slot and pass through Qt's event loop. A failed tick is
    // dropped, and the next one comes 50 ms later.
    try {
        const std::optional<QPoint> cursor = CollectorDocker::cursor();
        if (!cursor) return; // the desktop does not tell: no docking
        const QRect frame = geometry();
        const std::optional<QRect> screen = CollectorDocker::screenOf(frame);
        if (!screen) return;
        CollectorDocker::State s;
        s.frame = frame;
        s.screen = *screen;
        s.cursor = *cursor;
        s.cursorOnWindow = frame.contains(*cursor);
        s.maximized = isMaximized();
        s.menuOpen = menuOpen();
        if (const std::optional<int> top = CollectorDocker::nextTop(s)) move(x(), *top);
    } catch (...) {
    }
}

void CollectorWindow::showNextQuotes()
{
    // isHidden and not isVisible: the constructor calls this before the window is shown, when
    // isVisible would be false for every child and no first lines would be fetched.
    if (quotePanel->isHidden()) return;
    updateQuoteLine(sayingLabel, QStringLiteral("mz_mrmy"), lastSayingId);
    updateQuoteLine(tipLabel, QStringLiteral("quillmarchinfo"), lastTipId);
}

// last goes in as the key of the line shown before and comes back as the new one, so each label
// keeps its own place in its table. When the store has no line, or throws, the old text and key
// stay together.
void CollectorWindow::updateQuoteLine(QLabel* line, const QString& table, qint64& last)
{
    try {
        const std::optional<QuoteLineStore::Line> l = QuoteLineStore::next(Db(), table, last, quoteRandom());
        if (!l) return;
        last = l->key;
        line->setText(l->text);
        line->setToolTip(l->text);
        line->setProperty(kQuoteTag, l->key);
        // The hand shows only while an opener is registered, since quoteLineClicked does nothing
        // without one. It is asked again at each new line, not once at the start.
        const bool opens = bool(Gtd::QuoteOpener());
        line->setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } catch (...) {
    }
}

// nextAutosave_ less 30 seconds is the moment the count began; if that lies ahead of now, the
// clock was turned back. Due at 10:00:30 with the clock set to 09:00:00, the start 10:00:00 is
// later than now, so the next save comes at 09:00:30 and not an hour late.
void CollectorWindow::autosaveIfDue()
{
    const QDateTime now = Clock::now();
    // The clock went back (a test, a changed system time): count again.
    if (nextAutosave_.isValid() && nextAutosave_.addSecs(-30) > now) nextAutosave_ = now.addSecs(30);
    if (nextAutosave_.isValid() && now < nextAutosave_) return;
    // Moved on before saving: a failure box runs its own event loop in which this timer keeps
    // ticking, and those ticks must not find the save still due. The blank test below matters too,
    // since saveItem would answer a blank text with a warning.
    nextAutosave_ = now.addSecs(30);
    if (changed_ && !itemTextBlank()) saveItem(true);
}

// ---------------------------------------------------------------- the item

bool CollectorWindow::itemTextBlank() const { return notetext->toPlainText().trimmed().isEmpty(); }

// Labels without text count as modified here, although saveItem refuses to store an item whose
// text is blank.
bool CollectorWindow::isModified() const
{
    return changed_ && (!itemTextBlank() || !newplaces->currentText().trimmed().isEmpty());
}

void CollectorWindow::markChanged() { changed_ = true; }

void CollectorWindow::resetCaptureFields()
{
    // The rollback restores the value found here, not false. Called from loadItem or clearItem,
    // where loading_ is already true, it therefore leaves their guard in force.
    QScopedValueRollback<bool> guard(loading_, true);
    fields_.resetReminder();
    fileListView->clear();
}

bool CollectorWindow::save() { return saveItem(false); }

// Returns true only after a successful write. A blank text gets a warning, a closed database a
// silent false, and a failed write leaves the text in place with the red mark showing. background
// is set by the autosave and only affects whether a failure opens a box.
bool CollectorWindow::saveItem(bool background)
{
    if (itemTextBlank()) {
        MsgBox::warn(this, QStringLiteral("请输入内容！"));
        return false;
    }
    if (!Db().isOpen()) return false;
    bool ok = false;
    // The unsaved key -1 is a valid number and goes through as it is; only a key that is not
    // numeric becomes 0.
    qint64 key = itemKey_.toLongLong(&ok);
    if (!ok) key = 0;
    // onRecordChanged skips in-basket notices while saving_ is set, so the window does not reload
    // itself because of its own write.
    const InBasketSaveResult res = fields_.save(key, true, saving_);
    if (!res.ok) {
        // The text stays; the mark shows it until a save succeeds. The
        // autosave does not repeat the box every 30 seconds.
        saveFailedMark->setToolTip(SaveFailedText(SaveSite::Collector) + QStringLiteral("可以写入时会自动保存。"));
        saveFailedMark->show();
        // Marked said before the box shows: the autosave that comes due
        // while it is open says nothing more (one message per failure).
        const bool say = !background || !saveFailureSaid_;
        // If the first failure comes from the autosave, it opens a box; later autosaves stay
        // quiet, while a save by hand speaks up each time. A success resets this. failureBoxOpen_
        // keeps a second box from opening on top of the first.
        saveFailureSaid_ = true;
        if (say && !failureBoxOpen_) {
            QScopedValueRollback<bool> open(failureBoxOpen_, true);
            MsgBox::warn(this, SaveFailedText(SaveSite::Collector));
        }
        return false;
    }
    saveFailureSaid_ = false;
    saveFailedMark->hide();
    // From here on the window belongs to the stored row, and the next save passes that key instead
    // of -1.
    itemKey_ = QString::number(res.key);
    changed_ = false;
    fields_.clearChanges();
    if (keptFromGoneItem_) {
        // Lowered before the box opens, so that a save which runs while it is up does not announce
        // the same thing again.
        keptFromGoneItem_ = false;
        MsgBox::info(this, QStringLiteral("原信息已在别处处理或删除，收集器中未保存的内容已另存为一条新信息。"));
    }
    Gtd::RefreshCurrentTab();
    return true;
}

// Tests beforehand what saveItem would refuse, so a blank text or a closed database causes no
// warning in the middle of another action.
void CollectorWindow::saveIfChanged()
{
    if (changed_ && !itemTextBlank() && Db().isOpen()) save();
}

// Passing the key already shown means a reload: nothing is saved first and the stored values
// replace the fields. onRecordChanged uses it that way, and only while changed_ is false.
void CollectorWindow::loadItem(const QString& keyId)
{
    // What the window holds is not lost when another item is shown.
    if (keyId != itemKey_) saveIfChanged();
    {
        QScopedValueRollback<bool> guard(loading_, true);
        // Everything is emptied before the read, so a key whose item is no longer stored gives an
        // empty window instead of the previous item's values under a new key.
        newplaces->setEditText(QString());
        notetext->clear();
        resetCaptureFields();
        const std::optional<InBasketItem> item = InBasketStore(Db()).load(keyId.toLongLong());
        itemKey_ = keyId;
        isalarm->setChecked(false);
        if (item) fields_.showItem(*item);
    }
    changed_ = false;
    fields_.clearChanges();
}

// Empties the fields and forgets the edits but leaves itemKey_ alone. deleteItem still needs the
// key after this call, and saveAndNew sets it back to -1 itself.
void CollectorWindow::clearItem()
{
    keptFromGoneItem_ = false;
    {
        QScopedValueRollback<bool> guard(loading_, true);
        notetext->clear();
        newplaces->setEditText(QString());
        resetCaptureFields();
    }
    changed_ = false;
    fields_.clearChanges();
}

void CollectorWindow::saveAndNew()
{
    // A refused or failed save keeps the text on screen; the fields are emptied only once the item
    // is stored.
    if (!save()) return;
    clearItem();
    itemKey_ = QStringLiteral("-1");
}

// save returns false for a blank text as well as for a failed write, and itemTextBlank tells the
// two apart: only the failed write holds the window. changed_ is lowered before close so that
// closeEvent does not try another save.
void CollectorWindow::saveAndClose()
{
    // A text that could not be written keeps the window open.
    if (!save() && !itemTextBlank()) return;
    changed_ = false; // a blank text closes; nothing more to store
    close();
}

// The fields are emptied before the row goes. If a Deleted notice for this key follows, itemGone
// finds changed_ false and does not keep the old text as a new item. An item that was not stored
// yet has key -1, so nothing is removed from the database.
void CollectorWindow::deleteItem()
{
    clearItem();
    bool ok = false;
    const qint64 key = itemKey_.toLongLong(&ok);
    if (ok && key > 0) InBasketStore(Db()).remove(key);
}

void CollectorWindow::applyReminderPreset(int minutes)
{
    if (minutes < 0) {
        txSpTBXPanel->show();
        return;
    }
    if (minutes == 0) {
        isalarm->setChecked(false);
    } else {
        // Date and time are both set because the delay can cross midnight: 45 minutes from 23:30
        // is 00:15 on the next day.
        const QDateTime at = Clock::now().addSecs(qint64(minutes) * 60);
        isalarm->setChecked(true);
        reminderDateEdit->setDate(at.date());
        reminderTimeEdit->setTime(at.time());
    }
    // Set by hand because the controls signal only real changes: switching off a reminder that is
    // already off emits nothing. With text present the choice is stored at once; without it, it
    // waits for the first save.
    fields_.reminderChanged = true;
    markChanged();
    if (!itemTextBlank()) save();
}

// labels goes in as the current text and comes back as the choice; a cancelled dialog leaves the
// field alone. On acceptance setEditText sends editTextChanged, which marks the labels as edited
// just as typing does.
void CollectorWindow::pickLabels()
{
    QString labels = newplaces->currentText();
    QScopedValueRollback<bool> guard(menuOpen_, true);
    if (!InBasketLabelDialog::pickInBasketLabels(this, labels)) return;
    newplaces->setEditText(labels);
}

void CollectorWindow::rebuildItemList()
{
    itemListMenu->clear();
    QAction* refresh = itemListMenu->addAction(QStringLiteral("刷新"));
    refresh->setData(qint64(-1));
    connect(refresh, &QAction::triggered, this, [this] { itemListClick(-1); });
    if (!Db().isOpen()) return;
    // The newest items, one more read to know whether others follow: those
    // are under 更多….
    const int bytes = 2 * Settings().subjectLength;
    QVector<InBasketStore::ListEntry> entries = InBasketStore(Db()).listEntries(bytes, kItemListEntries + 1);
    const bool more = entries.size() > kItemListEntries;
    if (more) entries.resize(kItemListEntries);
    for (const InBasketStore::ListEntry& e : entries) {
        QAction* a = itemListMenu->addAction(collectorMenuCaption(e.caption));
        a->setData(e.key);
        connect(a, &QAction::triggered, this, [this, key = e.key] { itemListClick(key); });
    }
    if (!more) return;
    itemListMenu->addSeparator();
    QAction* rest = itemListMenu->addAction(QStringLiteral("更多…"));
    rest->setObjectName(QStringLiteral("moreItems"));
    connect(rest, &QAction::triggered, this, &CollectorWindow::pickFromAllItems);
}

// Rows count from 0, so kItemListEntries is the row of the first item the submenu does not show.
// If the submenu held 10 items, rows 0 to 9, the list would open at row 10.
void CollectorWindow::pickFromAllItems()
{
    std::optional<qint64> key;
    {
        // The guard ends with this block, before the chosen item is loaded, and puts back the
        // value menuOpen_ had.
        QScopedValueRollback<bool> guard(menuOpen_, true);
        key = CollectorItemPicker::pick(this, 2 * Settings().subjectLength, kItemListEntries);
    }
    if (key) itemListClick(*key);
}

void CollectorWindow::itemListClick(qint64 tag)
{
    if (tag == -1) rebuildItemList();
    else loadItem(QString::number(tag));
}

// ---------------------------------------------------------------- processing

void CollectorWindow::updateProcessingMenu()
{
    // Runs once at creation and again at each opening, so an outcome that becomes available later
    // appears without a new window. handOffTo repeats the test before it acts.
    toTaskAction->setVisible(Gtd::CanHandOff(Gtd::Outcome::Task));
    toScheduleAction->setVisible(Gtd::CanHandOff(Gtd::Outcome::Schedule));
    toMemoAction->setVisible(Gtd::CanHandOff(Gtd::Outcome::Memo));
    toReferenceAction->setVisible(Gtd::CanHandOff(Gtd::Outcome::Reference));
}

// The save comes first because the hand-off works by key, and a new item has none until it is
// stored. If that first save fails, the key is still -1 and the method stops, with the text left
// in the window.
void CollectorWindow::doItNow()
{
    save();
    if (itemTextBlank()) return;
    bool ok = false;
    const qint64 key = itemKey_.toLongLong(&ok);
    if (!ok || key <= 0) return;
    if (GtdHandOff::doItNowFromCollector(Db(), key, newplaces->currentText(), isalarm->isChecked()) <= 0) {
        MsgBox::warn(this, QStringLiteral("记录到日程失败，信息仍保留在收集器中。"));
        return;
    }
    // The item is gone; the window empties as 删除 leaves it.
    clearItem();
    RefreshScheduleViews();
}

// Saves first for the same reason as doItNow, but does not empty the window itself: that is left
// to afterSave, which runs once the receiver has stored its record.
void CollectorWindow::handOffTo(Gtd::Outcome outcome)
{
    if (!Gtd::CanHandOff(outcome)) return;
    save();
    if (itemTextBlank()) return;
    bool ok = false;
    const qint64 key = itemKey_.toLongLong(&ok);
    if (!ok || key <= 0) return;
    Gtd::HandOffItem item;
    item.inBasketItemKey = key;
    item.text = notetext->toPlainText();
    item.labels = newplaces->currentText();
    // The receiver's save empties this window for the next capture, unless
    // the window went on to another item or to new typing meanwhile.
    QPointer<CollectorWindow> self(this);
    // The receiver may save long after this method has returned, when the window could be closed
    // and deleted. The lambda therefore holds a QPointer and its own copy of the key.
    item.afterSave = [self, key](qint64) {
        if (self && self->itemKey_ == QString::number(key) && !self->changed_) self->clearItem();
    };
    // Keeps a docked collector from sliding away while HandOff runs.
    menuOpen_ = true;
    Gtd::HandOff(outcome, item, true);
    menuOpen_ = false;
}

// ---------------------------------------------------------------- views and main window

bool CollectorWindow::showMainWindow()
{
    // A password is asked for only when the account is locked, has a password and the main window
    // is not showing. A correct answer shows the main window but the result is still false, so
    // switchView changes the view only when no password was needed.
    if (!MainWindowCommands::exists()) return false;
    const AccountState& acc = Account();
    if (acc.windowLocked && !acc.accountPasswordDigest.isEmpty() && !MainWindowCommands::isShowing()) {
        QScopedValueRollback<bool> guard(menuOpen_, true);
        if (AskAccountPassword(this)) MainWindowCommands::show();
        return false;
    }
    MainWindowCommands::show();
    return true;
}

void CollectorWindow::switchView(int kind)
{
    if (!showMainWindow()) return;
    MainWindowCommands::showView(ViewKind(kind));
}

void CollectorWindow::quoteLineClicked(QLabel* line)
{
    const qint64 key = line->property(kQuoteTag).toLongLong();
    if (key < 0) return;
    const Gtd::QuoteLineOpener open = Gtd::QuoteOpener();
    if (!open) return;
    const AccountState& acc = Account();
    // The same lock test as in showMainWindow, but here a correct password lets the click go on
    // and the main window is not brought up. Without a main window no password is asked for.
    if (MainWindowCommands::exists() && acc.windowLocked && !acc.accountPasswordDigest.isEmpty() && !MainWindowCommands::isShowing()) {
        QScopedValueRollback<bool> guard(menuOpen_, true);
        if (!AskAccountPassword(this)) return;
    }
    open(key, line == sayingLabel ? 5 : 4);
}

// ---------------------------------------------------------------- portrait

void CollectorWindow::loadPortrait()
{
    const QString path = PortraitStore::loadAccountPortrait(Db(), Account().currentDbFile);
    // If the file is missing, the button keeps the icon it had.
    if (QFileInfo::exists(path)) portraitButton->setIcon(QIcon(QPixmap(path)));
}

void CollectorWindow::changePortrait()
{
    // One dialog shared by the collectors, so it is moved next to the calling window each time and
    // not deleted here.
    PortraitDialog* picker = PortraitDialog::shared();
    int top = y() + height();
    const std::optional<QRect> screen = CollectorDocker::screenOf(geometry());
    // The picker goes below the window unless the room there is too small. With the screen's
    // bottom at 1079, y 900 and height 100, 79 pixels remain; a picker 200 high then opens above,
    // at 700.
    if (screen && picker->height() >= screen->bottom() - y() - height()) top = y() - picker->height();
    picker->move(x(), top);
    QScopedValueRollback<bool> guard(menuOpen_, true);
    if (picker->exec() != QDialog::Accepted) return;
    QString path = picker->chosenPath();
    // A choice that is not an existing file falls back to the default picture; if that is missing
    // too, nothing changes and nothing is stored.
    if (!QFileInfo(path).isFile()) path = PortraitStore::defaultPortrait();
    if (!QFileInfo(path).isFile()) return;
    portraitButton->setIcon(QIcon(QPixmap(path)));
    if (!PortraitStore::storePortrait(Db(), path)) MsgBox::warn(this, QStringLiteral("保存失败！"));
}

// ---------------------------------------------------------------- notices

void CollectorWindow::onRecordChanged(int kind, qint64 id, int change)
{
    // For label notices the id tells which kind of record the labels belong to, not which item.
    // Only in-basket labels refill the drop-down list, and the typed text survives that.
    if (RecordKind(kind) == RecordKind::Label) {
        if (ChangeNotices::labelsOf(id) == RecordKind::InBasket) refillLabelList();
        return;
    }
    // Notices during this window's own save are skipped, and so are those for items other than the
    // one shown. An Updated notice that meets unsaved edits is passed over as well, so typing is
    // not overwritten.
    if (RecordKind(kind) != RecordKind::InBasket || saving_) return;
    if (QString::number(id) != itemKey_) return;
    if (ChangeKind(change) == ChangeKind::Deleted) {
        itemGone();
        return;
    }
    // Changed elsewhere while this window holds no edits: show the newer values.
    if (ChangeKind(change) == ChangeKind::Updated && !changed_) loadItem(itemKey_);
}

void CollectorWindow::itemGone()
{
    // The item was processed or deleted elsewhere: it is never written back.
    // Unsaved typing stays and becomes a new item at the next save (its row
    // is gone, so the save inserts one); the reminder of the item that went
    // goes with it.
    if (!changed_) {
        clearItem();
        // The guard inside clearItem has ended by now. Without a new one, unticking the box would
        // run reminderEdited and mark the empty window as changed.
        QScopedValueRollback<bool> guard(loading_, true);
        isalarm->setChecked(false);
        return;
    }
    // Makes the next successful save tell the user that the text became a new item; clearItem
    // takes it back if the text is dropped instead.
    keptFromGoneItem_ = true;
    // A reminder the user has set since the last save is part of the unsaved typing and stays. The
    // guard keeps the reset from setting reminderChanged itself.
    if (!fields_.reminderChanged) {
        QScopedValueRollback<bool> guard(loading_, true);
        fields_.resetReminder();
        isalarm->setChecked(false);
    }
}
