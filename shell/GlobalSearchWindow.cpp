/*
 * Searches the records of the open account by keyword and kind, lists the hits and opens one on
 * request. runSearch() passes the ticked kinds to GlobalSearch and puts the result in model_, from
 * which openCurrentHit() takes a row for openHit(). Hits are valid only for the account they came
 * from, so they are cleared when the connection changes or the account closes, and a search during
 * which that happens throws its result away. Windows stay live during a search, so state can
 * change between its steps.
 */
#include "shell/GlobalSearchWindow.h"
#include "core/TypedFields.h"

#include "core/ChangeNotices.h"

#include "core/AccountState.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/MsgBox.h"
#include "platform/WindowPlacement.h"
#include "core/LongWork.h"
#include "core/ModuleRegistry.h"
#include "shell/SearchResultModel.h"
#include "core/PasswordPromptDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself if the window is destroyed, so showShared() then builds a new
// one instead of using a dangling pointer.
QPointer<GlobalSearchWindow> g_searchWindow;

// Describes one kind's check box. The box is offered when module is empty, or when either that
// module or the tool is registered.
struct KindBox {
    SearchKind kind;
    const char* caption;
    int row;
    // The module whose records the kind searches; none for attachments and
    // labels, which every account has.
    std::optional<ViewKind> module;
    // A tool that brings those records as well (the collector windows make
    // in-basket items before the in-basket page exists).
    std::optional<ModuleTool> tool = std::nullopt;
};

// Two rows of kinds, as the window shows them.
const KindBox kKindBoxes[] = {
    {SearchKind::InBasket, "工作篮", 0, ViewKind::InBasket, ModuleTool::Collector},      {SearchKind::Schedule, "日程", 0, ViewKind::Schedule},
    {SearchKind::Task, "任务", 0, ViewKind::Task},          {SearchKind::Contact, "人脉", 0, ViewKind::Contact},
    {SearchKind::Document, "日记资料", 0, ViewKind::Document, ModuleTool::ArticleEditor}, {SearchKind::Sayings, "墨舟资讯", 1, ViewKind::Sayings},
    {SearchKind::Memo, "备忘录", 1, ViewKind::Memo},        {SearchKind::Attachment, "附件", 1, std::nullopt},
    {SearchKind::Goal, "目标", 1, ViewKind::Goal},          {SearchKind::Label, "标签", 1, std::nullopt},
};

} // namespace

