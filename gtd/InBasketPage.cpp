/*
 * Shows the in-basket as a list under date headers beside a panel that edits one item, and
 * deletes, prints, exports or processes items. Rows go from InBasketListReader into model_, at
 * once or, for a large table, over turns of the event loop. The current row picks the item
 * loadDetail() shows, and saveDetail() stores its edits before another takes its place. Change
 * notices then update label counts, rows and panel by key. loading_ marks fields being set by
 * code, reloading_ mutes row changes while the list is altered, and modified_ with detailKey_
 * tells whether a save is due.
 */
#include "gtd/InBasketPage.h"

#include "core/AttachmentList.h"
#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/Help.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/ReadInTurns.h"
#include "core/SelectionWork.h"
#include "gtd/Gtd.h"
#include "gtd/GtdGlyphIcon.h"
#include "gtd/InBasketCsvExport.h"
#include "gtd/InBasketItemFields.h"
#include "gtd/InBasketListModel.h"
#include "gtd/InBasketListReader.h"
#include "gtd/InBasketPrint.h"
#include "gtd/InBasketStore.h"
#include "gtd/InBasketLabelDialog.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "schedule/Schedule.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/MainWindowCommands.h"
#include "core/SaveFailureCause.h"
#include "platform/StatementWatch.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Returns a reference so that the constructor can set the page and the destructor clear it. The
// QPointer also turns null by itself once the widget is destroyed, so instance() never gives a
// dangling page.
QPointer<InBasketPage>& inboxPageRef()
{
    static QPointer<InBasketPage> page;
    return page;
}

// Serves as the placeholder and is also compared in searchText(), where a box holding just this
// text counts as blank.
const QString kKeywordHint = QStringLiteral("输入关键字");

// The help topics of the page's 帮助 submenu.
const char* const kInboxHelpTopics[] = {
    "什么是GTD？", "GTD工作篮是什么？干什么用？", "收集什么", "收集的好处", "影响成功收集的三个必要条件",
    "清理大脑中事务的\"启动器\"清单", "GTD各模块功能说明", "加工处理流程", "加工处理的关键性问题",
    "加工处理的指导方法", "魔力无限的2分钟原则", "工作篮使用帮助",
};

// The page's tool icons are 20-px glyph tiles.
QIcon inboxGlyphIcon(const QString& glyph, const QColor& tile) { return GtdGlyphIcon(glyph, tile, 20); }

// The item picture of the list: a small note sheet.
QIcon inboxItemIcon()
{
    // The sheet is a rectangle with three text lines, at y = 5, 8 and 11. Transparent filling
    // comes first because a new pixmap's content is undefined.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x5A, 0x6E, 0x8C));
    p.setBrush(QColor(0xFF, 0xF6, 0xC8));
    p.drawRect(QRect(2, 1, 11, 13));
    p.setPen(QColor(0x8C, 0x9A, 0xB4));
    for (int y = 5; y <= 11; y += 3) p.drawLine(4, y, 11, y);
    // Painting ends before the pixmap is handed to the icon, as a pixmap should not be copied
    // while a painter is active on it.
    p.end();
    return QIcon(pm);
}

// Rows of the list: items at an odd place among their siblings on the list
// colour, headers bold in dark blue, every item with its picture.
class InBasketRowDelegate : public QStyledItemDelegate {
public:
    InBasketRowDelegate(InBasketListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    // Height in pixels given to all rows, headers too; applyRowLook() replaces this starting value
    // with the one from the settings.
    int rowHeight = 20;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, so it has to run first or it would
        // overwrite the colours and picture set below.
        QStyledItemDelegate::initStyleOption(option, index);
        if (model_->isHeader(index)) {
            option->palette.setColor(QPalette::Text, QColor(31, 58, 135));
            // A header leaves here and so gets neither the stripe nor the item picture.
            return;
        }
        // row() counts within the parent, so the stripes start anew under each header: the first
        // item (row 0) is plain, the second (row 1) coloured. The colour is read at painting time,
        // so a changed setting shows at the next repaint.
        if (index.row() % 2 == 1) option->backgroundBrush = Settings().listBgColor;
        if (index.column() == 0) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = icon_;
            option->decorationSize = QSize(16, 16);
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The width stays as the base worked it out; the height is forced to one value for all
        // rows, which the view's uniform row heights rely on.
        s.setHeight(rowHeight);
        return s;
    }

private:
    InBasketListModel* model_;
    QIcon icon_ = inboxItemIcon();
};

} // namespace

// ---------------------------------------------------------------- creation

InBasketPage::InBasketPage(QWidget* parent) : ModuleView(parent)
{
    // Builds the parts in the order they need each other: the model before the list that shows it,
    // the splitter before its two halves, and the detail panel before a font is set on its text
    // box. Signals from outside are connected last, when the widgets their handlers touch exist.
    setObjectName(QStringLiteral("fgtdfrm"));
    setWindowTitle(QStringLiteral("工作篮"));
    inboxPageRef() = this;
    EditorRegistry::add(this);
    model_ = new InBasketListModel(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(toolbar);
    buildProcessBar();
    layout->addWidget(processBar);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    buildList();
    buildDetailPanel();
    layout->addWidget(splitter, 1);
    buildPopupMenu();

    {
        IniFile ini(ConfigIniPath());
        // applyTextFont() works on notetext, so this has to follow buildDetailPanel(). The key
        // names are used exactly as spelled here; another spelling would read another key and,
        // where that is absent, give the default font or size 9.
        applyTextFont(ini.readString(QStringLiteral("other"), QStringLiteral("Name3"), QStringLiteral("宋体")),
                      ini.readInteger(QStringLiteral("other"), QStringLiteral("Szie3"), 9));
    }
    fields_.soundFile = InBasketStore::defaultSoundFile();

    ChangeNotices* hub = ChangeNotices::instance();
    // Kind and change travel as plain ints and are cast back to their enums in onRecordChanged().
    connect(hub, &ChangeNotices::recordChanged, this, [this](RecordKind kind, qint64 id, ChangeKind change) {
        onRecordChanged(int(kind), id, int(change));
    });
    // The gathered notices are taken out of the member before they are applied, so a notice that
    // arrives during the work starts a new collection instead of altering the one being walked.
    connect(hub, &ChangeNotices::batchEnded, this, [this](RecordKind kind) {
        if (kind == RecordKind::InBasket && !batchNotices_.isEmpty()) applyBatch(std::exchange(batchNotices_, {}));
    });
    // Gathered item keys and label counts belong to the account being closed; kept, they would be
    // applied to the items of the next one.
    connect(hub, &ChangeNotices::accountClosing, this, [this] {
        batchNotices_.clear();
        labelCounts_.forget();
    });
    connect(SettingsEvents::instance(), &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings&) { applyTextFont(now.inBasketFontName, now.inBasketFontSize); });
}

