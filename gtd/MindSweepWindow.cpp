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
    splitter->setSizes({241, 509});
    splitter->setStretchFactor(1, 1);
    v->addWidget(splitter, 1);
    buildPopup();
    resize(750, 500);
    if (QWidget* w = QApplication::activeWindow(); w && w != this)
        move(w->geometry().center() - rect().center());

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(1000);
    connect(tmr1, &QTimer::timeout, this, &MindSweepWindow::tmr1Timer);
    tmr1->start();
    LoadTriggers();
}

MindSweepWindow::~MindSweepWindow()
{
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
    sptbxtm9 = toolbar->addAction(QStringLiteral("初始化启动器"), this, &MindSweepWindow::ClearEntries);
    sptbxtm9->setObjectName(QStringLiteral("sptbxtm9"));
    sptbxtm10 = toolbar->addAction(QStringLiteral("保存所有记录到工作篮"), this, &MindSweepWindow::CopyToInbox);
    sptbxtm10->setObjectName(QStringLiteral("sptbxtm10"));
    addShortcut(QStringLiteral("Alt+S"), [this] { SavePending(); });
    addShortcut(QStringLiteral("Alt+N"), [this] { NewEntry(); });
    addShortcut(QStringLiteral("Alt+H"), [this] { Help::ShowTopic(kMindSweepHelpTopic, this); });
    addShortcut(QStringLiteral("Ctrl+Right"), [this] { SelectNext(); });
    addShortcut(QStringLiteral("Ctrl+Left"), [this] { SelectPrevious(); });
    addShortcut(QStringLiteral("Ctrl+Alt+Right"), [this] { MoveIn(); });
    addShortcut(QStringLiteral("Ctrl+Alt+Left"), [this] { MoveOut(); });
    addShortcut(QStringLiteral("Ctrl+Alt+Up"), [this] { MoveUp(); });
    addShortcut(QStringLiteral("Ctrl+Alt+Down"), [this] { MoveDown(); });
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
        t->setModel(model);
        t->setHeaderHidden(true);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(t, &QWidget::customContextMenuRequested, this, [this, t](const QPoint& pos) { tbpmn1->popup(t->viewport()->mapToGlobal(pos)); });
        connect(t->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            if (!loading_) onTriggerSelected();
        });
        connect(model, &QStandardItemModel::itemChanged, this, &MindSweepWindow::onTriggerEdited);
        return t;
    };
    list1 = makeTree("list1", model1);
    list2 = makeTree("list2", model2);
    tabs->addTab(list1, QStringLiteral("职业方面"));
    tabs->addTab(list2, QStringLiteral("个人方面"));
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
    connect(btnTaskLeft, &QToolButton::clicked, this, &MindSweepWindow::SelectPrevious);
    connect(btnTaskRight, &QToolButton::clicked, this, &MindSweepWindow::SelectNext);
    edt1 = new QLineEdit(w);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setReadOnly(true);
    edt1->setStyleSheet(QStringLiteral("color:blue; font-weight:bold; font-size:15px;"));
    top->addWidget(btnTaskLeft);
    top->addWidget(btnTaskRight);
    top->addWidget(edt1, 1);
    v->addLayout(top);

    auto* grid = new QGridLayout;
    edt3 = new QLineEdit(w);
    edt3->setObjectName(QStringLiteral("edt3"));
    edt2 = new LinkTextEdit(w);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt2->setURLDetect(true);
    edt2->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->OpenInternalLink(url);
    };
    edt2->setMaximumHeight(140);
    connect(edt3, &QLineEdit::textChanged, this, &MindSweepWindow::markEdited);
    connect(edt2, &QTextEdit::textChanged, this, &MindSweepWindow::markEdited);
    grid->addWidget(new QLabel(QStringLiteral("标签："), w), 0, 0);
    grid->addWidget(edt3, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("内容："), w), 1, 0, Qt::AlignTop);
    grid->addWidget(edt2, 1, 1);
    auto* buttons = new QVBoxLayout;
    btn1 = button("btn1", QStringLiteral("保存"), QStringLiteral("保存 Alt+S"));
    btn2 = button("btn2", QStringLiteral("添加"), QStringLiteral("添加 Alt+N"));
    btn3 = button("btn3", QStringLiteral("删除"), QStringLiteral("删除 Del"));
    btn4 = button("btn4", QStringLiteral("帮助"), QStringLiteral("帮助 Alt+H"));
    connect(btn1, &QToolButton::clicked, this, [this] { SavePending(); });
    connect(btn2, &QToolButton::clicked, this, &MindSweepWindow::NewEntry);
    connect(btn3, &QToolButton::clicked, this, &MindSweepWindow::DeleteEntry);
    connect(btn4, &QToolButton::clicked, this, [this] { Help::ShowTopic(kMindSweepHelpTopic, this); });
    for (QToolButton* b : {btn1, btn2, btn3, btn4}) buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 2, 1);
    v->addLayout(grid);

    entryModel = new QStandardItemModel(this);
    list3 = new QListView(w);
    list3->setObjectName(QStringLiteral("list3"));
    list3->setModel(entryModel);
    list3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list3->installEventFilter(this);
    connect(list3->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (!loading_ && i.isValid()) onEntrySelected(i);
    });
    v->addWidget(list3, 1);
    return w;
}

