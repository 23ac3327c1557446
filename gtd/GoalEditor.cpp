/*
 * Runs the goal editor window: it loads a goal into the fields and lists, notes what is changed
 * and writes it back through GoalStore. loading_ is true while code fills the widgets, so their
 * signals do not count as edits; otherwise an edit passes its field bit to markChanged. Long lists
 * of linked records are read over several turns of the event loop, and saving or editing the lists
 * first completes them with finishLinks. New links and contact changes wait in the list models for
 * saveGoal, while unlinking a stored row or removing the picture reaches the database at once.
 * closing_ marks a window on its way out.
 */
#include "gtd/GoalEditor.h"

#include "records/Records.h"

#include "contacts/Contacts.h"
#include "core/AttachmentList.h"
#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/ReadInTurns.h"
#include "gtd/GoalScaledPicture.h"
#include "gtd/Gtd.h"
#include "gtd/GoalsPage.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "schedule/Schedule.h"
#include "core/ProgramSettings.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QFocusEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Holds the editor windows that exist, each added by its constructor and taken out by its
// destructor. findEditor and openEditors search it.
QList<QPointer<GoalEditor>>& goalEditors()
{
    static QList<QPointer<GoalEditor>> e;
    return e;
}

// Used both to show times and to parse the completion time back out of doneBox, so the two
// directions must keep the same format. It has no seconds: 14:05:37 comes back as 14:05:00.
const QString kGoalShownMinute = QStringLiteral("yyyy-MM-dd HH:mm");

QPixmap goalEditorDefaultPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(QColor(0xF4, 0xF7, 0xFB));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    // Four discs are drawn from the largest down, each covering the middle of the one before, in
    // red and white by turns. For the 255 by 210 picture box r is 210 * 0.36 = 75.6, and the radii
    // are 75.6, 56.7, 37.8 and 18.9.
    const double r = std::min(size.width(), size.height()) * 0.36;
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? QColor(Qt::white) : QColor(0xD9, 0x4F, 0x4F));
        p.drawEllipse(c, r * (4 - i) / 4, r * (4 - i) / 4);
    }
    p.end();
    return pm;
}

QIcon goalListIconMade(int icon)
{
    // The order must match the icon numbers that addListRow assigns. A number outside 0 to 4 is
    // moved to the nearest end.
    static const char* const glyphs[] = {"任", "日", "资", "记", "备"};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4A, 0x7A, 0xB0));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(glyphs[std::clamp(icon, 0, 4)]));
    p.end();
    return QIcon(pm);
}

// The list icons are drawn once per kind, however many rows show them.
QIcon goalListIcon(int icon)
{
    static QIcon made[5];
    QIcon& i = made[std::clamp(icon, 0, 4)];
    if (i.isNull()) i = goalListIconMade(std::clamp(icon, 0, 4));
    return i;
}

QIcon goalContactIconMade();

QIcon goalContactIcon()
{
    // Drawn on the first call, because a QPixmap needs the application object to exist; later
    // contacts share the same icon.
    static const QIcon made = goalContactIconMade();
    return made;
}

QIcon goalContactIconMade()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5A, 0x8A, 0xC0));
    p.drawEllipse(QRectF(10, 3, 12, 12));
    p.drawRoundedRect(QRectF(5, 17, 22, 13), 6, 6);
    p.end();
    return QIcon(pm);
}

QTreeView* goalReportList(QWidget* parent, QStandardItemModel* model, const QString& name)
{
    auto* v = new QTreeView(parent);
    v->setObjectName(name);
    v->setModel(model);
    v->setRootIsDecorated(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->header()->setStretchLastSection(false);
    // Header sections exist only once the model with its columns is set, so this has to come after
    // setModel. The first column takes the width the fixed ones leave over: 240 pixels go to the
    // others in a three-column list.
    v->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < model->columnCount(); ++c) v->header()->resizeSection(c, 120);
    return v;
}

} // namespace

// The order of building counts. buildTabs needs the analysis field from buildFields for its link
// handler, signOver needs the finished lists, and clearWindow comes last because it touches the
// fields, the lists and linkRead_.
GoalEditor::GoalEditor(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmTarget"));
    setWindowTitle(QStringLiteral("目标编辑"));
    // The window deletes itself once closed, which is why the callbacks given to other editors
    // hold it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose, true);
    goalEditors().append(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 0, 4, 4);
    buildToolbar();
    v->addWidget(toolbar);
    v->addWidget(buildFields());
    buildTabs();
    v->addWidget(tabs, 1);
    linkRead_ = new ReadInTurns(this);
    for (QTreeView* list : {taskList, documentList, memoList, moneyList})
        linkRead_->signOver(list, QStringLiteral("正在读取..."));
    resize(750, 586);
    EditorRegistry::add(this);
    // rect() already has the size set by resize above, so this centres the window on the free part
    // of the screen.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    clearWindow();
}

GoalEditor::~GoalEditor()
{
    EditorRegistry::remove(this);
    // The QPointer to this window is still set here, since Qt clears it only in the QObject
    // destructor, so the entry can be removed by address. The second call sweeps out entries that
    // have become null.
    goalEditors().removeAll(this);
    goalEditors().removeAll(nullptr);
}

GoalEditor* GoalEditor::findEditor(qint64 goalId)
{
    if (goalId <= 0) return nullptr;
    // The search goes by object name, which updateName keeps as "Target" plus the id, so goal 42
    // is found as "Target42". Goals not yet saved have id 0 and are never found. A window that is
    // closing is passed over, so its goal can be opened anew.
    const QString name = QStringLiteral("Target") + QString::number(goalId);
    for (const QPointer<GoalEditor>& e : goalEditors())
        if (e && !e->closing_ && e->objectName() == name) return e;
    return nullptr;
}

QList<GoalEditor*> GoalEditor::openEditors()
{
    // The caller gets its own list and can close windows while walking through it without
    // disturbing the shared one.
    QList<GoalEditor*> out;
    for (const QPointer<GoalEditor>& e : goalEditors())
        if (e && !e->closing_) out.append(e);
    return out;
}

void GoalEditor::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const char* name, const QString& text) {
        QAction* a = toolbar->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    connect(add("save", QStringLiteral("保存")), &QAction::triggered, this, &GoalEditor::save);
    QAction* saveClose = add("saveClose", QStringLiteral("保存并关闭"));
    saveClose->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // The shortcut works only in the active window, so several open editors do not compete for
    // Ctrl+S.
    saveClose->setShortcutContext(Qt::WindowShortcut);
    connect(saveClose, &QAction::triggered, this, &GoalEditor::saveAndClose);
    connect(add("saveNew", QStringLiteral("保存并新增")), &QAction::triggered, this, &GoalEditor::saveAndNew);
    connect(add("markDone", QStringLiteral("标记完成")), &QAction::triggered, this, &GoalEditor::markDone);
    connect(add("deleteGoal", QStringLiteral("删除")), &QAction::triggered, this, &GoalEditor::deleteGoal);
    QAction* closeAction = add("closeEditor", QStringLiteral("关闭"));
    // This goes through closeEvent with closing_ unset, so unsaved edits are asked about;
    // finishClose skips that question.
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
}