GlobalSearchWindow::GlobalSearchWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("墨舟－综合搜索"));
    const QString icon = AppDir() + QStringLiteral("res/image/查找.ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    auto* keywordLabel = new QLabel(QStringLiteral("关键字"), this);
    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("Edit1"));
    TypedFields::markUsedAtOnce(searchEdit);
    keywordLabel->setBuddy(searchEdit);
    searchButton = new QPushButton(QStringLiteral("搜索"), this);
    searchButton->setObjectName(QStringLiteral("Button1"));
    auto* keywordRow = new QHBoxLayout;
    keywordRow->addWidget(keywordLabel);
    keywordRow->addWidget(searchEdit, 1);
    keywordRow->addWidget(searchButton);

    allKindsCheck = new QCheckBox(QStringLiteral("全选"), this);
    allKindsCheck->setObjectName(QStringLiteral("CheckBox9"));
    auto* kinds = new QGridLayout;
    kinds->addWidget(allKindsCheck, 0, 0);
    int column[2] = {1, 1};
    // Only the kinds of modules that are built are offered, and they start
    // ticked, so a first search looks everywhere it can.
    for (const KindBox& k : kKindBoxes) {
        // For example, 工作篮 appears if the in-basket module or the collector tool exists, and 附件
        // always appears because it has no module.
        if (k.module && !ModuleRegistry::has(*k.module) && !(k.tool && ModuleRegistry::hasTool(*k.tool))) continue;
        auto* box = new QCheckBox(QString::fromUtf8(k.caption), this);
        box->setChecked(true);
        kindBoxes_.append({k.kind, box});
        // Each row counts its own columns, starting at 1 because 全选 occupies column 0 of the first
        // row. A skipped kind takes no column, so no gap is left. With all ten kinds, both rows
        // fill columns 1 to 5, and column 6 takes the spare width.
        kinds->addWidget(box, k.row, column[k.row]++);
    }
    allKindsCheck->setChecked(true);
    kinds->setColumnStretch(6, 1);

    model_ = new SearchResultModel(this);
    hitList = new QTableView(this);
    hitList->setObjectName(QStringLiteral("ListView1"));
    hitList->setModel(model_);
    hitList->setSelectionBehavior(QAbstractItemView::SelectRows);
    hitList->setSelectionMode(QAbstractItemView::SingleSelection);
    hitList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hitList->setShowGrid(false);
    hitList->setWordWrap(false);
    hitList->verticalHeader()->hide();
    hitList->verticalHeader()->setDefaultSectionSize(hitList->fontMetrics().height() + 6);
    hitList->horizontalHeader()->setHighlightSections(false);
    hitList->setColumnWidth(0, 300);
    hitList->setColumnWidth(1, 100);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("searchStatus"));
    statusLabel->setWordWrap(true);
    statusLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(keywordRow);
    layout->addLayout(kinds);
    layout->addWidget(hitList, 1);
    layout->addWidget(statusLabel);
    resize(460, 420);

    connect(searchButton, &QPushButton::clicked, this, &GlobalSearchWindow::runSearch);
    connect(searchEdit, &QLineEdit::returnPressed, this, &GlobalSearchWindow::runSearch);
    // clicked comes only from the user, unlike toggled, so the setChecked() call above does not
    // run the slot.
    connect(allKindsCheck, &QCheckBox::clicked, this, &GlobalSearchWindow::allKindsCheckClicked);
    connect(hitList, &QTableView::doubleClicked, this, &GlobalSearchWindow::openCurrentHit);

    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    // With the window as the shortcut's context, Escape hides it wherever the focus is inside, the
    // list and the keyword box included.
    esc->setShortcutContext(Qt::WindowShortcut);
    connect(esc, &QAction::triggered, this, &QWidget::hide);
    addAction(esc);

    // Hits name records of the account they were found in: they go when the
    // connection moves to another account or closes.
    if (DataModule* data = DataModule::instance())
        connect(data, &DataModule::connectionChanged, this, &GlobalSearchWindow::clearResults);
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &GlobalSearchWindow::clearResults);
}

GlobalSearchWindow::~GlobalSearchWindow() = default;

GlobalSearchWindow* GlobalSearchWindow::shared() { return g_searchWindow; }

// The window has no parent, and closing only hides it since delete-on-close is not set. It is
// centred only when created, so a later call leaves it where the user moved it.
GlobalSearchWindow* GlobalSearchWindow::showShared()
{
    if (!g_searchWindow) {
        g_searchWindow = new GlobalSearchWindow;
        CentreOnMainWindow(g_searchWindow);
    }
    g_searchWindow->show();
    g_searchWindow->raise();
    g_searchWindow->activateWindow();
    return g_searchWindow;
}

// Gives nullptr for a kind that was not offered because its module and tool are absent; callers
// must test for that.
QCheckBox* GlobalSearchWindow::kindBox(SearchKind kind) const
{
    for (const auto& [k, box] : kindBoxes_)
        if (k == kind) return box;
    return nullptr;
}

SearchKinds GlobalSearchWindow::checkedKinds() const
{
    SearchKinds kinds;
    for (const auto& [k, box] : kindBoxes_)
        if (box->isChecked()) kinds |= k;
    return kinds;
}

// The copying goes one way: unticking a single kind afterwards leaves 全选 as it is. The search
// looks at the kind boxes alone, never at 全选.
void GlobalSearchWindow::allKindsCheckClicked()
{
    for (const auto& [k, box] : kindBoxes_) box->setChecked(allKindsCheck->isChecked());
}

void GlobalSearchWindow::clearResults()
{
    model_->clear();
    statusLabel->hide();
}