InBasketPage::~InBasketPage()
{
    // The page leaves the registry first, so that it is no longer listed while the rest is taken
    // down.
    EditorRegistry::remove(this);
    // The mind-sweep list goes with the page.
    Gtd::CloseMindSweep();
    // Cleared only while it still points here: a page created later has already put itself in this
    // place and must stay reachable.
    if (inboxPageRef() == this) inboxPageRef() = nullptr;
}

InBasketPage* InBasketPage::instance() { return inboxPageRef(); }

// Creates the upper bar: collecting, saving, deleting, printing and searching. The local add()
// gives an action its object name and uses its caption as tooltip too.
void InBasketPage::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setIconSize(QSize(20, 20));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QColor blue(0x3C, 0x6E, 0x9E), green(0x3C, 0x8E, 0x5A), red(0xB8, 0x48, 0x3C);
    auto add = [this](const QString& name, const QString& text, const QIcon& icon) {
        QAction* a = toolbar->addAction(icon, text);
        a->setObjectName(name);
        a->setToolTip(text);
        return a;
    };
    newInfoAction = add(QStringLiteral("newInfoAction"), QStringLiteral("新信息"), inboxGlyphIcon(QStringLiteral("新"), blue));
    connect(newInfoAction, &QAction::triggered, this, &InBasketPage::showCollectors);
    mindSweepAction = add(QStringLiteral("mindSweepAction"), QStringLiteral("大脑清理器"), inboxGlyphIcon(QStringLiteral("清"), green));
    connect(mindSweepAction, &QAction::triggered, this, [] { Gtd::ShowMindSweep(); });
    saveAction = add(QStringLiteral("saveAction"), QStringLiteral("保存"), inboxGlyphIcon(QStringLiteral("存"), green));
    connect(saveAction, &QAction::triggered, this, &InBasketPage::saveDetail);
    deleteAction = add(QStringLiteral("deleteAction"), QStringLiteral("删除"), inboxGlyphIcon(QStringLiteral("删"), red));
    connect(deleteAction, &QAction::triggered, this, &InBasketPage::deleteSelected);
    // The bar shows text beside icons, so the empty caption leaves a button with the icon alone;
    // the tooltip add() took from that caption is therefore set by hand.
    printAction = add(QStringLiteral("printAction"), QString(), inboxGlyphIcon(QStringLiteral("印"), blue));
    printAction->setToolTip(QStringLiteral("打印"));
    connect(printAction, &QAction::triggered, this, &InBasketPage::printAll);
    searchAllAction = add(QStringLiteral("searchAllAction"), QStringLiteral("超级搜索"), inboxGlyphIcon(QStringLiteral("搜"), blue));
    // The search window is opened only with a connected data module; otherwise the click does
    // nothing.
    connect(searchAllAction, &QAction::triggered, this, [] {
        if (DataModule::instance() && DataModule::instance()->isConnected()) MainWindowCommands::showSearchWindow();
    });
    toolbar->addSeparator();
    keywordEdit = new QLineEdit(toolbar);
    keywordEdit->setObjectName(QStringLiteral("Edit1"));
    keywordEdit->setPlaceholderText(kKeywordHint);
    keywordEdit->setClearButtonEnabled(true);
    keywordEdit->setMaximumWidth(220);
    toolbar->addWidget(keywordEdit);
    // Enter in the box and the search button below lead to the same search().
    connect(keywordEdit, &QLineEdit::returnPressed, this, &InBasketPage::search);
    findAction = add(QStringLiteral("findAction"), QStringLiteral("搜索"), inboxGlyphIcon(QStringLiteral("找"), blue));
    connect(findAction, &QAction::triggered, this, &InBasketPage::search);
}

// Creates the processing bar. Its add() ties an action to a Processing value and sends it through
// process(), which does the checks and the saving for all of them.
void InBasketPage::buildProcessBar()
{
    processBar = new QToolBar(this);
    processBar->setObjectName(QStringLiteral("processBar"));
    processBar->setIconSize(QSize(20, 20));
    processBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QColor amber(0xC8, 0x8A, 0x22), blue(0x3C, 0x6E, 0x9E), green(0x3C, 0x8E, 0x5A), grey(0x70, 0x80, 0x90);
    auto add = [this](const QString& name, const QString& text, const QIcon& icon, Processing what) {
        QAction* a = processBar->addAction(icon, text);
        a->setObjectName(name);
        a->setToolTip(text);
        // The value is captured by copy, since the parameter is gone by the time the action is
        // triggered.
        connect(a, &QAction::triggered, this, [this, what] { process(what); });
        return a;
    };
    wizardAction = add(QStringLiteral("wizardAction"), QStringLiteral("GTD - 加工处理导航"),
                       inboxGlyphIcon(QStringLiteral("导"), amber), Processing::Wizard);
    processBar->addSeparator();
    taskAction = add(QStringLiteral("taskAction"), QStringLiteral("待办事项"), inboxGlyphIcon(QStringLiteral("任"), blue),
                     Processing::Task);
    scheduleAction = add(QStringLiteral("scheduleAction"), QStringLiteral("日程安排"),
                         inboxGlyphIcon(QStringLiteral("日"), blue), Processing::Schedule);
    doItNowAction = add(QStringLiteral("doItNowAction"), QStringLiteral("立即做"), inboxGlyphIcon(QStringLiteral("做"), green),
                        Processing::DoItNow);
    referenceAction = add(QStringLiteral("referenceAction"), QStringLiteral("参考资料"),
                          inboxGlyphIcon(QStringLiteral("资"), blue), Processing::Reference);
    memoAction = add(QStringLiteral("memoAction"), QStringLiteral("备忘录"), inboxGlyphIcon(QStringLiteral("备"), blue),
                     Processing::Memo);
    processBar->addSeparator();
    // Added without add() because it deletes the focused item through trashFocused() and has no
    // Processing value to pass.
    trashAction = processBar->addAction(inboxGlyphIcon(QStringLiteral("垃"), grey), QStringLiteral("垃圾"));
    trashAction->setObjectName(QStringLiteral("trashAction"));
    connect(trashAction, &QAction::triggered, this, &InBasketPage::trashFocused);
    // Sets which buttons are visible at the start; perSwitch() repeats it later, as what can be
    // processed may have changed.
    updateProcessing();
}