QWidget* GoalEditor::buildFields()
{
    auto* w = new QWidget(this);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 4, 0, 4);
    int row = 0;
    subject = new QLineEdit(w);
    subject->setObjectName(QStringLiteral("subject"));
    g->addWidget(new QLabel(QStringLiteral("目标主题"), w), row, 0);
    g->addWidget(subject, row, 1, 1, 5);
    // textChanged is also raised when code sets the text. markChanged drops those calls while
    // loading_ is true.
    connect(subject, &QLineEdit::textChanged, this, [this] { markChanged(GoalSave::Subject); });
    ++row;

    auto picker = [w](const char* name) {
        auto* p = new QDateTimeEdit(w);
        p->setObjectName(QLatin1String(name));
        p->setDisplayFormat(QStringLiteral("yyyy-MM-dd dddd"));
        p->setCalendarPopup(true);
        return p;
    };
    startCheck = new QCheckBox(QStringLiteral("开始日期:"), w);
    startCheck->setObjectName(QStringLiteral("startCheck"));
    startPicker = picker("startPicker");
    dueCheck = new QCheckBox(QStringLiteral("截止日期:"), w);
    dueCheck->setObjectName(QStringLiteral("dueCheck"));
    duePicker = picker("duePicker");
    for (auto [check, pick] : {std::pair{startCheck, startPicker}, std::pair{dueCheck, duePicker}}) {
        // A structured binding cannot be captured by a lambda before C++20, so the pointer is
        // copied into a plain variable.
        QDateTimeEdit* p = pick;
        connect(check, &QCheckBox::toggled, this, [this, p](bool on) {
            // An unticked box means no date: saveGoal then stores an invalid QDateTime, whatever
            // the disabled picker shows.
            p->setEnabled(on);
            markChanged(GoalSave::Dates);
        });
        connect(p, &QDateTimeEdit::dateTimeChanged, this, [this] { markChanged(GoalSave::Dates); });
    }
    g->addWidget(startCheck, row, 0);
    g->addWidget(startPicker, row, 1);
    g->addWidget(dueCheck, row, 2);
    g->addWidget(duePicker, row, 3);
    ++row;

    stateBox = new QComboBox(w);
    stateBox->setObjectName(QStringLiteral("stateBox"));
    stateBox->addItems(GoalStore::states());
    // activated is raised only by the user's choice. The many setCurrentText calls in this class
    // therefore do not reach setState, which would overwrite the percentage.
    connect(stateBox, &QComboBox::activated, this, [this](int i) { setState(stateBox->itemText(i)); });
    percentBox = new QLineEdit(QStringLiteral("0%"), w);
    percentBox->setObjectName(QStringLiteral("percentBox"));
    percentBox->setMaximumWidth(60);
    percentBox->installEventFilter(this);
    // Typing only marks the field; the number is checked on leaving it or on saving. textEdited is
    // not raised by setPercent. Forgetting the refused text lets the same wrong entry be reported
    // again after an edit.
    connect(percentBox, &QLineEdit::textEdited, this, [this] {
        refusedPercent_ = QString();
        markChanged(GoalSave::Progress);
    });
    percentUp = new QToolButton(w);
    percentUp->setObjectName(QStringLiteral("percentUp"));
    percentUp->setArrowType(Qt::UpArrow);
    percentDown = new QToolButton(w);
    percentDown->setObjectName(QStringLiteral("percentDown"));
    percentDown->setArrowType(Qt::DownArrow);
    connect(percentUp, &QToolButton::clicked, this, [this] {
        // The step starts from the last accepted number, not from unchecked text in the box: 60
        // goes to 85 and then to 100, where it stops.
        setPercent(std::min(100, upDownPosition + 25));
        markChanged(GoalSave::Progress);
    });
    connect(percentDown, &QToolButton::clicked, this, [this] {
        setPercent(std::max(0, upDownPosition - 25));
        markChanged(GoalSave::Progress);
    });
    auto* percentRow = new QHBoxLayout;
    percentRow->setSpacing(0);
    percentRow->addWidget(percentBox);
    percentRow->addWidget(percentUp);
    percentRow->addWidget(percentDown);
    percentRow->addStretch(1);
    g->addWidget(new QLabel(QStringLiteral("状  态:"), w), row, 0);
    g->addWidget(stateBox, row, 1);
    g->addWidget(new QLabel(QStringLiteral("完成率:"), w), row, 2);
    g->addLayout(percentRow, row, 3);
    ++row;

    kindBox = new QComboBox(w);
    kindBox->setObjectName(QStringLiteral("kindBox"));
    kindBox->addItems(GoalStore::kinds());
    connect(kindBox, &QComboBox::activated, this, [this] { markChanged(GoalSave::Kind); });
    levelBox = new QComboBox(w);
    levelBox->setObjectName(QStringLiteral("levelBox"));
    levelBox->addItems(GoalStore::levels());
    connect(levelBox, &QComboBox::activated, this, [this] { markChanged(GoalSave::Level); });
    g->addWidget(new QLabel(QStringLiteral("类      型:"), w), row, 0);
    g->addWidget(kindBox, row, 1);
    g->addWidget(new QLabel(QStringLiteral("优先级:"), w), row, 2);
    g->addWidget(levelBox, row, 3);
    ++row;

    g->addWidget(new QLabel(QStringLiteral("量化分析"), w), row, 0, Qt::AlignTop);
    analysis = new LinkTextEdit(w);
    analysis->setObjectName(QStringLiteral("analysis"));
    // Where no SharedServices instance exists, a click on a link does nothing. buildTabs copies
    // this handler to the summary field.
    analysis->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
    };
    connect(analysis, &QTextEdit::textChanged, this, [this] { markChanged(GoalSave::Analysis); });
    g->addWidget(analysis, row, 1, 3, 3);

    // The picture and the three times at the right.
    auto* right = new QVBoxLayout;
    picture = new QLabel(w);
    picture->setObjectName(QStringLiteral("picture"));
    // The size is fixed before the default picture is drawn, because that is made once at this
    // size and used again by clearWindow and removePicture.
    picture->setFixedSize(255, 210);
    picture->setFrameShape(QFrame::Box);
    defaultPicture_ = goalEditorDefaultPicture(picture->size());
    right->addWidget(picture);
    auto* picButtons = new QHBoxLayout;
    auto* addPic = new QPushButton(QStringLiteral("添加"), w);
    addPic->setObjectName(QStringLiteral("addPicture"));
    auto* delPic = new QPushButton(QStringLiteral("删除"), w);
    delPic->setObjectName(QStringLiteral("removePicture"));
    connect(addPic, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                       QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.png *.gif)"));
        if (!f.isEmpty()) addPicture(f);
    });
    connect(delPic, &QPushButton::clicked, this, &GoalEditor::removePicture);
    dreamBoard = new QCheckBox(QStringLiteral("显示到梦想板"), w);
    dreamBoard->setObjectName(QStringLiteral("dreamBoard"));
    connect(dreamBoard, &QCheckBox::toggled, this, [this] { markChanged(GoalSave::DreamBoard); });
    picButtons->addWidget(addPic);
    picButtons->addWidget(delPic);
    picButtons->addWidget(dreamBoard);
    right->addLayout(picButtons);
    auto timeBox = [w](const char* name) {
        auto* e = new QLineEdit(w);
        e->setObjectName(QLatin1String(name));
        // Read-only, but not just for show: saveGoal parses the text of doneBox as the completion
        // time.
        e->setReadOnly(true);
        return e;
    };
    createdBox = timeBox("createdBox");
    updatedBox = timeBox("updatedBox");
    doneBox = timeBox("doneBox");
    auto* times = new QGridLayout;
    times->addWidget(new QLabel(QStringLiteral("创建时间："), w), 0, 0);
    times->addWidget(createdBox, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("更新时间："), w), 1, 0);
    times->addWidget(updatedBox, 1, 1);
    times->addWidget(new QLabel(QStringLiteral("完成时间："), w), 2, 0);
    times->addWidget(doneBox, 2, 1);
    auto* change = new QPushButton(QStringLiteral("修改"), w);
    change->setObjectName(QStringLiteral("changeDoneTime"));
    connect(change, &QPushButton::clicked, this, &GoalEditor::changeCompletionTime);
    times->addWidget(change, 2, 2);
    right->addLayout(times);
    // row is 4 here, so this column spans rows 0 to 6 and ends level with the analysis field,
    // which takes rows 4 to 6. It sits in column 6, to the right of the subject, which reaches
    // column 5.
    g->addLayout(right, 0, 6, row + 3, 1);
    return w;
}

void GoalEditor::buildTabs()
{
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    // A single ampersand would mark a shortcut letter, so it is doubled to show one.
    tabs->addTab(buildLinksTab(), QStringLiteral("日程&&任务"));
    tabs->addTab(buildContactsTab(), QStringLiteral("人脉资源"));
    tabs->addTab(buildDocumentsTab(), QStringLiteral("日记&&资料"));
    tabs->addTab(buildAttachmentsTab(), QStringLiteral("附件"));
    tabs->addTab(buildMemosTab(), QStringLiteral("备忘录"));
    tabs->addTab(buildMoneyTab(), QStringLiteral("记账"));
    // 总结
    summary = new LinkTextEdit(tabs);
    summary->setObjectName(QStringLiteral("summary"));
    summary->onUrlClick = analysis->onUrlClick;
    connect(summary, &QTextEdit::textChanged, this, [this] { markChanged(GoalSave::Summary); });
    tabs->addTab(summary, QStringLiteral("总结"));
}