void GlobalSearchWindow::runSearch()
{
    // The old hits go first, so they are gone even when no kind is ticked or the account closes
    // during the search.
    model_->clear();
    const SearchKinds kinds = checkedKinds();
    if (!kinds) {
        MsgBox::info(this, QStringLiteral("请至少勾选一种要搜索的内容！"));
        return;
    }
    statusLabel->hide();
    // A search of a large account shows its progress with 取消 and keeps the
    // windows painting; a cancelled one lists what it found so far, and says so.
    LongWork work(this, QStringLiteral("正在搜索“%1”……").arg(searchEdit->text().trimmed()), 0, true);
    bool accountGone = false;
    const auto gone = [&accountGone] { accountGone = true; };
    // The lambda holds a reference to the local accountGone, so both connections must be cut
    // before this method returns; otherwise a later signal would write to a dead variable.
    const QMetaObject::Connection closing = connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, gone);
    // Stays empty when there is no DataModule; disconnecting an empty connection does nothing.
    QMetaObject::Connection moved;
    if (DataModule* data = DataModule::instance())
        moved = connect(data, &DataModule::connectionChanged, this, gone);
    GlobalSearch search(Db());
    // The dialog shows before the first row is read when there are many.
    work.showNowIfLong(search.rowsToSearch(kinds));
    // The account may close while the windows run: asked after they ran.
    search.setKeepGoing([&] {
        // step() must run first, since it is what lets the windows run and so may set accountGone.
        // Written as one && with accountGone in front, it would test the state from before the
        // step.
        const bool go = work.step(0);
        return go && !accountGone;
    });
    const QVector<SearchHit> hits = search.run(searchEdit->text(), kinds);
    disconnect(closing);
    disconnect(moved);
    work.finish();
    // Hits of an account that closed meanwhile name nothing any more.
    if (accountGone) return;
    model_->setHits(hits);
    // The hits are already listed here, so a cancelled search keeps what it found and only adds
    // the note below the list.
    if (!search.stopped()) return;
    statusLabel->setText(hits.isEmpty() ? QStringLiteral("搜索已取消，没有列出任何结果。")
                                   : QStringLiteral("搜索已取消：只列出了取消前找到的 %1 项，结果不完整。").arg(hits.size()));
    statusLabel->show();
}

void GlobalSearchWindow::openCurrentHit()
{
    const QModelIndex current = hitList->currentIndex();
    // The current index can outlive the selection, for example after the row is deselected with
    // Ctrl, so being current is not enough to open a hit.
    if (!current.isValid() || !hitList->selectionModel()->isRowSelected(current.row(), QModelIndex())) return;
    const SearchHit* hit = model_->hit(current.row());
    if (!hit) return;
    const SearchHit copy = *hit; // the list may be cleared while an editor opens
    openHit(copy);
}

// Checks in turn that the hit has an id, that its type has a target and that an opener is
// registered for that target. Only then is a password asked for, so the user is never prompted for
// something that could not be opened. A false covers a cancelled prompt and a wrong password too.
bool GlobalSearchWindow::openHit(const SearchHit& hit)
{
    if (!hit.hasId) return false;
    const std::optional<SearchTarget> target = GlobalSearch::targetOf(hit.type);
    if (!target) return false;
    const GlobalSearch::Opener open = GlobalSearch::opener(*target);
    if (!open) return false;

    if (*target == SearchTarget::Document) {
        bool flag = hit.docFlag;
        QString marker = hit.docMarker;
        // An attachment hit does not use the protection values it carries; those of its document
        // are read from the database by the hit's id.
        if (hit.type == HitType::DocumentAttachment) {
            flag = false;
            marker.clear();
            GlobalSearch::readDocumentProtection(Db(), hit.id, flag, marker);
        }
        // A document is protected by its protection marker.
        if (!marker.isEmpty()) {
            QString entry;
            if (!PasswordPromptDialog::ask(this, QStringLiteral("当前打开账户:") + QFileInfo(Account().currentDbFile).fileName(),
                                   entry))
                return false;
            if (!GlobalSearch::documentPasswordMatches(entry)) {
                MsgBox::warn(this, QStringLiteral("密码不正确！"));
                return false;
            }
        }
    }
    open(hit.id);
    return true;
}
