/*
 * Shows two trees of triggers, the entries stored under the selected one, and boxes for writing an
 * entry. Selecting a trigger or an entry first saves pending typing through savePendingEntry, then
 * refills the boxes; if that save fails, the typed entry stays. currentEntry_, entryTrigger_ and
 * modified_ describe the boxes, while triggerId_ is the trigger whose entries are listed. loading_
 * is raised around changes made by code, since the widgets' signals would otherwise be handled as
 * the user's. Moving a trigger changes the model first and then stores the new positions.
 */
#include "gtd/MindSweepWindow.h"

#include "core/Help.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/SaveFailureCause.h"
#include "gtd/MindSweepStore.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"
#include "platform/SafeWrite.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself once the window is destroyed, so instance() never returns a
// dangling pointer.
QPointer<MindSweepWindow>& mindSweepRef()
{
    static QPointer<MindSweepWindow> p;
    return p;
}

const QString kMindSweepHelpTopic = QStringLiteral("清理大脑中事务的\"启动器\"清单");

QString mindSweepDialogFile(QWidget* parent, bool save)
{
    return save ? QFileDialog::getSaveFileName(parent, QStringLiteral("导出清单"))
                : QFileDialog::getOpenFileName(parent, QStringLiteral("导入清单"));
}

} // namespace

// Both pickers are replaceable functions; an empty name means the user cancelled, and exportList
// and importList then do nothing.
std::function<QString(QWidget*)> MindSweepWindow::pickExportFile = [](QWidget* p) { return mindSweepDialogFile(p, true); };
std::function<QString(QWidget*)> MindSweepWindow::pickImportFile = [](QWidget* p) { return mindSweepDialogFile(p, false); };

MindSweepWindow::MindSweepWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmgtdnote"));
    setWindowTitle(QStringLiteral("GTD 大脑清理“启动器”"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    mindSweepRef() = this;
    EditorRegistry::add(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    buildToolbar();
    v->addWidget(toolbar);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(buildLeft());
    splitter->addWidget(buildRight());
    // The two widths add up to 750, the width given to resize below; only the right side grows
    // when the window does.
    splitter->setSizes({241, 509});
    splitter->setStretchFactor(1, 1);
    v->addWidget(splitter, 1);
    buildPopup();
    resize(750, 500);
    // Centres the window over the active one. For a window at (100,100) of 1000 x 800 the centres
    // are (599,499) and (374,249), so this one moves to (225,250).
    if (QWidget* w = QApplication::activeWindow(); w && w != this)
        move(w->geometry().center() - rect().center());

    autosaveTimer = new QTimer(this);
    autosaveTimer->setObjectName(QStringLiteral("tmr1"));
    // The timer only looks once a second whether saveDue_ has passed; the delay itself is set in
    // markEdited.
    autosaveTimer->setInterval(1000);
    connect(autosaveTimer, &QTimer::timeout, this, &MindSweepWindow::autosaveIfDue);
    autosaveTimer->start();
    // Has to come last: it fills the trees, the entry list, the boxes and the toolbar count, which
    // the build methods above create.
    loadTriggers();
}

MindSweepWindow::~MindSweepWindow()
{
    // The reference is cleared only if it still names this window, so a newer window stays
    // registered.
    if (mindSweepRef() == this) mindSweepRef() = nullptr;
    EditorRegistry::remove(this);
}

MindSweepWindow* MindSweepWindow::instance() { return mindSweepRef(); }

void MindSweepWindow::addShortcut(const QString& key, const std::function<void()>& run)
{
    auto* s = new QShortcut(QKeySequence(key), this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, run);
}

void MindSweepWindow::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    clearEntriesAction = toolbar->addAction(QStringLiteral("初始化启动器"), this, &MindSweepWindow::clearEntries);
    clearEntriesAction->setObjectName(QStringLiteral("sptbxtm9"));
    saveAllAction = toolbar->addAction(QStringLiteral("保存所有记录到工作篮"), this, &MindSweepWindow::copyToInBasket);
    saveAllAction->setObjectName(QStringLiteral("sptbxtm10"));
    addShortcut(QStringLiteral("Alt+S"), [this] { savePending(); });
    addShortcut(QStringLiteral("Alt+N"), [this] { newEntry(); });
    addShortcut(QStringLiteral("Alt+H"), [this] { Help::ShowTopic(kMindSweepHelpTopic, this); });
    addShortcut(QStringLiteral("Ctrl+Right"), [this] { selectNext(); });
    addShortcut(QStringLiteral("Ctrl+Left"), [this] { selectPrevious(); });
    addShortcut(QStringLiteral("Ctrl+Alt+Right"), [this] { moveIn(); });
    addShortcut(QStringLiteral("Ctrl+Alt+Left"), [this] { moveOut(); });
    addShortcut(QStringLiteral("Ctrl+Alt+Up"), [this] { moveUp(); });
    addShortcut(QStringLiteral("Ctrl+Alt+Down"), [this] { moveDown(); });
}

QWidget* MindSweepWindow::buildLeft()
{
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setMinimumWidth(200);
    auto makeTree = [this](const char* name, QStandardItemModel*& model) {
        model = new QStandardItemModel(this);
        auto* t = new QTreeView(tabs);
        t->setObjectName(QLatin1String(name));
        // The model is set before selectionModel() is used below, because setModel gives the view
        // a new selection model and a connection to the old one would be lost.
        t->setModel(model);
        t->setHeaderHidden(true);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        // triggerMenu is read when the menu is asked for, not now, so buildPopup may run after
        // this method.
        connect(t, &QWidget::customContextMenuRequested, this, [this, t](const QPoint& pos) { triggerMenu->popup(t->viewport()->mapToGlobal(pos)); });
        connect(t->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            if (!loading_) onTriggerSelected();
        });
        // itemChanged is raised by any setData or setFont as well as by the user's renaming, which
        // is why code that touches an item raises loading_ or blocks the model's signals.
        connect(model, &QStandardItemModel::itemChanged, this, &MindSweepWindow::onTriggerEdited);
        return t;
    };
    careerTree = makeTree("list1", careerModel);
    personalTree = makeTree("list2", personalModel);
    tabs->addTab(careerTree, QStringLiteral("职业方面"));
    tabs->addTab(personalTree, QStringLiteral("个人方面"));
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        if (!loading_) onTriggerSelected();
    });
    return tabs;
}