// Builds the left half: the label button with its menu above the tree. The menu stays empty here
// and is filled by fillLabelMenu() once labels have been read.
void InBasketPage::buildList()
{
    auto* left = new QWidget(splitter);
    auto* l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    labelHeader = new QPushButton(QStringLiteral("标签：全部 >>"), left);
    labelHeader->setObjectName(QStringLiteral("labelHeader"));
    labelHeader->setFlat(true);
    labelHeader->setStyleSheet(QStringLiteral("text-align:left; padding:3px 6px;"));
    labelMenu = new QMenu(labelHeader);
    labelMenu->setObjectName(QStringLiteral("labelMenu"));
    connect(labelHeader, &QPushButton::clicked, this, [this] { labelMenu->popup(QCursor::pos()); });
    l->addWidget(labelHeader);

    vtNote = new QTreeView(left);
    vtNote->setObjectName(QStringLiteral("vtNote"));
    vtNote->setModel(model_);
    vtNote->setHeaderHidden(true);
    vtNote->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtNote->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtNote->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and use that height for all, which keeps a long list quick. It
    // holds only as long as the delegate gives the same height for every row.
    vtNote->setUniformRowHeights(true);
    vtNote->setContextMenuPolicy(Qt::CustomContextMenu);
    vtNote->setItemDelegate(new InBasketRowDelegate(model_, vtNote));
    // The last column must not stretch, or it would lose its fixed 140 pixels; column 0 takes
    // whatever width is left.
    vtNote->header()->setStretchLastSection(false);
    vtNote->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    vtNote->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    vtNote->header()->resizeSection(1, 140);
    // Routes the tree's key presses through eventFilter(), which handles Delete.
    vtNote->installEventFilter(this);
    // Needs the delegate set above, since the row height is stored in it.
    applyRowLook();
    l->addWidget(vtNote, 1);
    listRead_ = new ReadInTurns(this);
    listRead_->signOver(vtNote, QStringLiteral("正在读取工作篮..."));
    // Connected after setModel(), because setting a model gives the view a new selection model and
    // a connection to the earlier one would go silent.
    connect(vtNote->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
    // A double click on a row without an item gets no wizard: process() answers it with a message.
    connect(vtNote, &QTreeView::doubleClicked, this, [this] { process(Processing::Wizard); });
    connect(vtNote, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = vtNote->indexAt(pos);
        // A right click outside the selection selects the row under the mouse alone; inside the
        // selection it leaves the selection as it is, so the menu can act on several rows.
        if (at.isValid() && !vtNote->selectionModel()->isSelected(at))
            vtNote->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const InBasketRow* r = focusedRecord();
        // A key of 0 means the row stands for no item, so there is nothing to delete or open.
        popupDelete->setEnabled(r && r->keyId != 0);
        popupOpenInCollector->setEnabled(r && r->keyId != 0);
        popupPrintSelection->setEnabled(!vtNote->selectionModel()->selectedRows().isEmpty());
        // Export depends on the list having rows, not on the selection, since it writes the whole
        // list.
        popupExport->setEnabled(model_->rowCount() > 0);
        popupMenu->popup(vtNote->viewport()->mapToGlobal(pos));
    });
    splitter->addWidget(left);
}

// Builds the right half, the editor of one item. The change handlers of its fields return early
// while loading_ is set, so filling the panel from the database does not count as an edit. Each
// group notes its own change flag in fields_ beside the general modified_.
void InBasketPage::buildDetailPanel()
{
    detailPanel = new QWidget(splitter);
    detailPanel->setObjectName(QStringLiteral("Panel6"));
    auto* v = new QVBoxLayout(detailPanel);
    v->setContentsMargins(4, 4, 4, 4);

    auto* labelsRow = new QHBoxLayout;
    labelButton = new QPushButton(QStringLiteral("标签"), detailPanel);
    labelButton->setObjectName(QStringLiteral("labelButton"));
    labelButton->setAutoDefault(false);
    connect(labelButton, &QPushButton::clicked, this, &InBasketPage::pickLabels);
    placesnames = new QComboBox(detailPanel);
    placesnames->setObjectName(QStringLiteral("placesnames"));
    placesnames->setEditable(true);
    // The box holds several labels separated by spaces, while the built-in completer would match
    // and replace the whole text as a single entry.
    placesnames->setCompleter(nullptr);
    // Pressing Enter must not add the typed text to the drop-down, which is filled with the stored
    // label names.
    placesnames->setInsertPolicy(QComboBox::NoInsert);
    placesnames->setToolTip(QStringLiteral("不同标签以空格分割"));
    // Fires for typed text and for setEditText() alike: labels set by pickLabels() count as an
    // edit, those set during loading are held back by loading_.
    connect(placesnames, &QComboBox::editTextChanged, this, [this] {
        if (loading_) return;
        fields_.labelsChanged = true;
        markModified();
    });
    labelsRow->addWidget(labelButton);
    labelsRow->addWidget(placesnames, 1);
    v->addLayout(labelsRow);

    v->addWidget(new QLabel(QStringLiteral("内容："), detailPanel));
    notetext = new LinkTextEdit(detailPanel);
    notetext->setObjectName(QStringLiteral("notetext"));
    // Pasted text arrives without formatting; the item's text is read as plain text throughout.
    notetext->setAcceptRichText(false);
    notetext->setURLDetect(true);
    notetext->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
    };
    connect(notetext, &QTextEdit::textChanged, this, [this] {
        if (loading_) return;
        fields_.textChanged = true;
        markModified();
    });
    v->addWidget(notetext, 1);

    auto* reminderRow = new QHBoxLayout;
    // fields_ creates the three reminder controls; the page's own pointers below name the same
    // widgets, so they must be set after this call.
    fields_.makeReminderControls(detailPanel);
    isalarm = fields_.alarm;
    reminderDateEdit = fields_.date;
    reminderTimeEdit = fields_.time;
    reminderLink = new QLabel(QStringLiteral("<a href=\"action\">提醒设置</a>"), detailPanel);
    reminderLink->setObjectName(QStringLiteral("reminderLink"));
    connect(reminderLink, &QLabel::linkActivated, this, &InBasketPage::chooseReminder);
    auto reminderEdited = [this] {
        if (loading_) return;
        fields_.reminderChanged = true;
        markModified();
    };
    // clicked comes from the user and not from setChecked(), whereas the date and time signals
    // also fire when code sets a value; for those the loading_ test in reminderEdited is
    // essential.
    connect(isalarm, &QCheckBox::clicked, this, reminderEdited);
    connect(reminderDateEdit, &QDateEdit::dateChanged, this, reminderEdited);
    connect(reminderTimeEdit, &QTimeEdit::timeChanged, this, reminderEdited);
    reminderRow->addWidget(isalarm);
    reminderRow->addWidget(reminderDateEdit, 1);
    reminderRow->addWidget(reminderTimeEdit, 1);
    reminderRow->addWidget(reminderLink);
    v->addLayout(reminderRow);

    auto* attachRow = new QHBoxLayout;
    attachRow->addWidget(new QLabel(QStringLiteral("附件："), detailPanel));
    attachRow->addStretch();
    fileListView = new AttachmentList(detailPanel);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    auto* addButton = new QToolButton(detailPanel);
    addButton->setObjectName(QStringLiteral("addAttachmentButton"));
    addButton->setText(QStringLiteral("+"));
    addButton->setToolTip(QStringLiteral("添加附件"));
    connect(addButton, &QToolButton::clicked, fileListView, &AttachmentList::addAttachments);
    auto* removeButton = new QToolButton(detailPanel);
    removeButton->setObjectName(QStringLiteral("removeAttachmentButton"));
    removeButton->setText(QStringLiteral("−"));
    removeButton->setToolTip(QStringLiteral("删除附件"));
    connect(removeButton, &QToolButton::clicked, fileListView, &AttachmentList::deleteSelectedAttachment);
    attachRow->addWidget(addButton);
    attachRow->addWidget(removeButton);
    v->addLayout(attachRow);
    fileListView->setMinimumHeight(90);
    v->addWidget(fileListView);
    // Attachment changes set just the general modified_ flag; fields_ gets no flag of its own for
    // them here.
    connect(fileListView, &AttachmentList::modified, this, [this] {
        if (!loading_) markModified();
    });
    // From here fields_ reads and writes these widgets directly: showItem() fills them and save()
    // stores them, so they must be set before an item is loaded.
    fields_.text = notetext;
    fields_.labels = placesnames;
    fields_.files = fileListView;

    splitter->addWidget(detailPanel);
    // Extra width is shared 3 to 2 between list and panel: of 100 added pixels the list takes 60
    // and the panel 40.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // Stays hidden until onCurrentChanged() meets a row that stands for an item.
    detailPanel->hide();
}