// 日程&&任务: the schedule items and tasks of the goal.
QWidget* GoalEditor::buildLinksTab()
{
    auto* page = new QWidget(tabs);
    auto* v = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    auto* newSchedule = new QPushButton(QStringLiteral("新日程"), page);
    newSchedule->setObjectName(QStringLiteral("newSchedule"));
    auto* newTask = new QPushButton(QStringLiteral("新任务"), page);
    newTask->setObjectName(QStringLiteral("newTask"));
    connect(newSchedule, &QPushButton::clicked, this, &GoalEditor::newScheduleItem);
    connect(newTask, &QPushButton::clicked, this, &GoalEditor::newTask);
    buttons->addWidget(newSchedule);
    buttons->addWidget(newTask);
    buttons->addStretch(1);
    v->addLayout(buttons);
    taskModel = new QStandardItemModel(0, 3, this);
    taskModel->setHorizontalHeaderLabels({QStringLiteral("主题"), QStringLiteral("开始时间"), QStringLiteral("截止时间")});
    taskList = goalReportList(page, taskModel, QStringLiteral("taskList"));
    connect(taskList, &QTreeView::doubleClicked, this, &GoalEditor::openLinkedRow);
    connect(taskList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("新日程"), this, &GoalEditor::newScheduleItem);
        menu.addAction(QStringLiteral("新任务"), this, &GoalEditor::newTask);
        menu.addAction(QStringLiteral("打开"), this, &GoalEditor::openLinkedRow);
        menu.addAction(QStringLiteral("删除"), this, [this] { unlinkSelected(taskList); });
        menu.exec(taskList->viewport()->mapToGlobal(pos));
    });
    v->addWidget(taskList, 1);
    return page;
}

// 人脉资源: the goal's contacts as icons.
QWidget* GoalEditor::buildContactsTab()
{
    auto* page = new QWidget(tabs);
    auto* v = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("添加"), page);
    add->setObjectName(QStringLiteral("addContact"));
    auto* remove = new QPushButton(QStringLiteral("删除"), page);
    remove->setObjectName(QStringLiteral("removeContact"));
    connect(add, &QPushButton::clicked, this, &GoalEditor::addContacts);
    connect(remove, &QPushButton::clicked, this, &GoalEditor::removeContacts);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    v->addLayout(buttons);
    contactModel = new QStandardItemModel(this);
    auto* list = new QListView(page);
    list->setObjectName(QStringLiteral("contactList"));
    list->setModel(contactModel);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(32, 32));
    list->setGridSize(QSize(90, 64));
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QListView::doubleClicked, this, &GoalEditor::openContact);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("添加"), this, &GoalEditor::addContacts);
        menu.addAction(QStringLiteral("打开"), this, &GoalEditor::openContact);
        menu.addAction(QStringLiteral("删除"), this, &GoalEditor::removeContacts);
        menu.exec(list->viewport()->mapToGlobal(pos));
    });
    // The view is not kept in this member. goalContactView finds it by the object name
    // "contactList", so that name has to stay as it is.
    contactList = nullptr;
    list->setProperty("contactList", true);
    v->addWidget(list, 1);
    return page;
}

// 日记&&资料: the goal's diary entries and reference documents.
QWidget* GoalEditor::buildDocumentsTab()
{
    auto* page = new QWidget(tabs);
    auto* v = new QVBoxLayout(page);
    documentModel = new QStandardItemModel(0, 3, this);
    documentModel->setHorizontalHeaderLabels({QStringLiteral("主题"), QStringLiteral("创建时间"), QStringLiteral("修改时间")});
    // 新日记 and 新资料 where the article editor exists.
    const Gtd::DocumentOpeners& docs = Gtd::CurrentDocumentOpeners();
    // The buttons depend on the openers present when the window is built, whereas the context menu
    // below asks again each time it opens.
    if (docs.newForGoal) {
        auto* buttons = new QHBoxLayout;
        auto* newDiary = new QPushButton(QStringLiteral("新日记"), page);
        newDiary->setObjectName(QStringLiteral("newDiary"));
        auto* newReference = new QPushButton(QStringLiteral("新资料"), page);
        newReference->setObjectName(QStringLiteral("newReference"));
        connect(newDiary, &QPushButton::clicked, this, [this] { newDocument(1); });
        connect(newReference, &QPushButton::clicked, this, [this] { newDocument(0); });
        buttons->addWidget(newDiary);
        buttons->addWidget(newReference);
        buttons->addStretch(1);
        v->addLayout(buttons);
    }
    documentList = goalReportList(page, documentModel, QStringLiteral("documentList"));
    if (docs.open) connect(documentList, &QTreeView::doubleClicked, this, &GoalEditor::openDocumentRow);
    connect(documentList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const Gtd::DocumentOpeners& openers = Gtd::CurrentDocumentOpeners();
        QMenu menu(this);
        if (openers.newForGoal) {
            menu.addAction(QStringLiteral("新日记"), this, [this] { newDocument(1); });
            menu.addAction(QStringLiteral("新资料"), this, [this] { newDocument(0); });
        }
        if (openers.open) menu.addAction(QStringLiteral("打开"), this, &GoalEditor::openDocumentRow);
        menu.addAction(QStringLiteral("删除"), this, [this] { unlinkSelected(documentList); });
        menu.exec(documentList->viewport()->mapToGlobal(pos));
    });
    v->addWidget(documentList, 1);
    return page;
}

// 附件: the goal's attachments.
QWidget* GoalEditor::buildAttachmentsTab()
{
    auto* page = new QWidget(tabs);
    auto* v = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("添加"), page);
    add->setObjectName(QStringLiteral("addAttachment"));
    auto* remove = new QPushButton(QStringLiteral("删除"), page);
    remove->setObjectName(QStringLiteral("removeAttachment"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    v->addLayout(buttons);
    attachments = new AttachmentList(page);
    attachments->setObjectName(QStringLiteral("attachments"));
    connect(add, &QPushButton::clicked, attachments, &AttachmentList::addAttachments);
    connect(remove, &QPushButton::clicked, attachments, &AttachmentList::deleteSelectedAttachment);
    connect(attachments, &AttachmentList::modified, this, [this] {
        // Attachments have no field bit. They set only modified, and saveGoal has the list write
        // its changes once the goal itself is stored.
        if (!loading_) modified = true;
    });
    v->addWidget(attachments, 1);
    return page;
}

// 备忘录: the goal's memos.
QWidget* GoalEditor::buildMemosTab()
{
    auto* page = new QWidget(tabs);
    auto* v = new QVBoxLayout(page);
    memoModel = new QStandardItemModel(0, 3, this);
    memoModel->setHorizontalHeaderLabels({QStringLiteral("主题"), QStringLiteral("创建时间"), QStringLiteral("修改时间")});
    auto* newMemo = new QPushButton(QStringLiteral("新备忘录"), page);
    newMemo->setObjectName(QStringLiteral("newMemo"));
    connect(newMemo, &QPushButton::clicked, this, &GoalEditor::newMemo);
    auto* memoButtons = new QHBoxLayout;
    memoButtons->addWidget(newMemo);
    memoButtons->addStretch(1);
    v->addLayout(memoButtons);
    memoList = goalReportList(page, memoModel, QStringLiteral("memoList"));
    connect(memoList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("删除"), this, [this] { unlinkSelected(memoList); });
        menu.exec(memoList->viewport()->mapToGlobal(pos));
    });
    v->addWidget(memoList, 1);
    return page;
}