QWidget* MindSweepWindow::buildRight()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* top = new QHBoxLayout;
    auto button = [w](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(w);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    btnTaskLeft = button("btnTaskLeft", QStringLiteral("◀"), QStringLiteral("上一个ctrl+←"));
    btnTaskRight = button("btnTaskRight", QStringLiteral("▶"), QStringLiteral("下一个ctrl+→"));
    connect(btnTaskLeft, &QToolButton::clicked, this, &MindSweepWindow::selectPrevious);
    connect(btnTaskRight, &QToolButton::clicked, this, &MindSweepWindow::selectNext);
    pathEdit = new QLineEdit(w);
    pathEdit->setObjectName(QStringLiteral("edt1"));
    pathEdit->setReadOnly(true);
    pathEdit->setStyleSheet(QStringLiteral("color:blue; font-weight:bold; font-size:15px;"));
    top->addWidget(btnTaskLeft);
    top->addWidget(btnTaskRight);
    top->addWidget(pathEdit, 1);
    v->addLayout(top);

    auto* grid = new QGridLayout;
    labelsEdit = new QLineEdit(w);
    labelsEdit->setObjectName(QStringLiteral("edt3"));
    contentEdit = new LinkTextEdit(w);
    contentEdit->setObjectName(QStringLiteral("edt2"));
    contentEdit->setURLDetect(true);
    contentEdit->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
    };
    contentEdit->setMaximumHeight(140);
    // textChanged also fires when code fills the boxes; markEdited ignores it while loading_ is
    // set.
    connect(labelsEdit, &QLineEdit::textChanged, this, &MindSweepWindow::markEdited);
    connect(contentEdit, &QTextEdit::textChanged, this, &MindSweepWindow::markEdited);
    grid->addWidget(new QLabel(QStringLiteral("标签："), w), 0, 0);
    grid->addWidget(labelsEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("内容："), w), 1, 0, Qt::AlignTop);
    grid->addWidget(contentEdit, 1, 1);
    auto* buttons = new QVBoxLayout;
    saveButton = button("btn1", QStringLiteral("保存"), QStringLiteral("保存 Alt+S"));
    addButton = button("btn2", QStringLiteral("添加"), QStringLiteral("添加 Alt+N"));
    deleteButton = button("btn3", QStringLiteral("删除"), QStringLiteral("删除 Del"));
    helpButton = button("btn4", QStringLiteral("帮助"), QStringLiteral("帮助 Alt+H"));
    connect(saveButton, &QToolButton::clicked, this, [this] { savePending(); });
    connect(addButton, &QToolButton::clicked, this, &MindSweepWindow::newEntry);
    connect(deleteButton, &QToolButton::clicked, this, &MindSweepWindow::deleteEntry);
    connect(helpButton, &QToolButton::clicked, this, [this] { Help::ShowTopic(kMindSweepHelpTopic, this); });
    for (QToolButton* b : {saveButton, addButton, deleteButton, helpButton}) buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 2, 1);
    v->addLayout(grid);

    entryModel = new QStandardItemModel(this);
    entryList = new QListView(w);
    entryList->setObjectName(QStringLiteral("list3"));
    entryList->setModel(entryModel);
    entryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Delete is caught on the list alone, not as a window shortcut, so it still erases characters
    // in the text boxes.
    entryList->installEventFilter(this);
    connect(entryList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // An invalid index means the list lost its current row; the boxes are then left as they
        // are.
        if (!loading_ && i.isValid()) onEntrySelected(i);
    });
    v->addWidget(entryList, 1);
    return w;
}