// Creates the context menu once. Which entries are enabled is decided each time the menu opens, in
// the handler set up by buildList().
void InBasketPage::buildPopupMenu()
{
    popupMenu = new QMenu(this);
    popupMenu->setObjectName(QStringLiteral("popupMenu"));
    popupNewInfo = popupMenu->addAction(QStringLiteral("新信息"), this, &InBasketPage::showCollectors);
    popupOpenInCollector = popupMenu->addAction(QStringLiteral("在收集器窗口打开"), this, &InBasketPage::openInCollector);
    popupMenu->addSeparator();
    popupDelete = popupMenu->addAction(QStringLiteral("删除"), this, &InBasketPage::deleteSelected);
    popupMenu->addSeparator();
    popupPrintSelection = popupMenu->addAction(QStringLiteral("打印当前选择多条信息"), this, &InBasketPage::printSelection);
    popupExport = popupMenu->addAction(QStringLiteral("导出当前窗口内容"), this, &InBasketPage::exportCsv);
    helpMenu = popupMenu->addMenu(QStringLiteral("帮助"));
    // Each topic opens its help page (an address set for it, else our own page).
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    for (const char* topic : kInboxHelpTopics) {
        // The topics are UTF-8 literals. The converted string is captured by copy, as it lives for
        // one round of the loop while the action may be used much later.
        const QString t = QString::fromUtf8(topic);
        helpMenu->addAction(t, this, [this, t] { Help::ShowTopic(t, this); });
    }
}

// Takes the list's font size and row height from the settings. A font size of 0 or less keeps the
// view's present size.
void InBasketPage::applyRowLook()
{
    const ProgramSettings& s = Settings();
    QFont f = vtNote->font();
    if (s.rowFontSize > 0) f.setPointSize(s.rowFontSize);
    vtNote->setFont(f);
    // Rows are never lower than the 16-pixel item picture: a setting of 12 gives 16, one of 24
    // gives 24. dynamic_cast is used because the delegate class has no Q_OBJECT, which
    // qobject_cast requires.
    if (auto* d = dynamic_cast<InBasketRowDelegate*>(vtNote->itemDelegate())) d->rowHeight = std::max(16, s.rowHeight);
}

// Sets the font of the content box. A blank name or a size of 0 or less leaves that part of the
// font unchanged, so either can be set alone.
void InBasketPage::applyTextFont(const QString& name, int size)
{
    QFont f = notetext->font();
    if (!name.isEmpty()) f.setFamily(name);
    if (size > 0) f.setPointSize(size);
    notetext->setFont(f);
}

// ---------------------------------------------------------------- the view

void InBasketPage::firstLoad() { loadAll(); }

bool InBasketPage::loading() const { return listRead_->running(); }

// Fills the list with the items the filter lets through. withLabels also recounts the label menu
// from the rows read, so it may be set only with an empty filter: a filtered read would count just
// the items it let through. loadAll() is the caller that sets it.
void InBasketPage::showList(const InBasketListFilter& filter, bool withLabels)
{
    if (!Db().isOpen()) {
        // With the database closed the rows stay as they are; just the label menu is reduced to
        // its entry for all items.
        if (withLabels) fillLabelMenu({});
        return;
    }
    // A large in-basket is read over turns of the event loop, the page
    // shown meanwhile; a small one at once.
    if (const qint64 span = Db().rowidSpan(QLatin1StringView("usernote")); ReadInTurns::takesTurns(span)) {
        // Returns at once; rows and label menu appear later, when the read ends.
        readInTurns(filter, withLabels, span);
        return;
    }
    const ReadBound bound(ReadInTurns::kCountedFirst);
    QVector<InBasketRow> rows = InBasketListReader(Db()).matching(filter);
    if (withLabels) {
        const InBasketListReader reader(Db());
        // Counting comes before fillList(), which takes the rows away by move.
        labelCounts_.recount(reader.labelOrder(), reader.itemLinks(), rows);
        fillLabelMenu(labelCounts_.menu());
    }
    fillList(std::move(rows), true);
}