void MindSweepWindow::buildPopup()
{
    tbpmn1 = new QMenu(this);
    tbpmn1->setObjectName(QStringLiteral("tbpmn1"));
    tbpmn1->addAction(QStringLiteral("编辑"), this, &MindSweepWindow::EditTrigger);
    tbpmn1->addAction(QStringLiteral("新建同级项目"), this, &MindSweepWindow::NewSibling);
    tbpmn1->addAction(QStringLiteral("添加子项"), this, &MindSweepWindow::AddChild);
    tbpmn1->addAction(QStringLiteral("删除"), this, &MindSweepWindow::DeleteTrigger);
    tbpmn1->addSeparator();
    tbpmn1->addAction(QStringLiteral("导出清单"), this, &MindSweepWindow::ExportList);
    tbpmn1->addAction(QStringLiteral("导入清单"), this, &MindSweepWindow::ImportList);
    tbpmn1->addSeparator();
    tbpmn1->addAction(QStringLiteral("移入   Ctrl+Alt+→"), this, &MindSweepWindow::MoveIn);
    tbpmn1->addAction(QStringLiteral("移出   Ctrl+Alt+←"), this, &MindSweepWindow::MoveOut);
    tbpmn1->addAction(QStringLiteral("上移   Ctrl+Alt+↑"), this, &MindSweepWindow::MoveUp);
    tbpmn1->addAction(QStringLiteral("下移   Ctrl+Alt+↓"), this, &MindSweepWindow::MoveDown);
}

// ---------------------------------------------------------------- loading

void MindSweepWindow::LoadTriggers()
{
    loading_ = true;
    modified_ = false;
    currentEntry_ = 0;
    triggerId_ = 0;
    entryTrigger_ = 0;
    saveDue_ = QDateTime();
    model1->clear();
    model2->clear();
    entryModel->clear();
    const QVector<RGtdNote> rows = MindSweepStore(Db()).triggers();
    QHash<qint64, QStandardItem*> items;
    for (const RGtdNote& r : rows) {
        auto* item = new QStandardItem(r.text);
        item->setData(r.id, NoteIdRole);
        item->setData(r.pid, NotePidRole);
        item->setData(r.ftype, Qt::UserRole + 4);
        items.insert(r.id, item);
    }
    // Parents before children: every row goes under its parent when that
    // exists, else to the top of its tab; rows are already in position order.
    for (const RGtdNote& r : rows) {
        QStandardItem* item = items.value(r.id);
        QStandardItem* parent = r.pid > 0 && r.pid != r.id ? items.value(r.pid, nullptr) : nullptr;
        // A parent chain that loops back to the row puts it at the top.
        int steps = 0;
        for (QStandardItem* p = parent; p && steps <= int(items.size()); p = items.value(p->data(NotePidRole).toLongLong(), nullptr), ++steps) {
            if (p == item) {
                parent = nullptr;
                break;
            }
        }
        if (parent) parent->appendRow(item);
        else (r.ftype == 1 ? model2 : model1)->invisibleRootItem()->appendRow(item);
    }
    list1->collapseAll();
    list2->collapseAll();
    loading_ = false;
    tabs->setCurrentIndex(0);
    if (model1->rowCount() > 0) list1->setCurrentIndex(model1->index(0, 0));
    refreshCount();
    onTriggerSelected();
}

void MindSweepWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    edt2->setFocus();
}