void MindSweepWindow::buildPopup()
{
    triggerMenu = new QMenu(this);
    triggerMenu->setObjectName(QStringLiteral("tbpmn1"));
    triggerMenu->addAction(QStringLiteral("编辑"), this, &MindSweepWindow::editTrigger);
    triggerMenu->addAction(QStringLiteral("新建同级项目"), this, &MindSweepWindow::newSibling);
    triggerMenu->addAction(QStringLiteral("添加子项"), this, &MindSweepWindow::addChild);
    triggerMenu->addAction(QStringLiteral("删除"), this, &MindSweepWindow::deleteTrigger);
    triggerMenu->addSeparator();
    triggerMenu->addAction(QStringLiteral("导出清单"), this, &MindSweepWindow::exportList);
    triggerMenu->addAction(QStringLiteral("导入清单"), this, &MindSweepWindow::importList);
    triggerMenu->addSeparator();
    triggerMenu->addAction(QStringLiteral("移入   Ctrl+Alt+→"), this, &MindSweepWindow::moveIn);
    triggerMenu->addAction(QStringLiteral("移出   Ctrl+Alt+←"), this, &MindSweepWindow::moveOut);
    triggerMenu->addAction(QStringLiteral("上移   Ctrl+Alt+↑"), this, &MindSweepWindow::moveUp);
    triggerMenu->addAction(QStringLiteral("下移   Ctrl+Alt+↓"), this, &MindSweepWindow::moveDown);
}

// ---------------------------------------------------------------- loading

void MindSweepWindow::loadTriggers()
{
    loading_ = true;
    // With modified_ cleared first, the save inside onTriggerSelected writes nothing, so typing
    // from before the reload cannot land under the new rows.
    modified_ = false;
    currentEntry_ = 0;
    triggerId_ = 0;
    entryTrigger_ = 0;
    saveDue_ = QDateTime();
    careerModel->clear();
    personalModel->clear();
    entryModel->clear();
    const QVector<MindSweepNode> rows = MindSweepStore(Db()).triggers();
    // All items are made before any is placed, because a child can come before its parent in
    // position order.
    QHash<qint64, QStandardItem*> items;
    for (const MindSweepNode& r : rows) {
        auto* item = new QStandardItem(r.text);
        item->setData(r.id, NoteIdRole);
        item->setData(r.pid, NotePidRole);
        item->setData(r.ftype, Qt::UserRole + 4);
        items.insert(r.id, item);
    }
    // Parents before children: every row goes under its parent when that
    // exists, else to the top of its tab; rows are already in position order.
    for (const MindSweepNode& r : rows) {
        QStandardItem* item = items.value(r.id);
        // A row that names itself or an unknown id as its parent counts as a top row.
        QStandardItem* parent = r.pid > 0 && r.pid != r.id ? items.value(r.pid, nullptr) : nullptr;
        // A parent chain that loops back to the row puts it at the top.
        int steps = 0;
        // With row 5 under 7 and row 7 under 5, the walk from 5 reaches 7 and then 5 again, so
        // both end up at the top. The step limit ends the walk when the loop lies further up and
        // never meets the row itself.
        for (QStandardItem* p = parent; p && steps <= int(items.size()); p = items.value(p->data(NotePidRole).toLongLong(), nullptr), ++steps) {
            if (p == item) {
                parent = nullptr;
                break;
            }
        }
        // ftype picks the tab for top rows only; a child is shown wherever its parent is, whatever
        // its own ftype.
        if (parent) parent->appendRow(item);
        else (r.ftype == 1 ? personalModel : careerModel)->invisibleRootItem()->appendRow(item);
    }
    careerTree->collapseAll();
    personalTree->collapseAll();
    // Released before the first row is selected, so that selection is handled like one made by the
    // user.
    loading_ = false;
    tabs->setCurrentIndex(0);
    if (careerModel->rowCount() > 0) careerTree->setCurrentIndex(careerModel->index(0, 0));
    refreshCount();
    // Called directly as well, because an empty tree changes no selection and the boxes still have
    // to be reset.
    onTriggerSelected();
}

void MindSweepWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    contentEdit->setFocus();
}