// Does the work of showList() in short steps. The first function given to start() is called until
// it returns true, the second then puts the result on the page; filter and withLabels are kept by
// copy for a possible second read.
void InBasketPage::readInTurns(const InBasketListFilter& filter, bool withLabels, qint64 span)
{
    // The items read, then in a turn of their own put in order (and the
    // labels counted), then listed.
    struct Read {
        Read(Database& db, const InBasketListFilter& filter, qint64 span) : items(db, filter, span) {}
        InBasketListReader::AllRead items;
        bool itemsRead = false;
        QVector<InBasketRow> rows;
        QStringList labelOrder;
        QHash<qint64, QStringList> links;
    };
    // Both functions below work on the same state and run after this method has returned, so they
    // share its ownership.
    auto read = std::make_shared<Read>(Db(), filter, span);
    listRead_->start(
        [this, read, withLabels](int rows) {
            // step() returns true with the last rows. The turn is then ended and false returned,
            // so that ordering and counting get a turn of their own instead of lengthening this
            // one.
            if (!read->itemsRead) {
                read->itemsRead = read->items.step(rows);
                if (read->itemsRead) listRead_->endTurn();
                return false;
            }
            // Reached in the turn after the last rows were read. Labels and links are read here as
            // well, close to the moment when they are counted against the rows.
            read->rows = read->items.take();
            if (withLabels) {
                const InBasketListReader reader(Db());
                read->labelOrder = reader.labelOrder();
                read->links = reader.itemLinks();
            }
            return true;
        },
        [this, read, filter, withLabels, span] {
            if (withLabels) {
                // Order and links are moved, being of no further use, but the rows are only lent:
                // fillList() still needs them.
                labelCounts_.recount(std::move(read->labelOrder), std::move(read->links), read->rows);
                fillLabelMenu(labelCounts_.menu());
            }
            fillList(std::move(read->rows), true);
            // Items or labels saved meanwhile: the list is read again, the
            // label counts with it when it lists every item (a change that
            // came meanwhile did not count them).
            if (listRead_->changedMeanwhile()) readInTurns(filter, withLabels, span);
        });
}

void InBasketPage::perSwitch() { updateProcessing(); }

// Closes the wizard and the mind-sweep list, then stores pending edits. An exception from the save
// is caught so that it does not stop the view from closing.
void InBasketPage::closeView()
{
    Gtd::CloseProcessingWizard();
    Gtd::CloseMindSweep();
    try {
        saveDetail();
    } catch (...) {
    }
}

// Has to name the same commands that runCommand() carries out; one added there must be added here
// too.
bool InBasketPage::supports(ViewCommand command) const
{
    return command == ViewCommand::Delete || command == ViewCommand::NewItem;
}

// The main window gets the first chance to toggle the collectors; Gtd does it directly when that
// call returns false.
void InBasketPage::runCommand(ViewCommand command)
{
    if (command == ViewCommand::Delete) deleteSelected();
    else if (command == ViewCommand::NewItem) {
        // Ctrl+N: the collector toggle.
        if (!MainWindowCommands::toggleCollectors()) Gtd::ToggleCollectors();
    }
}

// Takes Delete for the list alone, so in the content box the key still deletes text. With Shift,
// Ctrl or another modifier the key goes on to the usual handling.
bool InBasketPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == vtNote && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            deleteSelected();
            // True marks the key as used up, so the tree does not see it as well.
            return true;
        }
    }
    return ModuleView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the list

void InBasketPage::fillList(QVector<InBasketRow> rows, bool expand)
{
    // What the list shows now is what was asked last.
    listRead_->cancel();
    // While this is set onCurrentChanged() returns at once, so exchanging the rows neither saves
    // nor switches the panel. The guard restores the earlier value on each way out, an exception
    // included.
    QScopedValueRollback<bool> guard(reloading_, true);
    model_->reset(std::move(rows), Clock::now().date());
    // Every date header opens (the items have nothing to open); the view
    // lays the rows out once, when it next paints.
    if (expand)
        for (int r = 0; r < model_->rowCount(); ++r) vtNote->expand(model_->index(r, 0));
    vtNote->scrollToTop();
}

// Lists all items and recounts the labels from them; the caption is reset because an earlier label
// filter may have changed it.
void InBasketPage::loadAll()
{
    labelHeader->setText(QStringLiteral("标签：全部 >>"));
    showList({}, true);
}

// Brings one row in line with the database: an item that is gone loses its row, another is
// inserted or replaced by its key. Keys of 0 or less stand for no stored item and are ignored.
void InBasketPage::refreshItem(qint64 keyId)
{
    if (!Db().isOpen() || keyId <= 0) return;
    const std::optional<InBasketRow> row = InBasketListReader(Db()).item(keyId);
    if (!row) {
        model_->removeKey(keyId);
        return;
    }
    QScopedValueRollback<bool> guard(reloading_, true);
    model_->upsert(*row, Clock::now().date());
}

void InBasketPage::rebuildLabelMenu()
{
    // Without a database old counts would describe nothing, so they are dropped and the menu keeps
    // just its entry for all items.
    if (!Db().isOpen()) {
        labelCounts_.forget();
        fillLabelMenu({});
        return;
    }
    // The labels themselves changed: the items' links are read again, the
    // items counted so far kept.
    const InBasketListReader reader(Db());
    labelCounts_.labelsChanged(reader.labelOrder(), reader.itemLinks());
    fillLabelMenu(labelCounts_.menu());
}

// Rebuilds the menu from the given counts. The entry for all items comes first and filters by a
// blank label, which stands for no restriction.
void InBasketPage::fillLabelMenu(const QVector<InBasketListReader::LabelCount>& labels)
{
    labelMenu->clear();
    labelMenu->addAction(QStringLiteral("全部"), this, [this] { filterByLabel(QString()); });
    for (const InBasketListReader::LabelCount& l : labels) {
        QString caption = l.name + QLatin1Char('(') + QString::number(l.count) + QLatin1Char(')');
        // A single ampersand in a menu caption marks a shortcut letter, so it is doubled: a label
        // R&D with 3 items becomes R&&D(3) and shows as R&D(3). The action's data and the filter
        // call keep the plain name.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = labelMenu->addAction(caption);
        a->setData(l.name);
        connect(a, &QAction::triggered, this, [this, name = l.name] { filterByLabel(name); });
    }
}

QModelIndex InBasketPage::findItemNode(qint64 keyId) const { return model_->indexOfKey(keyId); }

// Takes a deleted item off the page. The panel is settled before the row goes: with modified_
// cleared and detailKey_ at -1, no later step tries to save to a row that no longer exists.
void InBasketPage::onInBasketItemDeleted(qint64 keyId)
{
    if (keyId == detailKey_) {
        // Pending edits of a deleted item have nowhere to go.
        modified_ = false;
        fields_.clearChanges();
        detailKey_ = -1;
        detailPanel->hide();
    }
    QScopedValueRollback<bool> guard(reloading_, true);
    model_->removeKey(keyId);
}