// 记账: the goal's account-book records and their totals.
QWidget* GoalEditor::buildMoneyTab()
{
    auto* page = new QWidget(tabs);
    auto* v = new QVBoxLayout(page);
    moneyModel = new QStandardItemModel(0, 5, this);
    moneyModel->setHorizontalHeaderLabels({QStringLiteral("收支项目"), QStringLiteral("日期"), QStringLiteral("说明"),
                                           QStringLiteral("收入金额"), QStringLiteral("支出金额")});
    moneyList = new QTreeView(page);
    moneyList->setObjectName(QStringLiteral("moneyList"));
    moneyList->setModel(moneyModel);
    moneyList->setRootIsDecorated(false);
    moneyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    moneyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    moneyList->header()->resizeSection(0, 150);
    moneyList->header()->resizeSection(1, 80);
    moneyList->header()->resizeSection(2, 200);
    moneyList->header()->resizeSection(3, 80);
    v->addWidget(moneyList, 1);
    // The account book's record editor, where the program offers one.
    if (Gtd::MoneyRecordEditorHook()) {
        // Record id 0 asks for a new record. The hook and the goal are read when the lambda runs,
        // not when the window is built, and the rows are read again only if the editor returns
        // true.
        auto editMoney = [this](qint64 recordId) {
            const Gtd::MoneyRecordEditor edit = Gtd::MoneyRecordEditorHook();
            if (edit && edit(this, recordId, currentGoalId, goalText())) loadMoneyRows();
        };
        // editMoney is captured by copy, since these local lambdas end with this method while the
        // connections that use them live on.
        auto openFocused = [this, editMoney] {
            const QModelIndex at = moneyList->currentIndex();
            // The record id is stored on the first column's item, so it is looked up there
            // whichever column is current.
            if (at.isValid()) editMoney(moneyModel->item(at.row(), 0)->data(RecordIdRole).toLongLong());
        };
        moneyList->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(moneyList, &QWidget::customContextMenuRequested, this, [this, editMoney, openFocused](const QPoint& pos) {
            QMenu menu(this);
            menu.addAction(QStringLiteral("新建"), this, [editMoney] { editMoney(0); });
            menu.addAction(QStringLiteral("打开"), this, openFocused)->setEnabled(moneyList->indexAt(pos).isValid());
            // openFocused works on the current row, so the row under the pointer has to become
            // current before the menu runs.
            if (moneyList->indexAt(pos).isValid()) moneyList->setCurrentIndex(moneyList->indexAt(pos));
            menu.exec(moneyList->viewport()->mapToGlobal(pos));
        });
        connect(moneyList, &QTreeView::doubleClicked, this, openFocused);
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(QStringLiteral("新建"), page);
        add->setObjectName(QStringLiteral("newMoneyRecord"));
        connect(add, &QPushButton::clicked, this, [editMoney] { editMoney(0); });
        buttons->addWidget(add);
        buttons->addStretch(1);
        v->addLayout(buttons);
    }
    auto* totals = new QHBoxLayout;
    incomeLabel = new QLabel(page);
    incomeLabel->setObjectName(QStringLiteral("incomeLabel"));
    expenseLabel = new QLabel(page);
    expenseLabel->setObjectName(QStringLiteral("expenseLabel"));
    balanceLabel = new QLabel(page);
    balanceLabel->setObjectName(QStringLiteral("balanceLabel"));
    totals->addWidget(incomeLabel);
    totals->addWidget(expenseLabel);
    totals->addWidget(balanceLabel);
    totals->addStretch(1);
    v->addLayout(totals);
    return page;
}

static QListView* goalContactView(const GoalEditor* editor) { return editor->findChild<QListView*>(QStringLiteral("contactList")); }

// ---------------------------------------------------------------- state

void GoalEditor::markChanged(unsigned field)
{
    if (loading_) return;
    // The bits add up until a save, a load or clearWindow resets them. saveGoal passes them on, so
    // the store can tell which fields were touched.
    changed_ |= field;
    modified = true;
}

void GoalEditor::setModified(unsigned field) { markChanged(field); }

// findEditor depends on this name, so it must be called after each change of currentGoalId, as
// clearWindow, loadGoal and saveGoal do.
void GoalEditor::updateName()
{
    setObjectName(currentGoalId > 0 ? QStringLiteral("Target") + QString::number(currentGoalId) : QStringLiteral("frmTarget"));
}

// Brings the window to the state of a new goal with id 0. The constructor and saveAndNew leave it
// so, and loadGoal starts from it, so a field the stored goal lacks cannot keep a value of the
// goal before.
void GoalEditor::clearWindow()
{
    loading_ = true;
    currentGoalId = 0;
    parentGoalId = 0;
    subject->clear();
    const QDateTime now = Clock::now();
    for (QCheckBox* c : {startCheck, dueCheck}) c->setChecked(false);
    for (QDateTimeEdit* p : {startPicker, duePicker}) {
        p->setDateTime(now);
        // The pickers are disabled directly, because unticking a box that is already unticked
        // raises no toggled signal.
        p->setEnabled(false);
    }
    stateBox->setCurrentIndex(0);
    previousState = stateBox->currentText();
    setPercent(0);
    kindBox->setCurrentIndex(-1);
    levelBox->setCurrentText(QStringLiteral("普通"));
    analysis->clear();
    summary->clear();
    picture->setPixmap(defaultPicture_);
    newPicturePath.clear();
    dreamBoard->setChecked(false);
    // The dream board box is offered only for a goal with a picture; loadGoal and addPicture show
    // it again.
    dreamBoard->setVisible(false);
    // The running read is stopped before the lists are emptied, or its next turn would add rows of
    // the former goal. cancel comes before the reset because the turns work on linkReading_.
    linkRead_->cancel();
    linkReading_.reset();
    for (QStandardItemModel* m : {taskModel, contactModel, documentModel, memoModel, moneyModel}) m->removeRows(0, m->rowCount());
    attachments->clear();
    createdBox->clear();
    updatedBox->clear();
    doneBox->clear();
    incomeLabel->setText(QStringLiteral("收入：0.00￥"));
    expenseLabel->setText(QStringLiteral("支出：0.00￥"));
    balanceLabel->setText(QStringLiteral("结余：0.00￥"));
    // The marks are cleared at the end, after all widgets have been set.
    changed_ = 0;
    contactsChanged_ = false;
    modified = false;
    loading_ = false;
    updateName();
}

// Keeps the number and the text in step: upDownPosition is the last accepted value, and the box
// shows it with a percent sign. Numbers out of range are limited, so 130 gives "100%".
void GoalEditor::setPercent(int n)
{
    upDownPosition = std::clamp(n, 0, 100);
    percentBox->setText(QString::number(upDownPosition) + QLatin1Char('%'));
}

void GoalEditor::fillTimes(const GoalRecord& r)
{
    // The completion time appears only in the last state, the one for done goals. The state box
    // must therefore be set before this is called, as loadGoal does.
    doneBox->setText(stateBox->currentText() == GoalStore::states().last() && r.overdate.isValid()
                         ? r.overdate.toString(kGoalShownMinute)
                         : QString());
    createdBox->setText(r.insertdate.isValid() ? r.insertdate.toString(kGoalShownMinute) : QString());
    updatedBox->setText(r.updatedate.isValid() ? r.updatedate.toString(kGoalShownMinute) : QString());
}

void GoalEditor::addListRow(QStandardItemModel* model, const GoalLinkRow& row)
{
    // These numbers choose the glyph in goalListIconMade; a kind not listed keeps 0.
    int icon = 0;
    switch (row.link.kind) {
    case GoalLinkTask: icon = 0; break;
    case GoalLinkSchedule: icon = 1; break;
    case GoalLinkReference: icon = 2; break;
    case GoalLinkDiary: icon = 3; break;
    case GoalLinkMemo: icon = 4; break;
    default: break;
    }
    auto* first = new QStandardItem(goalListIcon(icon), row.caption);
    // All data about the link sits on the first column's item. linksOf, openLinkedRow and
    // unlinkSelected read it from there, and for goal id -1 the row counts as added but not yet
    // saved.
    first->setData(row.link.goalId, GoalIdRole);
    first->setData(row.link.recordId, RecordIdRole);
    first->setData(row.link.kind, KindRole);
    first->setData(row.link.progress, ProgressRole);
    // Only tasks and schedule items are struck out at 100; documents and memos keep the normal
    // font whatever their progress.
    if (row.link.progress == 100 && (row.link.kind == GoalLinkTask || row.link.kind == GoalLinkSchedule)) {
        static const QFont struck = [] {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }();
        first->setFont(struck);
        first->setForeground(Settings().doneFontColor);
    }
    model->appendRow({first, new QStandardItem(row.date1), new QStandardItem(row.date2)});
}