void MindSweepWindow::closeEvent(QCloseEvent* event)
{
    // An entry that could not be written keeps the window open.
    if (!SavePending() && saveFailed_) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MindSweepWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list3 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteEntry();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QTreeView* MindSweepWindow::activeTree() const { return tabs->currentIndex() == 1 ? list2 : list1; }

QStandardItem* MindSweepWindow::selectedTrigger() const
{
    QTreeView* t = activeTree();
    const QModelIndex i = t->currentIndex();
    return i.isValid() ? treeModel(tabs->currentIndex())->itemFromIndex(i) : nullptr;
}

QStandardItem* MindSweepWindow::triggerItem(qint64 id) const
{
    for (QStandardItemModel* m : {model1, model2}) {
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

QStandardItem* MindSweepWindow::parentOf(QStandardItem* item) const
{
    if (QStandardItem* p = item->parent()) return p;
    return item->model()->invisibleRootItem();
}

QString MindSweepWindow::pathOf(QStandardItem* item) const
{
    QString path;
    for (QStandardItem* i = item; i; i = i->parent()) path.prepend(i->text() + QStringLiteral("..."));
    return path;
}

void MindSweepWindow::refreshCount()
{
    sptbxtm10->setText(QStringLiteral("保存所有记录到工作篮(") + QString::number(MindSweepStore(Db()).entryCount()) +
                       QLatin1Char(')'));
}

// ---------------------------------------------------------------- selection

void MindSweepWindow::onTriggerSelected()
{
    SavePending();
    // An entry that could not be written stays in the boxes, still filed
    // under the trigger it was typed under.
    const bool keepEntry = saveFailed_;
    QStandardItem* item = selectedTrigger();
    // The selected trigger is drawn bold.
    for (QStandardItemModel* m : {model1, model2}) {
        QVector<QStandardItem*> stack;
        for (int r = 0; r < m->rowCount(); ++r) stack.append(m->item(r));
        while (!stack.isEmpty()) {
            QStandardItem* i = stack.takeLast();
            if (i->font().bold() != (i == item)) {
                QFont f = i->font();
                f.setBold(i == item);
                const QSignalBlocker block(m);
                i->setFont(f);
            }
            for (int r = 0; r < i->rowCount(); ++r) stack.append(i->child(r));
        }
    }
    list1->viewport()->update();
    list2->viewport()->update();
    loading_ = true;
    if (!keepEntry) {
        edt1->setText(item ? pathOf(item) : QString());
        clearBoxes();
    }
    entryModel->clear();
    triggerId_ = item ? item->data(NoteIdRole).toLongLong() : 0;
    if (!keepEntry) entryTrigger_ = triggerId_;
    if (triggerId_ > 0) {
        for (const RGtdNote& n : MindSweepStore(Db()).entries(triggerId_)) {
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
    SavePending();
    if (saveFailed_) {
        // The unsaved entry stays; the list goes back to it once the click
        // that moved it is done.
        QTimer::singleShot(0, this, [this, entry = currentEntry_] {
            if (currentEntry_ != entry) return;
            QModelIndex back;
            for (int r = 0; r < entryModel->rowCount(); ++r)
                if (entryModel->item(r)->data(NoteIdRole).toLongLong() == entry && entry > 0) back = entryModel->index(r, 0);
            const bool was = loading_;
            loading_ = true;
            list3->setCurrentIndex(back);
            if (!back.isValid()) list3->clearSelection();
            loading_ = was;
        });
        return;
    }
    QStandardItem* e = entryModel->itemFromIndex(index);
    if (!e) return;
    loading_ = true;
    currentEntry_ = e->data(NoteIdRole).toLongLong();
    entryTrigger_ = e->data(NotePidRole).toLongLong();
    edt3->setText(e->data(NoteLabelsRole).toString());
    edt2->setPlainText(e->text());
    if (QStandardItem* t = triggerItem(entryTrigger_)) edt1->setText(pathOf(t));
    loading_ = false;
}

void MindSweepWindow::clearBoxes()
{
    const bool was = loading_;
    loading_ = true;
    currentEntry_ = 0;
    edt3->clear();
    edt2->clear();
    loading_ = was;
}

void MindSweepWindow::markEdited()
{
    if (loading_) return;
    if (!modified_ && currentEntry_ == 0) entryTrigger_ = triggerId_;
    modified_ = true;
    saveDue_ = Clock::now().addSecs(15);
}

void MindSweepWindow::tmr1Timer()
{
    if (!saveDue_.isValid() || Clock::now() < saveDue_) return;
    savePendingEntry(true);
}

// ---------------------------------------------------------------- entries

bool MindSweepWindow::SavePending() { return savePendingEntry(false); }

bool MindSweepWindow::isModified() const
{
    // Anything typed: labels alone are kept where they cannot be stored.
    return modified_ && (!edt2->toPlainText().trimmed().isEmpty() || !edt3->text().trimmed().isEmpty());
}

bool MindSweepWindow::savableAsItStands() const
{
    // What SavePending stores: an entry under a trigger, with its text.
    return !edt1->text().trimmed().isEmpty() && !edt2->toPlainText().trimmed().isEmpty();
}

bool MindSweepWindow::saveRecord()
{
    SavePending();
    return !saveFailed_;
}

void MindSweepWindow::abandonWork()
{
    modified_ = false;
    saveDue_ = QDateTime();
    saveFailed_ = false;
    failureSaid_ = false;
}

bool MindSweepWindow::savePendingEntry(bool background)
{
    saveFailed_ = false;
    if (!modified_) return false;
    saveDue_ = QDateTime();
    const QString content = edt2->toPlainText().trimmed();
    if (edt1->text().trimmed().isEmpty() || content.isEmpty()) return false;
    const QString labels = edt3->text().trimmed();
    // The entry goes to the trigger it was typed under.
    const qint64 trigger = entryTrigger_ > 0 ? entryTrigger_ : triggerId_;
    const qint64 id = MindSweepStore(Db()).saveEntry(currentEntry_, trigger, content, labels);
    if (id <= 0) {
        // The entry stays in the boxes until a save succeeds. A command
        // says so each time; the timer says it once.
        saveFailed_ = true;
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
    if (!row && trigger == triggerId_) {
        row = new QStandardItem;
        row->setData(id, NoteIdRole);
        row->setData(trigger, NotePidRole);
        const bool was = loading_;
        loading_ = true;
        entryModel->appendRow(row);
        list3->setCurrentIndex(row->index());
        loading_ = was;
    }
    if (row) {
        row->setText(content);
        row->setData(labels, NoteLabelsRole);
    }
    currentEntry_ = trigger == triggerId_ ? id : 0;
    if (currentEntry_ == 0) entryTrigger_ = triggerId_;
    if (trigger != triggerId_) {
        // An entry kept from a failed save went to its own trigger: the
        // boxes go on with the trigger now selected.
        const bool was = loading_;
        loading_ = true;
        if (QStandardItem* item = selectedTrigger()) edt1->setText(pathOf(item));
        loading_ = was;
        clearBoxes();
    }
    refreshCount();
    return true;
}

void MindSweepWindow::NewEntry()
{
    SavePending();
    if (saveFailed_) return;  // the typed entry stays in the boxes
    clearBoxes();
    entryTrigger_ = triggerId_;
    const bool was = loading_;
    loading_ = true;
    list3->clearSelection();
    list3->setCurrentIndex(QModelIndex());
    loading_ = was;
    edt2->setFocus();
}

void MindSweepWindow::DeleteEntry()
{
    modified_ = false;
    saveDue_ = QDateTime();
    const QModelIndex i = list3->currentIndex();
    clearBoxes();
    if (!i.isValid()) return;
    const qint64 id = i.data(NoteIdRole).toLongLong();
    MindSweepStore(Db()).deleteEntry(id);
    const bool was = loading_;
    loading_ = true;
    entryModel->removeRow(i.row());
    list3->setCurrentIndex(QModelIndex());
    loading_ = was;
    refreshCount();
}

void MindSweepWindow::ClearEntries()
{
    modified_ = false;
    saveDue_ = QDateTime();
    clearBoxes();
    entryModel->clear();
    MindSweepStore(Db()).clearEntries();
    refreshCount();
}

void MindSweepWindow::CopyToInbox()
{
    SavePending();
    bool ok = false;
    const int copied = int(MindSweepStore(Db()).copyEntriesToInbox(&ok).size());
    if (!ok) MsgBox::warn(this, QStringLiteral("转存失败，没有记录转存到工作篮。请检查磁盘空间后再试。"));
    else if (copied == 0) MsgBox::warn(this, QStringLiteral("没有可转存的记录，工作篮没有改变。"));
    else MsgBox::warn(this, QStringLiteral("转存完成！已将 %1 条记录转存到工作篮。").arg(copied));
}

// ---------------------------------------------------------------- triggers

void MindSweepWindow::startEditing(QStandardItem* item)
{
    QTreeView* t = activeTree();
    t->setCurrentIndex(item->index());
    t->scrollTo(item->index());
    t->edit(item->index());
}

void MindSweepWindow::EditTrigger()
{
    if (QStandardItem* i = selectedTrigger()) startEditing(i);
}

void MindSweepWindow::NewSibling()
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

void MindSweepWindow::AddChild()
{
    QStandardItem* sel = selectedTrigger();
    QStandardItem* parent = sel ? sel : treeModel(tabs->currentIndex())->invisibleRootItem();
    auto* item = new QStandardItem;
    item->setData(0, NoteIdRole);
    loading_ = true;
    parent->appendRow(item);
    loading_ = false;
    if (sel) activeTree()->expand(sel->index());
    startEditing(item);
}

void MindSweepWindow::onTriggerEdited(QStandardItem* item)
{
    if (loading_ || !item) return;
    const QString text = item->text().trimmed();
    MindSweepStore store(Db());
    const qint64 id = item->data(NoteIdRole).toLongLong();
    if (id > 0) {
        store.renameTrigger(id, item->row(), text);
    } else {
        QStandardItem* parent = item->parent();
        const qint64 pid = parent ? parent->data(NoteIdRole).toLongLong() : 0;
        const int ftype = item->model() == model2 ? 1 : 0;
        const qint64 newId = store.addTrigger(pid, ftype, item->row(), text);
        if (newId <= 0) return;
        loading_ = true;
        item->setData(newId, NoteIdRole);
        item->setData(pid, NotePidRole);
        loading_ = false;
    }
    if (item->text() != text) {
        loading_ = true;
        item->setText(text);
        loading_ = false;
    }
    if (item == selectedTrigger()) {
        triggerId_ = item->data(NoteIdRole).toLongLong();
        edt1->setText(pathOf(item));
    }
}

void MindSweepWindow::DeleteTrigger()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除 “") + sel->text() + QStringLiteral("” 所有数据吗？"))) return;
    QVector<qint64> ids;
    QVector<QStandardItem*> stack{sel};
    while (!stack.isEmpty()) {
        QStandardItem* i = stack.takeLast();
        if (const qint64 id = i->data(NoteIdRole).toLongLong()) ids.append(id);
        for (int r = 0; r < i->rowCount(); ++r) stack.append(i->child(r));
    }
    modified_ = false;
    saveDue_ = QDateTime();
    MindSweepStore(Db()).deleteTriggers(ids);
    loading_ = true;
    parentOf(sel)->removeRow(sel->row());
    loading_ = false;
    onTriggerSelected();
    refreshCount();
}

void MindSweepWindow::storePlaces(QStandardItem* parent)
{
    const bool was = loading_;
    loading_ = true;
    QVector<MindSweepStore::Place> places;
    const qint64 pid = parent->model() && parent != parent->model()->invisibleRootItem() ? parent->data(NoteIdRole).toLongLong() : 0;
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* c = parent->child(r);
        const qint64 id = c->data(NoteIdRole).toLongLong();
        if (id <= 0) continue;
        c->setData(pid, NotePidRole);
        places.append({id, pid, r});
    }
    loading_ = was;
    MindSweepStore(Db()).placeTriggers(places);
}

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

void MindSweepWindow::MoveIn()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel || sel->data(NoteIdRole).toLongLong() <= 0 || sel->row() == 0) return;
    QStandardItem* parent = parentOf(sel);
    QStandardItem* prev = parent->child(sel->row() - 1);
    if (!prev || prev->data(NoteIdRole).toLongLong() <= 0) return;
    loading_ = true;
    const QList<QStandardItem*> row = parent->takeRow(sel->row());
    prev->appendRow(row);
    loading_ = false;
    storePlaces(prev);
    storePlaces(parent);
    activeTree()->expand(prev->index());
    selectTrigger(row.first());
}

void MindSweepWindow::MoveOut()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel || sel->data(NoteIdRole).toLongLong() <= 0) return;
    QStandardItem* parent = sel->parent();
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

void MindSweepWindow::MoveUp()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel || sel->data(NoteIdRole).toLongLong() <= 0 || sel->row() == 0) return;
    QStandardItem* parent = parentOf(sel);
    QStandardItem* other = parent->child(sel->row() - 1);
    if (!other || other->data(NoteIdRole).toLongLong() <= 0) return;
    const bool expanded = activeTree()->isExpanded(sel->index());
    loading_ = true;
    const QList<QStandardItem*> row = parent->takeRow(sel->row());
    parent->insertRow(other->row(), row);
    loading_ = false;
    MindSweepStore(Db()).placeTriggers({{row.first()->data(NoteIdRole).toLongLong(), row.first()->data(NotePidRole).toLongLong(), row.first()->row()},
                                        {other->data(NoteIdRole).toLongLong(), other->data(NotePidRole).toLongLong(), other->row()}});
    if (expanded) activeTree()->expand(row.first()->index());
    selectTrigger(row.first());
}