void MindSweepWindow::closeEvent(QCloseEvent* event)
{
    // An entry that could not be written keeps the window open.
    if (!savePending() && saveFailed_) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MindSweepWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == entryList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteEntry();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QTreeView* MindSweepWindow::activeTree() const { return tabs->currentIndex() == 1 ? personalTree : careerTree; }

QStandardItem* MindSweepWindow::selectedTrigger() const
{
    QTreeView* t = activeTree();
    const QModelIndex i = t->currentIndex();
    // Only the visible tab counts; the current row of the other tree is ignored. Null means that
    // nothing is selected.
    return i.isValid() ? treeModel(tabs->currentIndex())->itemFromIndex(i) : nullptr;
}

// Searches both tabs at every depth. The id should be above 0, since rows that are not stored yet
// all carry 0.
QStandardItem* MindSweepWindow::triggerItem(qint64 id) const
{
    for (QStandardItemModel* m : {careerModel, personalModel}) {
        QVector<QStandardItem*> stack;
        for (int r = 0; r < m->rowCount(); ++r) stack.append(m->item(r));
        while (!stack.isEmpty()) {
            QStandardItem* i = stack.takeLast();
            if (i->data(NoteIdRole).toLongLong() == id) return i;
            for (int r = 0; r < i->rowCount(); ++r) stack.append(i->child(r));
        }
    }
    return nullptr;
}

// QStandardItem::parent() is null for a top row. Returning the invisible root instead lets callers
// add, take and count rows in the same way at every level.
QStandardItem* MindSweepWindow::parentOf(QStandardItem* item) const
{
    if (QStandardItem* p = item->parent()) return p;
    return item->model()->invisibleRootItem();
}

// Walks up and puts each text in front: B under A gives "A...B...". The dots make the path
// non-blank even for an unnamed trigger, and savePendingEntry relies on a non-blank path to know
// that a trigger is chosen.
QString MindSweepWindow::pathOf(QStandardItem* item) const
{
    QString path;
    for (QStandardItem* i = item; i; i = i->parent()) path.prepend(i->text() + QStringLiteral("..."));
    return path;
}

void MindSweepWindow::refreshCount()
{
    // The number covers the entries of every trigger, not just those listed.
    saveAllAction->setText(QStringLiteral("保存所有记录到工作篮(") + QString::number(MindSweepStore(Db()).entryCount()) +
                       QLatin1Char(')'));
}

// ---------------------------------------------------------------- selection

void MindSweepWindow::onTriggerSelected()
{
    // Runs while triggerId_ and the path still belong to the trigger being left, so the pending
    // entry is filed there and not under the new one.
    savePending();
    // An entry that could not be written stays in the boxes, still filed
    // under the trigger it was typed under.
    const bool keepEntry = saveFailed_;
    QStandardItem* item = selectedTrigger();
    // The selected trigger is drawn bold.
    for (QStandardItemModel* m : {careerModel, personalModel}) {
        QVector<QStandardItem*> stack;
        for (int r = 0; r < m->rowCount(); ++r) stack.append(m->item(r));
        while (!stack.isEmpty()) {
            QStandardItem* i = stack.takeLast();
            if (i->font().bold() != (i == item)) {
                QFont f = i->font();
                f.setBold(i == item);
                // setFont raises itemChanged, and without the blocker onTriggerEdited would write
                // a rename for each row whose weight changes.
                const QSignalBlocker block(m);
                i->setFont(f);
            }
            for (int r = 0; r < i->rowCount(); ++r) stack.append(i->child(r));
        }
    }
    // The views were told nothing while signals were blocked, so they are repainted by hand.
    careerTree->viewport()->update();
    personalTree->viewport()->update();
    loading_ = true;
    if (!keepEntry) {
        // Path and boxes change together; when an entry is kept, the path goes on showing the
        // trigger it belongs to.
        pathEdit->setText(item ? pathOf(item) : QString());
        clearBoxes();
    }
    entryModel->clear();
    triggerId_ = item ? item->data(NoteIdRole).toLongLong() : 0;
    // From here entryTrigger_ and triggerId_ may differ, but only while an unsaved entry is kept;
    // savePendingEntry brings them together again.
    if (!keepEntry) entryTrigger_ = triggerId_;
    // A trigger that is not stored yet has id 0 and therefore no entries to read.
    if (triggerId_ > 0) {
        for (const MindSweepNode& n : MindSweepStore(Db()).entries(triggerId_)) {
            auto* e = new QStandardItem(n.text);
            e->setData(n.id, NoteIdRole);
            e->setData(n.pid, NotePidRole);
            e->setData(n.labels, NoteLabelsRole);
            entryModel->appendRow(e);
        }
    }
    loading_ = false;
}

void MindSweepWindow::onEntrySelected(const QModelIndex& index)
{
    savePending();
    if (saveFailed_) {
        // The unsaved entry stays; the list goes back to it once the click
        // that moved it is done.
        QTimer::singleShot(0, this, [this, entry = currentEntry_] {
            // Another entry may have been loaded, or this one saved, before the timer fires; the
            // list is then left alone.
            if (currentEntry_ != entry) return;
            QModelIndex back;
            // An entry that was never stored has id 0 and no row to return to, so back stays
            // invalid and the selection is cleared.
            for (int r = 0; r < entryModel->rowCount(); ++r)
                if (entryModel->item(r)->data(NoteIdRole).toLongLong() == entry && entry > 0) back = entryModel->index(r, 0);
            const bool was = loading_;
            loading_ = true;
            entryList->setCurrentIndex(back);
            if (!back.isValid()) entryList->clearSelection();
            loading_ = was;
        });
        return;
    }
    QStandardItem* e = entryModel->itemFromIndex(index);
    if (!e) return;
    // Keeps the two fills below from marking the entry as edited and starting the autosave delay.
    loading_ = true;
    currentEntry_ = e->data(NoteIdRole).toLongLong();
    entryTrigger_ = e->data(NotePidRole).toLongLong();
    labelsEdit->setText(e->data(NoteLabelsRole).toString());
    contentEdit->setPlainText(e->text());
    if (QStandardItem* t = triggerItem(entryTrigger_)) pathEdit->setText(pathOf(t));
    loading_ = false;
}

// Sets currentEntry_ to 0, so the next save inserts a row and does not overwrite the entry shown
// before. modified_ is left alone; callers that drop typing clear it themselves.
void MindSweepWindow::clearBoxes()
{
    // The former value is restored, not false, because callers may already hold loading_ and still
    // need it afterwards.
    const bool was = loading_;
    loading_ = true;
    currentEntry_ = 0;
    labelsEdit->clear();
    contentEdit->clear();
    loading_ = was;
}

void MindSweepWindow::markEdited()
{
    if (loading_) return;
    // The first keystroke of a new entry fixes its trigger. Later ones leave it alone, so an entry
    // kept after a failed save is not moved to the trigger selected meanwhile.
    if (!modified_ && currentEntry_ == 0) entryTrigger_ = triggerId_;
    modified_ = true;
    // Each edit pushes the save back, so it comes 15 seconds after the last keystroke, plus up to
    // a second until the next timer tick.
    saveDue_ = Clock::now().addSecs(15);
}

void MindSweepWindow::autosaveIfDue()
{
    // An invalid saveDue_ means that no save is scheduled.
    if (!saveDue_.isValid() || Clock::now() < saveDue_) return;
    savePendingEntry(true);
}

// ---------------------------------------------------------------- entries

bool MindSweepWindow::savePending() { return savePendingEntry(false); }

bool MindSweepWindow::isModified() const
{
    // Anything typed: labels alone are kept where they cannot be stored.
    return modified_ && (!contentEdit->toPlainText().trimmed().isEmpty() || !labelsEdit->text().trimmed().isEmpty());
}

bool MindSweepWindow::savableAsItStands() const
{
    // What savePending stores: an entry under a trigger, with its text.
    return !pathEdit->text().trimmed().isEmpty() && !contentEdit->toPlainText().trimmed().isEmpty();
}

// True means that no write failed, not that a row was written: with nothing typed, or labels
// without text, it is true as well.
bool MindSweepWindow::saveRecord()
{
    savePending();
    return !saveFailed_;
}

// Only the marks are cleared; the text stays in the boxes. A closeEvent after this finds nothing
// to save and lets the window close.
void MindSweepWindow::abandonWork()
{
    modified_ = false;
    saveDue_ = QDateTime();
    saveFailed_ = false;
    failureSaid_ = false;
}

// Returns true only when a row was written. False covers both nothing to save and a failed write;
// callers that must tell them apart read saveFailed_, which is reset on every call.
bool MindSweepWindow::savePendingEntry(bool background)
{
    saveFailed_ = false;
    if (!modified_) return false;
    // The delay is used up even if the write fails, so the timer does not try again every second;
    // the next edit sets it anew, and a command tries at once.
    saveDue_ = QDateTime();
    const QString content = contentEdit->toPlainText().trimmed();
    // modified_ stays set here, so labels typed without text still count as unsaved in isModified.
    if (pathEdit->text().trimmed().isEmpty() || content.isEmpty()) return false;
    const QString labels = labelsEdit->text().trimmed();
    // The entry goes to the trigger it was typed under.
    const qint64 trigger = entryTrigger_ > 0 ? entryTrigger_ : triggerId_;
    // currentEntry_ is 0 for a new entry. The returned id can differ from it when the row was gone
    // and had to be inserted again.
    const qint64 id = MindSweepStore(Db()).saveEntry(currentEntry_, trigger, content, labels);
    if (id <= 0) {
        // The entry stays in the boxes until a save succeeds. A command
        // says so each time; the timer says it once.
        saveFailed_ = true;
        // Of three failed timer saves in a row only the first shows the message, while a failed
        // Alt+S always does. A successful save resets this.
        if (!background || !failureSaid_)
            MsgBox::warn(this, SaveFailedText(SaveSite::MindSweep));
        failureSaid_ = true;
        return false;
    }
    failureSaid_ = false;
    modified_ = false;
    QStandardItem* row = nullptr;
    for (int r = 0; r < entryModel->rowCount(); ++r)
        if (entryModel->item(r)->data(NoteIdRole).toLongLong() == id) row = entryModel->item(r);
    // A new entry has no row in the list yet. It gets one only if its trigger is the one on
    // display; otherwise it will be read when that trigger is selected.
    if (!row && trigger == triggerId_) {
        row = new QStandardItem;
        row->setData(id, NoteIdRole);
        row->setData(trigger, NotePidRole);
        const bool was = loading_;
        // Making the new row current would otherwise call onEntrySelected, which saves and refills
        // the boxes while the user may still be typing.
        loading_ = true;
        entryModel->appendRow(row);
        entryList->setCurrentIndex(row->index());
        loading_ = was;
    }
    if (row) {
        row->setText(content);
        row->setData(labels, NoteLabelsRole);
    }
    // Remembering the id makes the next save update this row and not insert a second one.
    currentEntry_ = trigger == triggerId_ ? id : 0;
    if (currentEntry_ == 0) entryTrigger_ = triggerId_;
    if (trigger != triggerId_) {
        // An entry kept from a failed save went to its own trigger: the
        // boxes go on with the trigger now selected.
        const bool was = loading_;
        loading_ = true;
        if (QStandardItem* item = selectedTrigger()) pathEdit->setText(pathOf(item));
        loading_ = was;
        clearBoxes();
    }
    refreshCount();
    return true;
}

// Only empties the boxes and points them at the selected trigger; a row is first inserted when
// text has been typed and saved.
void MindSweepWindow::newEntry()
{
    savePending();
    if (saveFailed_) return;  // the typed entry stays in the boxes
    clearBoxes();
    entryTrigger_ = triggerId_;
    const bool was = loading_;
    loading_ = true;
    // With loading_ raised, losing the current row starts no handler, and the boxes stay empty for
    // the new entry.
    entryList->clearSelection();
    entryList->setCurrentIndex(QModelIndex());
    loading_ = was;
    contentEdit->setFocus();
}

void MindSweepWindow::deleteEntry()
{
    // Unsaved typing is dropped, not saved. With no row selected, the command therefore just
    // empties the boxes.
    modified_ = false;
    saveDue_ = QDateTime();
    const QModelIndex i = entryList->currentIndex();
    clearBoxes();
    if (!i.isValid()) return;
    const qint64 id = i.data(NoteIdRole).toLongLong();
    MindSweepStore(Db()).deleteEntry(id);
    // Removing the row makes the list move to a neighbour; without the guard onEntrySelected would
    // load that one into the boxes.
    const bool was = loading_;
    loading_ = true;
    entryModel->removeRow(i.row());
    entryList->setCurrentIndex(QModelIndex());
    loading_ = was;
    refreshCount();
}

void MindSweepWindow::clearEntries()
{
    // The entry being typed goes along with the stored ones of every trigger, so it must not count
    // as pending any more.
    modified_ = false;
    saveDue_ = QDateTime();
    clearBoxes();
    entryModel->clear();
    MindSweepStore(Db()).clearEntries();
    refreshCount();
}

void MindSweepWindow::copyToInBasket()
{
    // The copy is made from the table, so the entry still in the boxes has to be written first to
    // be part of it.
    savePending();
    bool ok = false;
    const int copied = int(MindSweepStore(Db()).copyEntriesToInBasket(&ok).size());
    if (!ok) MsgBox::warn(this, QStringLiteral("转存失败，没有记录转存到工作篮。请检查磁盘空间后再试。"));
    else if (copied == 0) MsgBox::warn(this, QStringLiteral("没有可转存的记录，工作篮没有改变。"));
    else MsgBox::warn(this, QStringLiteral("转存完成！已将 %1 条记录转存到工作篮。").arg(copied));
}

// ---------------------------------------------------------------- triggers

void MindSweepWindow::startEditing(QStandardItem* item)
{
    // setCurrentIndex comes first, so onTriggerSelected saves the pending entry before the editor
    // opens. edit() works although the tree has NoEditTriggers, which only stops the user's own
    // clicks and keys.
    QTreeView* t = activeTree();
    t->setCurrentIndex(item->index());
    t->scrollTo(item->index());
    t->edit(item->index());
}

void MindSweepWindow::editTrigger()
{
    if (QStandardItem* i = selectedTrigger()) startEditing(i);
}

// Adds an empty row at the end of the selected trigger's level, not right below it. Id 0 marks it
// as not stored; onTriggerEdited inserts the record once the editor hands over a text.
void MindSweepWindow::newSibling()
{
    QStandardItem* sel = selectedTrigger();
    QStandardItem* parent = sel ? parentOf(sel) : treeModel(tabs->currentIndex())->invisibleRootItem();
    auto* item = new QStandardItem;
    item->setData(0, NoteIdRole);
    loading_ = true;
    parent->appendRow(item);
    loading_ = false;
    startEditing(item);
}

void MindSweepWindow::addChild()
{
    QStandardItem* sel = selectedTrigger();
    // Without a selection the new row becomes a top row of the visible tab.
    QStandardItem* parent = sel ? sel : treeModel(tabs->currentIndex())->invisibleRootItem();
    auto* item = new QStandardItem;
    item->setData(0, NoteIdRole);
    loading_ = true;
    parent->appendRow(item);
    loading_ = false;
    // A collapsed parent would hide the new row and the editor about to open on it.
    if (sel) activeTree()->expand(sel->index());
    startEditing(item);
}

// Stores what the user typed into a tree row. A row with an id is renamed; one with id 0 is
// inserted and then takes the new id, so the next edit renames it.
void MindSweepWindow::onTriggerEdited(QStandardItem* item)
{
    if (loading_ || !item) return;
    const QString text = item->text().trimmed();
    MindSweepStore store(Db());
    const qint64 id = item->data(NoteIdRole).toLongLong();
    if (id > 0) {
        // The row number is written along with the text, which keeps nodeindex in step with the
        // place shown.
        store.renameTrigger(id, item->row(), text);
    } else {
        QStandardItem* parent = item->parent();
        const qint64 pid = parent ? parent->data(NoteIdRole).toLongLong() : 0;
        const int ftype = item->model() == personalModel ? 1 : 0;
        const qint64 newId = store.addTrigger(pid, ftype, item->row(), text);
        // The row keeps id 0, so the next edit tries the insert again.
        if (newId <= 0) return;
        loading_ = true;
        item->setData(newId, NoteIdRole);
        item->setData(pid, NotePidRole);
        loading_ = false;
    }
    // The trimmed text is put back under loading_, as setText raises itemChanged and would lead
    // straight back here.
    if (item->text() != text) {
        loading_ = true;
        item->setText(text);
        loading_ = false;
    }
    // A new trigger was selected while its id was still 0. triggerId_ has to follow the id just
    // given, or entries typed now would have no trigger.
    if (item == selectedTrigger()) {
        triggerId_ = item->data(NoteIdRole).toLongLong();
        pathEdit->setText(pathOf(item));
    }
}

void MindSweepWindow::deleteTrigger()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除 “") + sel->text() + QStringLiteral("” 所有数据吗？"))) return;
    // deleteTriggers removes only the ids it is given, so the whole subtree is collected here,
    // leaving out rows that were never stored.
    QVector<qint64> ids;
    QVector<QStandardItem*> stack{sel};
    while (!stack.isEmpty()) {
        QStandardItem* i = stack.takeLast();
        if (const qint64 id = i->data(NoteIdRole).toLongLong()) ids.append(id);
        for (int r = 0; r < i->rowCount(); ++r) stack.append(i->child(r));
    }
    // Cleared before onTriggerSelected runs below, whose save would otherwise file the typed entry
    // under the trigger just deleted.
    modified_ = false;
    saveDue_ = QDateTime();
    MindSweepStore(Db()).deleteTriggers(ids);
    // Removing the row moves the tree's current index; the change is handled once by the call
    // below, after the row is gone.
    loading_ = true;
    parentOf(sel)->removeRow(sel->row());
    loading_ = false;
    onTriggerSelected();
    refreshCount();
}