// Shows the items of one label, or all for a blank one. The label counts stay untouched, since
// this list may hold just part of the items.
void InBasketPage::filterByLabel(const QString& label)
{
    labelHeader->setText(QStringLiteral("标签：") + (label.isEmpty() ? QStringLiteral("全部") : label) +
                         QStringLiteral(">>"));
    showList({label, {}}, false);
}

QString InBasketPage::searchText() const
{
    const QString t = keywordEdit->text().trimmed();
    return t == kKeywordHint ? QString() : t;
}

void InBasketPage::search()
{
    // The label part of the filter is left blank, so the keyword is looked for among all items,
    // whatever label was chosen before; a blank keyword lists everything.
    showList({{}, searchText()}, false);
}

// Asks by column 0, whichever column has the focus. The result points into the model, and a save
// or delete changes its rows, so callers that do either copy the key first.
const InBasketRow* InBasketPage::focusedRecord() const { return model_->record(vtNote->currentIndex().siblingAtColumn(0)); }

QVector<qint64> InBasketPage::selectedItemKeys() const
{
    // Returns the keys of the selected items from top to bottom of the list; rows with key 0 are
    // left out. deleteSelected() relies on this order to find the lowest one.
    QVector<qint64> keys;
    QModelIndexList rows = vtNote->selectionModel()->selectedRows(0);
    // In the order of the list.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        // Rows compare by header first, then by place under it. An item at row 2 under header 1
        // counts as (1, 2) and the header itself as (1, -1), so a header comes before its own
        // items.
        const QModelIndex pa = a.parent().isValid() ? a.parent() : a;
        const QModelIndex pb = b.parent().isValid() ? b.parent() : b;
        if (pa.row() != pb.row()) return pa.row() < pb.row();
        const int ra = a.parent().isValid() ? a.row() : -1;
        const int rb = b.parent().isValid() ? b.row() : -1;
        return ra < rb;
    });
    for (const QModelIndex& i : rows)
        if (const InBasketRow* r = model_->record(i); r && r->keyId != 0) keys << r->keyId;
    return keys;
}

// ---------------------------------------------------------------- detail panel