void GoalEditor::loadGoal(qint64 id)
{
    clearWindow();
    // clearWindow has set loading_ back to false, so it is raised again for the filling below.
    loading_ = true;
    // The id is taken over before the read, so it stays with the window even when no such goal is
    // found and the fields remain empty.
    currentGoalId = id;
    GoalStore store(Db());
    const std::optional<GoalRecord> r = store.load(id);
    if (r) {
        attachments->load(int(id), OwnerGoal);
        subject->setText(r->tagname);
        // An empty stored value leaves the choice clearWindow made. A text that is not in the list
        // gives index -1, which leaves the box without a choice.
        if (!r->tagstate.isEmpty()) stateBox->setCurrentIndex(int(GoalStore::states().indexOf(r->tagstate)));
        if (!r->tagjb.isEmpty()) levelBox->setCurrentIndex(int(GoalStore::levels().indexOf(r->tagjb)));
        if (!r->taglx.isEmpty()) kindBox->setCurrentIndex(int(GoalStore::kinds().indexOf(r->taglx)));
        setPercent(r->tagjd);
        summary->setPlainText(r->tagzj);
        analysis->setPlainText(r->taglh);
        dreamBoard->setChecked(r->imgchk);
        if (r->startdate.isValid()) {
            startPicker->setDateTime(r->startdate);
            startCheck->setChecked(true);
        }
        if (r->enddate.isValid()) {
            duePicker->setDateTime(r->enddate);
            dueCheck->setChecked(true);
        }
        startPicker->setEnabled(startCheck->isChecked());
        duePicker->setEnabled(dueCheck->isChecked());
        // The stored type, not the data, decides whether the goal counts as having a picture.
        if (!r->imgtype.isEmpty()) {
            showPicture(QImage::fromData(r->tagimg));
            dreamBoard->setVisible(true);
        }
        // applyPercentText goes back to this state when a waiting or postponed goal falls below
        // 100 again.
        previousState = r->tagstate;
        fillTimes(*r);
        readLinks({GoalLinkRead::Part::Tasks, GoalLinkRead::Part::Schedules, GoalLinkRead::Part::Contacts,
                   GoalLinkRead::Part::Documents, GoalLinkRead::Part::Memos, GoalLinkRead::Part::Money});
    }
    // Rows that arrive later from the link reading are added without markChanged, so they do not
    // make the window modified.
    changed_ = 0;
    contactsChanged_ = false;
    modified = false;
    loading_ = false;
    updateName();
}

void GoalEditor::loadMoneyRows()
{
    // A read still running may have rows of the other lists to deliver, and readLinks would
    // replace it. It is completed first, then only the money rows are emptied and read again.
    finishLinks();
    moneyModel->removeRows(0, moneyModel->rowCount());
    readLinks({GoalLinkRead::Part::Money});
}

void GoalEditor::readLinks(const QVector<GoalLinkRead::Part>& parts)
{
    // The totals restart only when money is read again; reading other parts leaves them alone.
    if (parts.contains(GoalLinkRead::Part::Money)) income_ = expense_ = 0;
    auto read = std::make_unique<GoalLinkRead>(Db(), currentGoalId, parts);
    read->onLink = [this](const GoalLinkRow& row) {
        // Links that are neither tasks, schedule items nor memos go to the document list. Contacts
        // and money have their own callbacks below.
        addListRow(row.link.kind == GoalLinkTask || row.link.kind == GoalLinkSchedule ? taskModel
                   : row.link.kind == GoalLinkMemo                                     ? memoModel
                                                                                       : documentModel,
                   row);
    };
    read->onContact = [this](const GoalLink& c) {
        auto* item = new QStandardItem(goalContactIcon(), c.text);
        item->setData(c.recordId, RecordIdRole);
        contactModel->appendRow(item);
    };
    read->onMoney = [this](const GoalMoneyRow& m) { addMoneyRow(m); };
    // Short lists are there at once; long ones go on over turns of the
    // event loop, their rows shown as they come. Whatever reads or changes
    // the lists first completes them (finishLinks).
    if (read->step(ReadInTurns::rowsReadInTurns / 5)) {
        // The first step took up to a fifth of the usual row count and reached the end, so the
        // totals can be shown and no reading is left open.
        showMoneyTotals();
        return;
    }
    // The reading is stored in the member before it is started, because the turns call step on it
    // there. finishLinks also looks at the member to see whether a reading is under way.
    linkReading_ = std::move(read);
    linkRead_->start([this](int rows) { return linkReading_->step(rows); },
                     [this] {
                         linkReading_.reset();
                         showMoneyTotals();
                     });
}

// Reads whatever is left in one go, so the lists are complete on return; with no reading under way
// it does nothing. The turns are cancelled before the pointer is moved out, as they would
// otherwise use an empty one. A call made while readAll runs returns at once.
void GoalEditor::finishLinks()
{
    if (!linkReading_) return;
    linkRead_->cancel();
    const std::unique_ptr<GoalLinkRead> read = std::move(linkReading_);
    read->readAll();
    showMoneyTotals();
}

bool GoalEditor::readingLinks() const { return linkRead_->running(); }

void GoalEditor::addMoneyRow(const GoalMoneyRow& m)
{
    income_ += m.income;
    expense_ += m.expense;
    // An amount of zero or less shows as an empty cell, though it still counts in the totals:
    // income 120.5 with expense 0 gives "120.50￥" and a blank.
    auto money = [](double v) { return v > 0 ? QString::asprintf("%.2f￥", v) : QString(); };
    static const QColor incomeColour(0x00, 0x80, 0x00), expenseColour(0xC0, 0x00, 0x00);
    auto* in = new QStandardItem(money(m.income));
    in->setForeground(incomeColour);
    auto* out = new QStandardItem(money(m.expense));
    out->setForeground(expenseColour);
    auto* first = new QStandardItem(m.itemName);
    first->setData(m.id, RecordIdRole);
    moneyModel->appendRow({first, new QStandardItem(m.date.isValid() ? m.date.date().toString(Qt::ISODate) : QString()),
                           new QStandardItem(m.remark), in, out});
}

void GoalEditor::showMoneyTotals()
{
    incomeLabel->setText(QString::asprintf("收入：%.2f￥", income_));
    expenseLabel->setText(QString::asprintf("支出：%.2f￥", expense_));
    // Income 200 and expense 75.5 give a balance of 124.50; more expense than income gives a
    // negative figure.
    balanceLabel->setText(QString::asprintf("结余：%.2f￥", income_ - expense_));
}

void GoalEditor::showPicture(const QImage& img)
{
    picture->setPixmap(QPixmap::fromImage(GoalScaledPicture(img, picture->size())));
}

// Prefers the name the goals page gives. The subject typed here is used when there is no page or
// it returns an empty name.
QString GoalEditor::goalText() const
{
    if (GoalsPage* page = GoalsPage::instance()) {
        const QString n = page->getGoalName(currentGoalId);
        if (!n.isEmpty()) return n;
    }
    return subject->text().trimmed();
}

QVector<GoalLink> GoalEditor::linksOf(QStandardItemModel* model) const
{
    QVector<GoalLink> out;
    // The links keep the order of the rows, which saveGoal relies on when it writes the goal ids
    // back to them.
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStandardItem* i = model->item(r, 0);
        GoalLink l;
        l.goalId = i->data(GoalIdRole).toLongLong();
        l.recordId = i->data(RecordIdRole).toLongLong();
        l.kind = i->data(KindRole).toInt();
        l.progress = i->data(ProgressRole).toInt();
        out.append(l);
    }
    return out;
}