// Numbers the children of one level by their present rows and stores them, together with their
// parent. It is called for each level a move has touched.
void MindSweepWindow::storePlaces(QStandardItem* parent)
{
    const bool was = loading_;
    // setData raises itemChanged, which would store a rename for every child.
    loading_ = true;
    QVector<MindSweepStore::Place> places;
    // The invisible root is no trigger, so its children get pid 0, which loadTriggers reads as a
    // top row.
    const qint64 pid = parent->model() && parent != parent->model()->invisibleRootItem() ? parent->data(NoteIdRole).toLongLong() : 0;
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* c = parent->child(r);
        const qint64 id = c->data(NoteIdRole).toLongLong();
        // Rows not stored yet are skipped but keep their place in the count: ids 4, 0, 9 store 4
        // at position 0 and 9 at position 2.
        if (id <= 0) continue;
        c->setData(pid, NotePidRole);
        places.append({id, pid, r});
    }
    loading_ = was;
    MindSweepStore(Db()).placeTriggers(places);
}

// Works on the visible tab. Changing the current index leads to onTriggerSelected, so pending
// typing is saved and the entries are reloaded; null leaves the tree without a selection.
void MindSweepWindow::selectTrigger(QStandardItem* item)
{
    QTreeView* t = activeTree();
    if (!item) {
        t->selectionModel()->clearSelection();
        t->setCurrentIndex(QModelIndex());
        return;
    }
    t->setCurrentIndex(item->index());
    t->scrollTo(item->index());
}