void InBasketPage::onCurrentChanged(const QModelIndex& current)
{
    // Runs when the current row moves: saves what the panel holds, then loads the new item or
    // hides the panel where the row stands for none. Moves made while the list itself is altered
    // are ignored.
    if (reloading_) return;
    if (detailPanel->isVisible() || modified_) {
        bool saved = true;
        try {
            saved = saveDetail();
        } catch (...) {
        }
        if (!saved) {
            // The panel keeps the unsaved item; the list goes back to it once
            // the click that moved it is done.
            QTimer::singleShot(0, this, [this, key = detailKey_] {
                // By the time this runs the item may have left the list or the panel may hold
                // another; in either case the focus stays where it is.
                const QModelIndex back = model_->indexOfKey(key);
                if (!back.isValid() || detailKey_ != key) return;
                // Going back must not count as a new choice: that would save again and, on
                // failure, warn again.
                QScopedValueRollback<bool> guard(reloading_, true);
                vtNote->selectionModel()->setCurrentIndex(back, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
            });
            return;
        }
    }
    const InBasketRow* r = model_->record(current.siblingAtColumn(0));
    if (r && r->keyId != 0) {
        detailPanel->show();
        loadDetail(r->keyId);
    } else {
        detailPanel->hide();
    }
}

// Reads the drop-down entries anew. Clearing and refilling also changes the edit text, so the
// typed text is put back afterwards, and loading_ keeps all this from counting as an edit.
void InBasketPage::refillLabelBox()
{
    const QString typed = placesnames->currentText();
    QScopedValueRollback<bool> guard(loading_, true);
    placesnames->clear();
    if (Db().isOpen()) placesnames->addItems(InBasketListReader(Db()).labelNames());
    placesnames->setEditText(typed);
}

void InBasketPage::loadDetail(qint64 keyId)
{
    {
        // Everything is emptied before the item is read, so if none is found the panel is blank
        // instead of showing the previous item's values.
        QScopedValueRollback<bool> guard(loading_, true);
        // The guard inside this call restores the value it found, which is true here, so loading_
        // stays set for the lines that follow.
        refillLabelBox();
        placesnames->setEditText(QString());
        notetext->clear();
        fields_.resetReminder();
        isalarm->setChecked(false);
        // -1 stands for no item in the panel; saveDetail() and isModified() accept just keys above
        // 0.
        detailKey_ = keyId > 0 ? keyId : -1;
        fileListView->clear();
        if (Db().isOpen() && keyId > 0)
            if (const std::optional<InBasketItem> item = InBasketStore(Db()).load(keyId)) fields_.showItem(*item);
    }
    // Reset after the fields are filled, so the freshly loaded item starts without edits.
    modified_ = false;
    fields_.clearChanges();
}

void InBasketPage::markModified() { modified_ = true; }

bool InBasketPage::isModified() const
{
    // Applies the same three conditions as saveDetail(): an edit, a stored item and text that is
    // not blank. The two must agree, or the page would announce edits that a save then passes
    // over.
    return modified_ && detailKey_ > 0 && !notetext->toPlainText().trimmed().isEmpty();
}

bool InBasketPage::saveDetail()
{
    // True means the panel may move on, not that something was written: it is also returned when
    // there is no edit, no item, or blank text.
    if (!modified_ || detailKey_ <= 0 || notetext->toPlainText().trimmed().isEmpty()) return true;
    if (!Db().isOpen()) return false;
    // saving_ is handed along because onItemChanged() tests it: the notice of the page's own save
    // must not reload the panel in the middle of saving.
    const InBasketSaveResult res = fields_.save(detailKey_, false, saving_);
    if (!res.ok && !res.missing) {
        // The edit stays in the panel until a save succeeds.
        MsgBox::warn(this, SaveFailedText(SaveSite::InBasketDetail));
        return false;
    }
    // A row deleted meanwhile takes nothing; the edits are dropped with it.
    modified_ = false;
    fields_.clearChanges();
    // The row is read again from the database, so the list shows the stored values. modified_ is
    // already cleared at this point.
    if (res.ok) refreshItem(res.key);
    return true;
}

void InBasketPage::pickLabels()
{
    // The dialog works on a copy of the box's text, so a cancelled choice changes nothing. Setting
    // a different text below fires editTextChanged, which marks the edit without further code
    // here.
    QString labels = placesnames->currentText();
    if (!InBasketLabelDialog::pickInBasketLabels(this, labels)) return;
    placesnames->setEditText(labels);
}

void InBasketPage::chooseReminder()
{
    // The dialog changes a copy of the path, and nothing is kept when it is cancelled.
    QString path = fields_.soundFile;
    if (!ChooseReminderAction(this, path)) return;
    // A path that does not exist leaves the earlier sound in place, while the reminder still
    // counts as changed.
    if (QFileInfo::exists(path.trimmed())) fields_.soundFile = path.trimmed();
    // No control of the panel shows the sound file, so no signal reports the change and it has to
    // be marked here.
    fields_.reminderChanged = true;
    markModified();
}

// ---------------------------------------------------------------- notices

void InBasketPage::onRecordChanged(int kind, qint64 id, int change)
{
    // Only the in-basket's items and its own labels concern the page.
    const bool ownLabels = RecordKind(kind) == RecordKind::Label && ChangeNotices::labelsOf(id) == RecordKind::InBasket;
    if (!ownLabels && RecordKind(kind) != RecordKind::InBasket) return;
    // During a batch, such as the deletion of many items, notices are only gathered; applyBatch()
    // handles them together when it ends. Label notices are not held back.
    if (RecordKind(kind) == RecordKind::InBasket && ChangeNotices::inBatch()) {
        batchNotices_.append({id, ChangeKind(change)});
        return;
    }
    if (RecordKind(kind) == RecordKind::InBasket) {
        onItemChanged(id, ChangeKind(change));
        return;
    }
    // The list is being read: it is read again once in place.
    if (listRead_->running()) {
        // Label menu and box are left alone for now; the finished read sees the noted change and
        // starts over.
        listRead_->noteChange();
        return;
    }
    if (ownLabels) {
        // Labels have changed but not items, so the rows stay and just the menu counts and the
        // drop-down are renewed.
        rebuildLabelMenu();
        refillLabelBox();
        // A renamed or deleted label shows in the panel unless the user is typing there.
        if (detailPanel->isVisible() && !modified_ && detailKey_ > 0) loadDetail(detailKey_);
    }
}

void InBasketPage::moveLabelCounts(qint64 id, ChangeKind change)
{
    // Before a first full count there is nothing to correct; the counts will come from the next
    // read of all items.
    if (!labelCounts_.counted()) return;
    // A deleted item is given as having no links, without asking the database, where links of
    // deleted items may remain.
    labelCounts_.itemLinked(
        id, change == ChangeKind::Deleted || !Db().isOpen() ? QStringList() : InBasketListReader(Db()).linksOf(id));
}

void InBasketPage::onItemChanged(qint64 id, ChangeKind change)
{
    // The label counts follow the item's own links: those it had against
    // those it has now (a list being read meanwhile counts none of them).
    moveLabelCounts(id, change);
    // The menu is renewed before the test below, so counts that exist stay right even when the row
    // itself has to wait for the read.
    if (labelCounts_.counted()) fillLabelMenu(labelCounts_.menu());
    // The list is being read: it is read again once in place.
    if (listRead_->running()) {
        listRead_->noteChange();
        return;
    }
    // A deletion also has to close the panel if it shows the item, which refreshItem() does not
    // do.
    if (change == ChangeKind::Deleted) {
        onInBasketItemDeleted(id);
        return;
    }
    refreshItem(id);
    // Saved elsewhere while the panel holds no edits: it shows the newer values.
    if (!saving_ && id == detailKey_ && !modified_ && detailPanel->isVisible()) loadDetail(id);
}

// Applies the notices of one batch: counts first, then the deletions together, then the remaining
// changes. The menu is filled once after all counts have moved, not once per item.
void InBasketPage::applyBatch(QVector<QPair<qint64, ChangeKind>> changes)
{
    for (const auto& [id, change] : std::as_const(changes)) moveLabelCounts(id, change);
    if (labelCounts_.counted()) fillLabelMenu(labelCounts_.menu());
    if (listRead_->running()) {
        listRead_->noteChange();
        return;
    }
    // The items gone leave at once, together; those added or changed are
    // taken one by one (each one row by its key).
    QSet<qint64> gone;
    // Kept as a list in the order of arrival, while the deleted keys form a set for the quick
    // look-ups below.
    QVector<qint64> changed;
    for (const auto& [id, change] : std::as_const(changes)) {
        if (change == ChangeKind::Deleted) {
            gone.insert(id);
        } else {
            changed.append(id);
        }
    }
    if (!gone.isEmpty()) {
        // Closes the panel if its item is among the deleted, and drops that item's edits, before
        // the other rows go.
        if (gone.contains(detailKey_)) onInBasketItemDeleted(detailKey_);
        QScopedValueRollback<bool> guard(reloading_, true);
        // Most of the list gone: what stays is put in place anew.
        if (gone.size() * 4 >= model_->itemCount()) {
            // A quarter of the list is enough to get here: with 100 items listed, 25 deletions
            // rebuild it, while 24 are removed in place.
            QVector<InBasketRow> kept = model_->itemsInTreeOrder();
            kept.removeIf([&gone](const InBasketRow& r) { return gone.contains(r.keyId); });
            fillList(std::move(kept), true);
        } else {
            model_->removeKeys(gone);
        }
    }
    // An item both changed and deleted within the batch is skipped, as its row has already gone.
    for (qint64 id : std::as_const(changed))
        if (!gone.contains(id)) refreshItem(id);
}

// ---------------------------------------------------------------- commands

void InBasketPage::deleteSelected()
{
    // Deletes the selected items after a question and moves the focus to the next remaining row.
    // That row is remembered by key, since row numbers shift during the deletion.
    const QVector<qint64> keys = selectedItemKeys();
    if (keys.isEmpty()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择的信息吗？"))) return;
    // The row after the last one deleted takes the focus.
    qint64 nextKey = 0;
    const QModelIndex last = model_->indexOfKey(keys.last());
    // Looks only below the last deleted row under the same header. With five items and rows 1 and
    // 3 deleted, row 4 is next; with row 4 deleted there is none and nextKey stays 0.
    for (int r = last.row() + 1; last.isValid() && r < model_->rowCount(last.parent()); ++r) {
        const InBasketRow* rec = model_->record(model_->index(r, 0, last.parent()));
        if (rec && !keys.contains(rec->keyId)) {
            nextKey = rec->keyId;
            break;
        }
    }
    {
        // One transaction, one batch of notices (applied when it ends),
        // under a progress with 取消 for a large selection.
        QScopedValueRollback<bool> guard(reloading_, true);
        const SelectionWorkResult done = RunOverSelection(this, DeletingText(), int(keys.size()), [&keys](int i) {
            return SharedServices::deleteInBasketItem(keys[i]);
        });
        if (done == SelectionWorkResult::Failed) MsgBox::warn(this, QStringLiteral("删除失败！"));
        // After a failure or a cancel the focus is not moved on.
        if (done != SelectionWorkResult::Done) return;
    }
    const QModelIndex next = model_->indexOfKey(nextKey);
    if (next.isValid()) {
        vtNote->selectionModel()->clearSelection();
        vtNote->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The view may already have moved to this row while row changes were muted. Setting it
        // again then sends no signal, so the panel is loaded by a direct call.
        if (detailKey_ != nextKey) onCurrentChanged(next);
    } else {
        saveDetail();
        detailPanel->hide();
    }
}

// Deletes the focused item alone, even if more rows are selected, unlike deleteSelected().
void InBasketPage::trashFocused()
{
    const InBasketRow* r = focusedRecord();
    if (!r || r->keyId == 0) return;
    // Copied before the question is shown, because r points into the model and its rows may change
    // meanwhile.
    const qint64 key = r->keyId;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择的信息吗？"))) return;
    saveDetail();
    SharedServices::deleteInBasketItem(key);
    detailPanel->hide();
}

void InBasketPage::exportCsv()
{
    // Exports the items now listed, so a label or keyword filter applies to the file too. The rows
    // are gathered inside the function passed on, so the long texts are not read until it is
    // called.
    if (model_->rowCount() == 0) return;
    InBasketCsvExport::run(this, model_->itemCount(), [this] {
        // The list holds the first part of a long text; the file gets it whole.
        QVector<InBasketRow> items = model_->itemsInTreeOrder();
        InBasketListReader(Db()).readWholeTexts(items);
        return items;
    });
}

void InBasketPage::printAll()
{
    // Prints the list as it stands, filter included; an empty list opens no preview.
    printRows_ = model_->rowsInTreeOrder();
    if (printRows_.isEmpty()) return;
    InBasketListReader(Db()).readWholeTexts(printRows_);
    InBasketPrint::preview(this, printRows_);
}

void InBasketPage::printSelection()
{
    printRows_.clear();
    for (const QModelIndex& i : vtNote->selectionModel()->selectedRows(0)) {
        if (const InBasketRow* r = model_->record(i)) {
            // A copy is changed, not the model's own row. Level 0 marks a header and 1 an item; a
            // header takes as title the text the list displays for it.
            InBasketRow row = *r;
            row.level = model_->isHeader(i) ? 0 : 1;
            if (row.level == 0) row.title = model_->data(i, Qt::DisplayRole).toString();
            printRows_ << row;
        }
    }
    if (printRows_.isEmpty()) return;
    InBasketListReader(Db()).readWholeTexts(printRows_);
    InBasketPrint::preview(this, printRows_);
}

void InBasketPage::showCollectors() { Gtd::ShowAllCollectors(); }

void InBasketPage::openInCollector()
{
    const InBasketRow* r = focusedRecord();
    if (!r || r->keyId == 0) return;
    Gtd::OpenInBasketItem(r->keyId);
}

// ---------------------------------------------------------------- processing

void InBasketPage::updateProcessing()
{
    // Hides the buttons whose target cannot take items at present. The do-it-now and trash buttons
    // are not touched, as they depend on no other module.
    wizardAction->setVisible(canProcess(Processing::Wizard));
    taskAction->setVisible(canProcess(Processing::Task));
    scheduleAction->setVisible(canProcess(Processing::Schedule));
    memoAction->setVisible(canProcess(Processing::Memo));
    referenceAction->setVisible(canProcess(Processing::Reference));
}

// Decides both whether a button is shown and whether process() goes ahead, so the two cannot
// differ. Do-it-now is possible at all times.
bool InBasketPage::canProcess(Processing what) const
{
    switch (what) {
    case Processing::Task: return Gtd::CanHandOff(Gtd::Outcome::Task);
    case Processing::Schedule: return Gtd::CanHandOff(Gtd::Outcome::Schedule);
    case Processing::Memo: return Gtd::CanHandOff(Gtd::Outcome::Memo);
    case Processing::Reference: return Gtd::CanHandOff(Gtd::Outcome::Reference);
    case Processing::DoItNow: return true;
    case Processing::Wizard: return Gtd::HasProcessingWizard();
    }
    return false;
}

void InBasketPage::process(Processing what)
{
    // Tested again although unusable buttons are hidden: a double click on the list asks for the
    // wizard without any button.
    if (!canProcess(what)) return;
    const InBasketRow* r = focusedRecord();
    if (!r) return;
    // No focused row at all ends silently above; a row that stands for no item gets this hint.
    if (r->keyId == 0) {
        MsgBox::info(this, QStringLiteral("请选择您要加工处理的信息！"));
        return;
    }
    // Copied before the save, which replaces the row r points to. If the save fails, nothing is
    // handed on, as the stored item would lack the edits in the panel.
    const qint64 key = r->keyId;
    // The item as stored, with what the panel holds for it.
    if (!saveDetail()) return;
    handOff(what, key);
}

// Passes the stored item to its target and returns whether that succeeded. It is loaded afresh
// because a list row may hold just the first part of a long text; an item deleted meanwhile gives
// false.
bool InBasketPage::handOff(Processing what, qint64 key)
{
    const std::optional<InBasketItem> item = InBasketStore(Db()).load(key);
    if (!item) return false;
    switch (what) {
    case Processing::DoItNow:
        return Gtd::DoItNow(this, key, item->text) > 0;
    case Processing::Wizard:
        return Gtd::OpenProcessingWizard(key, item->text, item->labels);
    default:
        break;
    }
    // Task is the starting value, so Processing::Task needs no branch of its own; the three other
    // outcomes replace it.
    Gtd::Outcome outcome = Gtd::Outcome::Task;
    if (what == Processing::Schedule) outcome = Gtd::Outcome::Schedule;
    else if (what == Processing::Memo) outcome = Gtd::Outcome::Memo;
    else if (what == Processing::Reference) outcome = Gtd::Outcome::Reference;
    Gtd::HandOffItem h;
    h.inBasketItemKey = key;
    h.text = item->text;
    h.labels = item->labels;
    return Gtd::HandOff(outcome, h, false);
}