QVector<GoalLink> GoalEditor::contactsShown() const
{
    QVector<GoalLink> out;
    for (int r = 0; r < contactModel->rowCount(); ++r) {
        const QStandardItem* i = contactModel->item(r, 0);
        out.append({currentGoalId, i->data(RecordIdRole).toLongLong(), 0, 0, i->text()});
    }
    return out;
}

// Collects the whole window into one GoalSave, lets the store write it and then brings the window
// in line with the result. It returns false for a refused percentage or a failed save; the edits
// then stay in the window.
bool GoalEditor::saveGoal()
{
    // Rows not read yet would be missing from the links and contacts collected below.
    finishLinks();
    // A percentage typed but not yet checked is checked now; a refused one
    // keeps the window open with its edits.
    if (percentBox->text() != QString::number(upDownPosition) + QLatin1Char('%') && !applyPercentText(true)) return false;
    GoalSave s;
    // r refers into s, so values that the save changes in the record are seen through r
    // afterwards.
    GoalRecord& r = s.record;
    r.id = currentGoalId;
    r.pid = parentGoalId;
    r.tagname = subject->text();
    r.startdate = startCheck->isChecked() ? startPicker->dateTime() : QDateTime();
    r.enddate = dueCheck->isChecked() ? duePicker->dateTime() : QDateTime();
    r.tagstate = stateBox->currentText();
    r.tagjd = upDownPosition;
    r.taglx = kindBox->currentText();
    r.tagjb = levelBox->currentText();
    r.taglh = analysis->toPlainText();
    r.tagzj = summary->toPlainText();
    r.imgchk = dreamBoard->isChecked();
    // A done goal takes the completion time shown in doneBox, or the present moment when that text
    // is no valid time. The progress bit is set as well, so the store treats that time as changed
    // even if only another field was edited.
    if (r.tagstate == GoalStore::states().last()) {
        const QDateTime typed = QDateTime::fromString(doneBox->text().trimmed(), kGoalShownMinute);
        r.overdate = typed.isValid() ? typed : Clock::now();
        changed_ |= GoalSave::Progress;
    }
    s.changed = changed_;
    s.newPicturePath = newPicturePath;
    // Documents follow the tasks in s.links, so this count is where they start. With 3 tasks, 2
    // documents and 1 memo the write-back offsets are 0, 3 and 5.
    const int taskRows = taskModel->rowCount();
    s.links = linksOf(taskModel) + linksOf(documentModel) + linksOf(memoModel);
    s.contacts = contactsShown();
    // For a goal the database does not have yet, the contacts count as changed even if nobody
    // touched them.
    s.contactsChanged = contactsChanged_ || !GoalStore(Db()).exists(currentGoalId);
    s.goalText = goalText();
    const GoalSaveResult res = GoalStore(Db()).save(s);
    if (!res.ok) {
        MsgBox::warn(this, QStringLiteral("目标保存失败！"));
        return false;
    }
    // The links written by the save now carry the goal.
    auto writeBack = [&](QStandardItemModel* m, int offset) {
        for (int row = 0; row < m->rowCount(); ++row) m->item(row, 0)->setData(s.links[offset + row].goalId, GoalIdRole);
    };
    writeBack(taskModel, 0);
    writeBack(documentModel, taskRows);
    writeBack(memoModel, taskRows + documentModel->rowCount());
    newPicturePath.clear();
    // The marks are dropped only now that the save has succeeded; a failure returned above with
    // all of them in place.
    modified = false;
    changed_ = 0;
    contactsChanged_ = false;
    // A new goal has its id from here on, so the next save concerns the same goal, and updateName
    // makes the window findable by it.
    currentGoalId = res.id;
    parentGoalId = r.pid;
    updateName();
    loading_ = true;
    fillTimes(r);
    loading_ = false;
    // Attachments belong to a goal id, which a new goal has only after its own save, so they come
    // after it.
    attachments->applyChanges(int(res.id), OwnerGoal);
    if (GoalsPage* page = GoalsPage::instance()) page->refreshGoalNode(res.id, res.inserted);
    return true;
}

// ---------------------------------------------------------------- percent and state

bool GoalEditor::applyPercentText(bool sayAgain)
{
    // One check, one box: the box itself takes the focus from the field,
    // and leaving the field does not say again what was refused until the
    // text is edited.
    if (checkingPercent_) return false;
    const QString typed = percentBox->text();
    // Leaving the field with a text already refused stays silent, while a save passes sayAgain and
    // reports it once more.
    if (!sayAgain && !refusedPercent_.isNull() && typed == refusedPercent_) return false;
    QString t = typed.trimmed();
    // An empty box counts as no entry: upDownPosition keeps the last accepted number, and that is
    // what saveGoal stores.
    if (t.isEmpty()) return true;
    if (t.endsWith(QLatin1Char('%'))) t.chop(1);
    bool ok = false;
    // "50", "50%" and " 50 % " all give 50. A text that is no whole number, such as "abc" or
    // "50.5", counts as 0 and is not refused.
    int n = t.trimmed().toInt(&ok);
    if (!ok) n = 0;
    if (n < 0 || n > 100) {
        refusedPercent_ = typed;
        // The message box runs its own event loop, in which the field loses the focus. The guard
        // sets the flag back however this block is left.
        QScopedValueRollback<bool> guard(checkingPercent_, true);
        MsgBox::show(this, QStringLiteral("完成百分比必须介于0和100直接。"), QMessageBox::Question, QMessageBox::Ok);
        percentBox->setFocus();
        return false;
    }
    refusedPercent_ = QString();
    setPercent(n);
    const QString waiting = QStringLiteral("正等待"), postponed = QStringLiteral("已推迟");
    const QString done = GoalStore::states().last();
    // Waiting and postponed survive a percentage below 100: in a postponed goal 40 keeps 已推迟, and
    // 100 gives the last state. For the other goals 0 gives the first state, 1 to 99 the second
    // and 100 the last.
    if (previousState == waiting || previousState == postponed) {
        stateBox->setCurrentText(n == 100 ? done : previousState);
    } else if (stateBox->currentText() == waiting || stateBox->currentText() == postponed) {
        // The state was chosen in this window after loading. It is remembered, so that going to
        // 100 and then back to 60 returns to it.
        previousState = stateBox->currentText();
        stateBox->setCurrentText(n == 100 ? done : previousState);
    } else {
        stateBox->setCurrentText(n == 0 ? GoalStore::states().at(0) : (n == 100 ? done : GoalStore::states().at(1)));
    }
    markChanged(GoalSave::Progress);
    return true;
}

void GoalEditor::setState(const QString& state)
{
    stateBox->setCurrentText(state);
    // Only the last state means 100; choosing any other sets 0, even if the goal stood at 50.
    setPercent(state == GoalStore::states().last() ? 100 : 0);
    markChanged(GoalSave::Progress);
}

void GoalEditor::changeCompletionTime()
{
    QDateTime moment = QDateTime::fromString(doneBox->text().trimmed(), kGoalShownMinute);
    // The picker opens on the completion time shown, or on the present moment when there is none.
    // Cancelling it changes nothing.
    if (!moment.isValid()) moment = Clock::now();
    if (!PickCompletionTime(this, moment)) return;
    // A completion time belongs to a done goal, so the state and the percentage follow. saveGoal
    // would not store the time in another state.
    stateBox->setCurrentText(GoalStore::states().last());
    setPercent(100);
    doneBox->setText(moment.toString(kGoalShownMinute));
    markChanged(GoalSave::Progress);
}

// ---------------------------------------------------------------- save commands

bool GoalEditor::askBlankSubject(bool withCancel, bool* closeWindow)
{
    // A result of true means the subject is blank and the caller has to stop, whatever was
    // answered. closeWindow becomes true only when the question with three buttons is answered No.
    if (closeWindow) *closeWindow = false;
    if (!subject->text().trimmed().isEmpty()) return false;
    if (!withCancel) {
        if (MsgBox::ask(this, QStringLiteral("目标主题不能为空，是否重新填写？"))) subject->setFocus();
        return true;
    }
    const QMessageBox::StandardButton a = MsgBox::askYesNoCancel(this, QStringLiteral("主题不能为空，是否重新填写？"));
    if (a == QMessageBox::Yes) subject->setFocus();
    else if (a == QMessageBox::No && closeWindow) *closeWindow = true;
    return true;
}