// Makes the trigger the last child of the sibling above it. With A, B, C on one level, moving B in
// puts it under A and leaves A at 0 and C at 1.
void MindSweepWindow::moveIn()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel || sel->data(NoteIdRole).toLongLong() <= 0 || sel->row() == 0) return;
    QStandardItem* parent = parentOf(sel);
    QStandardItem* prev = parent->child(sel->row() - 1);
    // The sibling's id becomes the pid of the moved trigger, so it has to be stored already.
    if (!prev || prev->data(NoteIdRole).toLongLong() <= 0) return;
    // takeRow shifts the current index to another row; without the guard onTriggerSelected would
    // run in the middle of the move.
    loading_ = true;
    const QList<QStandardItem*> row = parent->takeRow(sel->row());
    prev->appendRow(row);
    loading_ = false;
    // Both levels are written: the new one for the added child, the old one because the rows
    // behind the gap have moved up.
    storePlaces(prev);
    storePlaces(parent);
    activeTree()->expand(prev->index());
    selectTrigger(row.first());
}

// Moves the trigger to the end of its parent's level, not to the place right after the parent. Its
// own children stay attached to it.
void MindSweepWindow::moveOut()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel || sel->data(NoteIdRole).toLongLong() <= 0) return;
    QStandardItem* parent = sel->parent();
    // Here parent() is used and not parentOf, as its null is what shows that a top row cannot go
    // further out.
    if (!parent || parent->data(NoteIdRole).toLongLong() <= 0) return;
    QStandardItem* grand = parentOf(parent);
    loading_ = true;
    const QList<QStandardItem*> row = parent->takeRow(sel->row());
    grand->appendRow(row);
    loading_ = false;
    storePlaces(grand);
    storePlaces(parent);
    selectTrigger(row.first());
}