void MindSweepWindow::MoveDown()
{
    QStandardItem* sel = selectedTrigger();
    if (!sel || sel->data(NoteIdRole).toLongLong() <= 0) return;
    QStandardItem* parent = parentOf(sel);
    QStandardItem* other = parent->child(sel->row() + 1);
    if (!other || other->data(NoteIdRole).toLongLong() <= 0) return;
    const bool expanded = activeTree()->isExpanded(sel->index());
    loading_ = true;
    const QList<QStandardItem*> row = parent->takeRow(sel->row());
    parent->insertRow(other->row() + 1, row);
    loading_ = false;
    MindSweepStore(Db()).placeTriggers({{row.first()->data(NoteIdRole).toLongLong(), row.first()->data(NotePidRole).toLongLong(), row.first()->row()},
                                        {other->data(NoteIdRole).toLongLong(), other->data(NotePidRole).toLongLong(), other->row()}});
    if (expanded) activeTree()->expand(row.first()->index());
    selectTrigger(row.first());
}

QVector<QStandardItem*> MindSweepWindow::depthFirst(int tab) const
{
    QVector<QStandardItem*> out;
    std::function<void(QStandardItem*)> walk = [&](QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            out.append(parent->child(r));
            walk(parent->child(r));
        }
    };
    walk(treeModel(tab)->invisibleRootItem());
    return out;
}