void GoalEditor::save()
{
    if (askBlankSubject(false, nullptr)) return;
    // The result is not needed here, as saveGoal has already told the user about a failure and the
    // window stays open either way.
    saveGoal();
}

void GoalEditor::saveAndClose()
{
    bool closeIt = false;
    if (askBlankSubject(true, &closeIt)) {
        // Answered No, the goal is given up: finishClose clears modified, so closeEvent does not
        // ask a second time.
        if (closeIt) finishClose();
        return;
    }
    // The window closes only after a successful save, so a refused percentage or a failed write
    // does not lose the edits.
    if (saveGoal()) finishClose();
}

void GoalEditor::saveAndNew()
{
    // Without a closeWindow pointer, No and Cancel both just leave the window as it is.
    if (askBlankSubject(true, nullptr)) return;
    if (!saveGoal()) return;
    // clearWindow sets the id back to 0, so what is typed next becomes a new goal instead of
    // overwriting the one just saved.
    clearWindow();
    subject->setFocus();
}

void GoalEditor::markDone()
{
    stateBox->setCurrentText(GoalStore::states().last());
    setPercent(100);
    // saveGoal reads the completion time from this box, so setting the text is enough to store it.
    // The mark is made before the subject is checked; a blank subject answered with Yes or Cancel
    // leaves the goal shown as done but not yet saved.
    doneBox->setText(Clock::now().toString(kGoalShownMinute));
    markChanged(GoalSave::Progress);
    bool closeIt = false;
    if (askBlankSubject(true, &closeIt)) {
        if (closeIt) finishClose();
        return;
    }
    if (saveGoal()) finishClose();
}

void GoalEditor::deleteGoal()
{
    // Answered No, the window stays with its edits.
    if (!MsgBox::ask(this, QStringLiteral("确定删除该目标、子目标以及与之有关的所有数据吗？"))) return;
    // A goal that was never saved has id 0 and no row of its own to delete, so only the window
    // goes.
    if (currentGoalId > 0) {
        if (GoalsPage* page = GoalsPage::instance()) page->deleteGoal(currentGoalId);
        else GoalStore(Db()).deleteGoal(currentGoalId);
    }
    finishClose();
}

// Closes without the question about unsaved edits. Both flags have to be set before close(), which
// runs closeEvent directly; Qt deletes the window afterwards, so callers do nothing more with it.
void GoalEditor::finishClose()
{
    modified = false;
    closing_ = true;
    close();
}