void MindSweepWindow::moveUp()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel || sel->data(NoteIdRole).toLongLong() <= 0 || sel->row() == 0) return;
    QStandardItem* parent = parentOf(sel);
    QStandardItem* other = parent->child(sel->row() - 1);
    if (!other || other->data(NoteIdRole).toLongLong() <= 0) return;
    // The view forgets the expanded state when the row is taken out, so it is noted first and
    // restored after the insert.
    const bool expanded = activeTree()->isExpanded(sel->index());
    loading_ = true;
    const QList<QStandardItem*> row = parent->takeRow(sel->row());
    // The sibling lies above and keeps its number when the row is taken. With the trigger at 2 and
    // the sibling at 1, inserting at 1 leaves them at 1 and 2.
    parent->insertRow(other->row(), row);
    loading_ = false;
    // Only these two change places, so only they are written; row() is read after the insert and
    // gives the new positions.
    MindSweepStore(Db()).placeTriggers({{row.first()->data(NoteIdRole).toLongLong(), row.first()->data(NotePidRole).toLongLong(), row.first()->row()},
                                        {other->data(NoteIdRole).toLongLong(), other->data(NotePidRole).toLongLong(), other->row()}});
    if (expanded) activeTree()->expand(row.first()->index());
    selectTrigger(row.first());
}