void MindSweepWindow::SelectPrevious()
{
    const QVector<QStandardItem*> all = depthFirst(tabs->currentIndex());
    const int at = int(all.indexOf(selectedTrigger()));
    selectTrigger(at > 0 ? all[at - 1] : nullptr);
}

void MindSweepWindow::SelectNext()
{
    const QVector<QStandardItem*> all = depthFirst(tabs->currentIndex());
    QStandardItem* sel = selectedTrigger();
    const int at = sel ? int(all.indexOf(sel)) : -1;
    selectTrigger(sel && at + 1 < all.size() ? all[at + 1] : (sel ? nullptr : (all.isEmpty() ? nullptr : all.first())));
}

// ---------------------------------------------------------------- list file

void MindSweepWindow::ExportList()
{
    QString name = pickExportFile(this);
    if (name.isEmpty()) return;
    const QString fileName = QFileInfo(name).fileName();
    if (fileName.endsWith(QLatin1Char('.'))) name += QStringLiteral("dat");
    else if (!fileName.contains(QLatin1Char('.'))) name += QStringLiteral(".dat");
    if (QFileInfo::exists(name) &&
        MsgBox::show(this, QStringLiteral("文件存在是否覆盖？"), QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
        return;
    QByteArray bytes;
    for (const QString& line : MindSweepStore(Db()).exportLines()) bytes += Gbk::encode(line) + "\r\n";
    QString error;
    if (!SafeWrite::wholeFile(name, bytes, &error, SafeWrite::Access::Shared)) {
        MsgBox::error(this, error);
        return;
    }
    MsgBox::warn(this, QStringLiteral("导出完成！"));
}

void MindSweepWindow::ImportList()
{
    const QString name = pickImportFile(this);
    if (name.isEmpty() || !QFileInfo(name).isFile()) return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        MsgBox::error(this, f.errorString());
        return;
    }
    const QStringList lines = Gbk::decode(f.readAll()).split(QLatin1Char('\n'));
    modified_ = false;
    saveDue_ = QDateTime();
    if (!MindSweepStore(Db()).importLines(lines)) {
        MsgBox::warn(this, QStringLiteral("文件中没有可导入的清单，启动器没有改变。"));
        return;
    }
    LoadTriggers();
}