void GoalEditor::closeEvent(QCloseEvent* event)
{
    // finishClose has set closing_ by now, so the question comes only when the user closes a
    // changed window. No goes on to close and drops the edits, while Cancel or a failed save keeps
    // the window open.
    if (!closing_ && modified) {
        const QMessageBox::StandardButton a =
            MsgBox::show(this, QStringLiteral("信息已经修改是否保存？"), QMessageBox::Information,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (a == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (a == QMessageBox::Yes && !saveGoal()) {
            event->ignore();
            return;
        }
    }
    closing_ = true;
    // The window exists until Qt deletes it, so it gives up its name and a search for "Target"
    // plus the id no longer meets it.
    setObjectName(QStringLiteral("frmTargetClosed"));
    event->accept();
}

void GoalEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // close() runs closeEvent, so Escape also asks about unsaved edits. Escape with a modifier
        // key goes to the base class.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool GoalEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The focus leaving for another field checks the percentage; a window
    // or box taking the focus does not.
    if (watched == percentBox && event->type() == QEvent::FocusOut && !loading_) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) applyPercentText();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- RecordEditor

bool GoalEditor::saveRecord()
{
    // Yes brings the window forward for a new subject and returns false. No gives up the edits and
    // returns true, with modified cleared, so the caller can go on as if nothing were left to
    // save.
    if (subject->text().trimmed().isEmpty()) {
        if (MsgBox::ask(this, QStringLiteral("目标主题不能为空，是否重新填写？"))) {
            show();
            raise();
            subject->setFocus();
            return false;
        }
        modified = false;
        return true;
    }
    return saveGoal();
}

// Tests the same condition that makes saveRecord ask, so a caller can learn beforehand whether the
// blank-subject question would come.
bool GoalEditor::savableAsItStands() const { return !subject->text().trimmed().isEmpty(); }

void GoalEditor::takeDraft(const QVariantMap& fields)
{
    RecordEditor::takeDraft(fields);
    // Restored text is not in the database, so the window counts as changed and closing it asks
    // first.
    modified = true;
}

QString GoalEditor::editorCaption() const
{
    // A goal with the subject 读书 gives "目标编辑：读书"; without one the plain window title is used.
    const QString s = subject->text().trimmed();
    return s.isEmpty() ? windowTitle() : windowTitle() + QStringLiteral("：") + s;
}

void GoalEditor::leaveAccount()
{
    // A changed goal with a subject is saved into the account it belongs to;
    // then the window goes, so nothing of it acts on the next account.
    // Without a subject, or when the save fails, the typed text is kept as a draft.
    saveOrKeep();
    finishClose();
}

// ---------------------------------------------------------------- linked records

void GoalEditor::addLinkedItem(const QString& title, qint64 id, const QDateTime& date1, const QDateTime& date2, int kind)
{
    // The search for an existing row below needs the complete list, or a record still to be read
    // would be listed twice.
    finishLinks();
    QStandardItemModel* model = nullptr;
    if (kind == GoalLinkTask || kind == GoalLinkSchedule) model = taskModel;
    else if (kind == GoalLinkReference || kind == GoalLinkDiary) model = documentModel;
    else if (kind == GoalLinkMemo) model = memoModel;
    if (!model) return;
    // 1899-12-30 is day zero of OLE-style date values, so that day and earlier ones count as no
    // date and give an empty text.
    auto shown = [](const QDateTime& d) { return d.isValid() && d.date().toJulianDay() > QDate(1899, 12, 30).toJulianDay() ? d.toString(kGoalShownMinute) : QString(); };
    // A record already listed is updated instead of added, so saving the same task twice leaves
    // one row. The kind is compared too, because tasks and schedule items share a list but come
    // from different tables, where ids can coincide. A missing date leaves the old cell text.
    for (int r = 0; r < model->rowCount(); ++r) {
        QStandardItem* i = model->item(r, 0);
        if (i->data(RecordIdRole).toLongLong() != id || i->data(KindRole).toInt() != kind) continue;
        i->setText(title);
        if (!shown(date1).isEmpty()) model->item(r, 1)->setText(shown(date1));
        if (!shown(date2).isEmpty()) model->item(r, 2)->setText(shown(date2));
        return;
    }
    GoalLinkRow row;
    // The goal id -1 marks a link that no save has written yet. saveGoal replaces it with the real
    // id, and unlinkSelected leaves the database alone for such a row.
    row.link = {-1, id, 0, kind, {}};
    row.caption = title;
    row.date1 = shown(date1);
    row.date2 = shown(date2);
    addListRow(model, row);
    modified = true;
}

void GoalEditor::addLinkedFromStore(int kind, qint64 id)
{
    SqlQuery q(&Db());
    const QString sql = kind == GoalLinkTask ? QStringLiteral("select rctitle,startdtime,enddtime from mytask where id=?")
                                             : QStringLiteral("select rctitle,startdtime,enddtime from rcmytask where id=?");
    // If the record cannot be read back, nothing is listed.
    if (!RunSql(q, sql, {id}) || q.eof()) return;
    addLinkedItem(q.str(QStringLiteral("rctitle")), id, q.dateTime(QStringLiteral("startdtime")), q.dateTime(QStringLiteral("enddtime")),
                  kind);
}

void GoalEditor::newTask()
{
    Tasks::TaskEditorPresets p;
    // This is 0 for a goal not saved yet. The row that the callback adds carries the link until
    // the goal is saved.
    p.goalId = currentGoalId;
    // The goal's name as the tree shows it, else as this window shows it.
    p.goalPath = goalText();
    p.goalFixed = true;
    // The task may be saved after this window is gone. The QPointer is null then, and the callback
    // does nothing.
    QPointer<GoalEditor> self(this);
    p.afterSave = [self](qint64 id) {
        if (self) self->addLinkedFromStore(GoalLinkTask, id);
    };
    Tasks::NewTaskWith(p);
}

void GoalEditor::newMemo()
{
    Records::NewMemoPresets p;
    p.goalId = currentGoalId;
    p.goalText = goalText();
    p.goalEditor = this;  // the goal is fixed; every save lists the memo here
    QPointer<GoalEditor> self(this);
    // Title and times come with the callback, so unlike a task the memo needs no second read from
    // the database.
    p.onSaved = [self](const QString& title, qint64 id, const QDateTime& created, const QDateTime& updated) {
        if (self) self->addLinkedItem(title, id, created, updated, GoalLinkMemo);
    };
    Records::NewMemo(p);
}

void GoalEditor::newScheduleItem()
{
    ScheduleEditorPresets p;
    p.goalId = currentGoalId;
    // The goal's name as the tree shows it, else as this window shows it.
    p.goalPath = goalText();
    p.goalFixed = true;
    // As with tasks, the callback must not touch this window after it has been deleted.
    QPointer<GoalEditor> self(this);
    p.afterSave = [self](qint64 id) {
        if (self) self->addLinkedFromStore(GoalLinkSchedule, id);
    };
    NewScheduleItemInOwnWindow(p);
}

void GoalEditor::newDocument(int docMode)
{
    const Gtd::DocumentOpeners& docs = Gtd::CurrentDocumentOpeners();
    if (!docs.newForGoal) return;
    QPointer<GoalEditor> self(this);
    docs.newForGoal(docMode, currentGoalId, goalText(),
                    [self](const QString& title, qint64 id, const QDateTime& created, const QDateTime& updated, int kind) {
                        // The kind is taken from the callback and not derived from docMode, so the
                        // row's kind and icon follow what the document editor reports.
                        if (self) self->addLinkedItem(title, id, created, updated, kind);
                    });
}

void GoalEditor::openDocumentRow()
{
    const Gtd::DocumentOpeners& docs = Gtd::CurrentDocumentOpeners();
    const QModelIndex i = documentList->currentIndex();
    if (!docs.open || !i.isValid()) return;
    // The id is on the first column's item, whichever column is current.
    docs.open(documentModel->item(i.row(), 0)->data(RecordIdRole).toLongLong(), this);
}

void GoalEditor::openLinkedRow()
{
    const QModelIndex i = taskList->currentIndex();
    if (!i.isValid()) return;
    QStandardItem* first = taskModel->item(i.row(), 0);
    const qint64 id = first->data(RecordIdRole).toLongLong();
    const int kind = first->data(KindRole).toInt();
    const QString goalName = goalText();
    if (kind == GoalLinkTask) {
        Tasks::TaskEditorPresets p;
        p.goalId = currentGoalId;
        p.goalPath = goalName;
        p.goalFixed = true;
        Tasks::TaskEditorResult res;
        // A false result leaves the row as it was.
        if (!Tasks::RunTaskEditor(this, id, p, &res)) return;
        // The row is brought up to date from the editor's result, without reading the database:
        // progress, subject and deadline change, while the start time cell stays.
        first->setData(res.progress, ProgressRole);
        first->setText(res.subject.trimmed());
        // The due value is a date alone, so it is shown at midnight: 2024-03-05 gives "2024-03-05
        // 00:00:00". Without a due date the cell is emptied.
        taskModel->item(i.row(), 2)->setText(res.hasDue && res.due.isValid()
                                                 ? QDateTime(res.due, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                 : QString());
    } else if (kind == GoalLinkSchedule) {
        ScheduleEditorPresets p;
        p.goalId = currentGoalId;
        p.goalPath = goalName;
        p.goalFixed = true;
        ScheduleEditorResult res;
        if (!RunScheduleEditor(this, id, p, &res)) return;
        first->setData(res.progress, ProgressRole);
        first->setText(res.subject.trimmed());
        taskModel->item(i.row(), 2)->setText(res.end.isValid() ? res.end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
    }
    // addListRow only adds the strike-out, but here progress may also have dropped below 100, so
    // both cases are set. An empty foreground value returns the text to the view's own colour.
    QFont f;
    f.setStrikeOut(first->data(ProgressRole).toInt() == 100);
    first->setFont(f);
    if (f.strikeOut()) first->setForeground(Settings().doneFontColor);
    else first->setData(QVariant(), Qt::ForegroundRole);
}

void GoalEditor::unlinkSelected(QTreeView* list)
{
    // The remaining rows are read before the current row is looked up, so none is added while the
    // removal is under way.
    finishLinks();
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    const QModelIndex i = list->currentIndex();
    if (!model || !i.isValid()) return;
    QStandardItem* first = model->item(i.row(), 0);
    const qint64 id = first->data(RecordIdRole).toLongLong();
    const int kind = first->data(KindRole).toInt();
    // A row this editor added and no save wrote yet links nothing.
    if (first->data(GoalIdRole).toLongLong() != -1) GoalStore(Db()).unlink(kind, id);
    // A stored link is taken off in the database at once and not at the next save, so the window
    // is not marked as modified.
    model->removeRow(i.row());
}

void GoalEditor::addContacts()
{
    finishLinks();
    // The chooser starts with the contacts now shown and hands back the full new selection in the
    // same list. That is why the model is emptied and refilled rather than added to; cancelling
    // leaves it alone.
    QVector<PickerContact> chosen;
    for (int r = 0; r < contactModel->rowCount(); ++r)
        chosen.append({contactModel->item(r, 0)->data(RecordIdRole).toLongLong(), contactModel->item(r, 0)->text(), 2});
    if (!Contacts::ChooseContacts(this, chosen)) return;
    contactModel->removeRows(0, contactModel->rowCount());
    for (const PickerContact& c : std::as_const(chosen)) {
        auto* item = new QStandardItem(goalContactIcon(), c.name);
        item->setData(c.keyid, RecordIdRole);
        contactModel->appendRow(item);
    }
    // Nothing is written yet: this flag tells the next saveGoal that the contacts differ from the
    // stored ones.
    contactsChanged_ = true;
    modified = true;
}

void GoalEditor::removeContacts()
{
    finishLinks();
    QListView* list = goalContactView(this);
    if (!list) return;
    QList<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedIndexes()) rows.append(i.row());
    // Rows are removed from the bottom up, because each removal moves the rows below it: taking
    // out row 1 first would turn row 3 into row 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : std::as_const(rows)) contactModel->removeRow(r);
    // With nothing selected the window stays unmodified.
    if (!rows.isEmpty()) {
        contactsChanged_ = true;
        modified = true;
    }
}

void GoalEditor::openContact()
{
    QListView* list = goalContactView(this);
    if (!list || !list->currentIndex().isValid()) return;
    Contacts::OpenContactEditor(contactModel->item(list->currentIndex().row(), 0)->data(RecordIdRole).toLongLong());
}

// ---------------------------------------------------------------- picture

void GoalEditor::addPicture(const QString& path)
{
    // A path that is no file, or a file Qt cannot decode, leaves the present picture in place.
    if (!QFileInfo(path).isFile()) return;
    const QImage img(path);
    if (img.isNull()) return;
    // No field bit is set for a picture. The path itself goes to the store with the next save,
    // which clears it on success.
    newPicturePath = path;
    showPicture(img);
    dreamBoard->setVisible(true);
    modified = true;
}

// For a stored goal the picture is cleared in the database at once, so the window is not marked as
// modified. A goal with id 0 has only the chosen path to forget.
void GoalEditor::removePicture()
{
    newPicturePath.clear();
    if (currentGoalId > 0) GoalStore(Db()).clearPicture(currentGoalId);
    // Unticking the box would raise toggled and mark the dream board field as changed, so its
    // signals are blocked until this method ends.
    const QSignalBlocker block(dreamBoard);
    dreamBoard->setChecked(false);
    dreamBoard->setVisible(false);
    picture->setPixmap(defaultPicture_);
}