void MindSweepWindow::moveDown()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel || sel->data(NoteIdRole).toLongLong() <= 0) return;
    QStandardItem* parent = parentOf(sel);
    // Past the last row child() returns null, which ends the method for the lowest trigger.
    QStandardItem* other = parent->child(sel->row() + 1);
    if (!other || other->data(NoteIdRole).toLongLong() <= 0) return;
    const bool expanded = activeTree()->isExpanded(sel->index());
    loading_ = true;
    const QList<QStandardItem*> row = parent->takeRow(sel->row());
    // Taking the row moves the sibling below up by one, so its row is read afterwards. With the
    // trigger at 1 and the sibling at 2, the sibling drops to 1 and the trigger goes in at 2.
    parent->insertRow(other->row() + 1, row);
    loading_ = false;
    MindSweepStore(Db()).placeTriggers({{row.first()->data(NoteIdRole).toLongLong(), row.first()->data(NotePidRole).toLongLong(), row.first()->row()},
                                        {other->data(NoteIdRole).toLongLong(), other->data(NotePidRole).toLongLong(), other->row()}});
    if (expanded) activeTree()->expand(row.first()->index());
    selectTrigger(row.first());
}

// Lists a tab's triggers from top to bottom as a fully expanded tree shows them, collapsed ones
// included: A with children A1 and A2, then B, gives A, A1, A2, B.
QVector<QStandardItem*> MindSweepWindow::depthFirst(int tab) const
{
    QVector<QStandardItem*> out;
    // A std::function and not a plain lambda, because the walk has to call itself by name.
    std::function<void(QStandardItem*)> walk = [&](QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            out.append(parent->child(r));
            walk(parent->child(r));
        }
    };
    walk(treeModel(tab)->invisibleRootItem());
    return out;
}

void MindSweepWindow::selectPrevious()
{
    const QVector<QStandardItem*> all = depthFirst(tabs->currentIndex());
    const int at = int(all.indexOf(selectedTrigger()));
    // From the first trigger, or with none selected, this leaves the tree without a selection.
    selectTrigger(at > 0 ? all[at - 1] : nullptr);
}

void MindSweepWindow::selectNext()
{
    const QVector<QStandardItem*> all = depthFirst(tabs->currentIndex());
    QStandardItem* sel = selectedTrigger();
    const int at = sel ? int(all.indexOf(sel)) : -1;
    // Stepping past the last trigger clears the selection, and the next step then starts again at
    // the first one.
    selectTrigger(sel && at + 1 < all.size() ? all[at + 1] : (sel ? nullptr : (all.isEmpty() ? nullptr : all.first())));
}

// ---------------------------------------------------------------- list file

void MindSweepWindow::exportList()
{
    QString name = pickExportFile(this);
    if (name.isEmpty()) return;
    const QString fileName = QFileInfo(name).fileName();
    // "list." becomes "list.dat" and "list" becomes "list.dat", while "list.txt" stays. Only the
    // file name is tested, so a dot in a folder name does not count as an ending.
    if (fileName.endsWith(QLatin1Char('.'))) name += QStringLiteral("dat");
    else if (!fileName.contains(QLatin1Char('.'))) name += QStringLiteral(".dat");
    // Asked about the final name, which may have gained its ending only after the picker returned.
    if (QFileInfo::exists(name) &&
        MsgBox::show(this, QStringLiteral("文件存在是否覆盖？"), QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
        return;
    QByteArray bytes;
    // Only the triggers are exported, not the entries written under them.
    for (const QString& line : MindSweepStore(Db()).exportLines()) bytes += Gbk::encode(line) + "\r\n";
    QString error;
    if (!SafeWrite::wholeFile(name, bytes, &error, SafeWrite::Access::Shared)) {
        MsgBox::error(this, error);
        return;
    }
    MsgBox::warn(this, QStringLiteral("导出完成！"));
}

void MindSweepWindow::importList()
{
    const QString name = pickImportFile(this);
    if (name.isEmpty() || !QFileInfo(name).isFile()) return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        MsgBox::error(this, f.errorString());
        return;
    }
    // Splitting at the line feed leaves the carriage return of a CRLF file on each line handed to
    // importLines.
    const QStringList lines = Gbk::decode(f.readAll()).split(QLatin1Char('\n'));
    // The import replaces all triggers and entries, so typing that belongs to an old trigger must
    // not be saved afterwards.
    modified_ = false;
    saveDue_ = QDateTime();
    if (!MindSweepStore(Db()).importLines(lines)) {
        MsgBox::warn(this, QStringLiteral("文件中没有可导入的清单，启动器没有改变。"));
        return;
    }
    // The items on display still carry the old ids, so both trees are rebuilt from the table.
    loadTriggers();
}
