// The documents view's data: loading the references and the diary, the
// lists, the calendar marks and labels, finding, selection and preview,
// opening, and the changes made elsewhere.
#include "documents/DocumentsPage.h"

#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/Help.h"
#include "core/InternalLink.h"
#include "core/MainWindowCommands.h"
#include "core/MonthMenu.h"
#include "core/ReadInTurns.h"
#include "core/SettingsEvents.h"
#include "core/DataModule.h"
#include "documents/DocFileTransfer.h"
#include "documents/DocIcons.h"
#include "documents/DocListModel.h"
#include "documents/DocPreviewPane.h"
#include "documents/DocTreeModel.h"
#include "documents/DocViewReader.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentTreeStore.h"
#include "documents/Documents.h"
#include "documents/ArticleEditor.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/TitledQuestion.h"
#include "platform/StatementWatch.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

#include <QLabel>
#include <QSplitter>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTimer>

// Named, not anonymous: DocumentsPage::TreesBuild, a class
// the header declares, holds these types.
namespace DocumentsPageDetail {

// The caption is also the key a month is found by: diaryMonthOf and getDiaryMonthNode compare
// captions, and diaryMonthNumber turns one back into its number, so all of them must take it from
// ChineseMonthName.
QString diaryMonthCaption(int month) { return ChineseMonthName(month); }

// Tries the twelve captions in turn. A caption that is no month gives 0, so diaryNodeLess puts it
// before the first month.
int diaryMonthNumber(const QString& caption)
{
    for (int m = 1; m <= 12; ++m)
        if (caption == ChineseMonthName(m)) return m;
    return 0;
}

// The day at the start of a diary entry's caption: 0 for a short caption,
// 31 when its first two characters are no number.
int diaryEntryDay(const QString& caption)
{
    if (caption.size() < 2) return 0;
    bool ok = false;
    // A caption starting with "05" gives 5. The 31 for unreadable text sends such an entry to the
    // end of its month, beside those of the 31st.
    const int d = caption.left(2).toInt(&ok);
    return ok ? d : 31;
}

// The order of the diary tree at every level.
bool diaryNodeLess(const DocNode* a, const DocNode* b)
{
    // Depth 1 holds the years, depth 2 the months, anything deeper the entries. The depth of a
    // decides for both nodes, so a and b must stand at the same level. Years compare as text,
    // which is the order of their numbers while they have four digits.
    const int depth = a->depth();
    if (depth == 1) return a->caption() < b->caption();
    if (depth == 2) return diaryMonthNumber(a->caption()) < diaryMonthNumber(b->caption());
    return diaryEntryDay(a->caption()) < diaryEntryDay(b->caption());
}

// The record of a row, written into rec (a fresh one: no temporary record
// is made and copied, once per node of large trees).
void fillRecordOf(const DocViewRow& r, ItemRecord& q)
{
    // Ids are kept as decimal text in the records, and the lookups in trees and list compare that
    // text; a number has to go through QString::number first.
    q.id = QString::number(r.id);
    q.nodeType = r.group ? QStringLiteral("1") : QStringLiteral("2");
    q.isProtected = r.flag;
    // For a group protectText is left as it was, one reason why q should be a fresh record.
    if (!r.group) q.protectText = r.marker;
    q.level = r.level;
    q.kind = r.docMode;
}

// Makes a tree node without a parent; the caller links it. The title is moved out of r, so a
// caller that still needs it must copy the row first, as applyDocumentChange does.
std::unique_ptr<DocNode> nodeOf(DocViewRow& r, int image)
{
    auto n = std::make_unique<DocNode>();
    // A row can come with an empty title and the stored form in titleHex instead; that form is
    // then handed to the node as it is.
    if (r.title.isEmpty() && !r.titleHex.isEmpty()) n->setStoredCaption(r.titleHex);
    else n->setCaption(std::move(r.title));
    n->image = image;
    n->hasRecord = true;
    fillRecordOf(r, n->rec);
    n->created = r.created;
    n->updated = r.updated;
    n->docMode = r.docMode;
    n->order = r.order;
    return n;
}

// The month node of date below the diary root, made when missing (no model
// signals: while the tree is built).
DocNode* diaryMonthOf(DocNode* root, const QDate& date, bool* added)
{
    // An invalid date formats as empty text, so its entries gather under a year node captioned
    // with the bare suffix.
    const QString year = date.toString(QStringLiteral("yyyy")) + QStringLiteral("年");
    const QString month = diaryMonthCaption(date.month());
    DocNode* y = nullptr;
    for (auto& c : root->children)
        if (c->caption() == year) {
            y = c.get();
            break;
        }
    if (!y) {
        auto n = std::make_unique<DocNode>();
        n->setCaption(year);
        n->image = 1;
        // The parent link is set by hand here, since no model does it. The raw pointer is taken
        // before the node is moved into children and stays good, as the vector holds owning
        // pointers and not the nodes.
        n->parent = root;
        y = n.get();
        root->children.push_back(std::move(n));
        if (added) *added = true;
    }
    for (auto& c : y->children)
        if (c->caption() == month) return c.get();
    auto n = std::make_unique<DocNode>();
    n->setCaption(month);
    n->image = 1;
    n->parent = y;
    DocNode* m = n.get();
    y->children.push_back(std::move(n));
    if (added) *added = true;
    return m;
}

// The picture of a list row: 2 without a marker, 3 with a marker and the flag set, 4 with a marker
// alone. The trees choose theirs differently: 2 or 3 for references, 7 or 8 for diary entries.
int imageOfListRow(const DocViewRow& r)
{
    if (r.marker.isEmpty()) return 2;
    return r.flag ? 3 : 4;
}

// The references tree built row by row, the rows in tree order (by level
// first: a parent comes before its members).
class ReferenceTreeBuild {
public:
    ReferenceTreeBuild() : top_(std::make_unique<DocNode>())
    {
        top_->setCaption(QStringLiteral("参考资料"));
        top_->image = 0;
        top_->hasRecord = true;
        // The id "0" stands for the root of the references. findNodeById, targetFolder and reload
        // test for it, so it must not change here alone.
        top_->rec.id = QStringLiteral("0");
        top_->rec.nodeType = QStringLiteral("1");
    }
    void add(DocViewRow& r)
    {
        DocNode* parent = top_.get();
        if (r.level > 1) {
            // A parent counts only when it is already in and stands exactly one level up;
            // otherwise the row goes below the root, so no row is lost. A level 3 row naming a
            // parent at depth 1 fails the test, as 1 is not 3 - 1, and is put under the root.
            DocNode* p = byId_.value(r.parentId, nullptr);
            if (p && p->depth() == r.level - 1) parent = p;
        }
        auto n = nodeOf(r, r.group ? 1 : (r.marker.isEmpty() ? 2 : 3));
        n->parent = parent;
        DocNode* raw = n.get();
        parent->children.push_back(std::move(n));
        // With a repeated id the first row stays the one that members are attached to; the later
        // one still gets its own node.
        if (!byId_.contains(r.id)) byId_.insert(r.id, raw);
    }
    // Gives the tree away and leaves the builder without a root, so add must not be called
    // afterwards.
    std::unique_ptr<DocNode> take() { return std::move(top_); }

private:
    std::unique_ptr<DocNode> top_;
    QHash<qint64, DocNode*> byId_;
};

// The diary tree built row by row, the rows by createdate: years, months,
// entries, put in their order once every row is in.
class DiaryTreeBuild {
public:
    DiaryTreeBuild() : top_(std::make_unique<DocNode>())
    {
        top_->setCaption(QStringLiteral("墨舟日志"));
        top_->image = 0;
    }
    void add(DocViewRow& r)
    {
        // The month node of the row before is looked up again only when
        // the month changes.
        const QDate day = r.created.day();
        // One number per month: December 2023 is 2023 * 12 + 12 = 24288 and January 2024 is 24289,
        // so neighbouring years do not collide. An invalid day gives -2, distinct from the
        // starting value -1.
        const int key = day.isValid() ? day.year() * 12 + day.month() : -2;
        if (!month_ || key != monthKey_) {
            // The rows come by creation date, so the entries of one month follow each other and
            // this lookup through the root's children runs about once per month, not once per
            // entry.
            month_ = diaryMonthOf(top_.get(), day, nullptr);
            monthKey_ = key;
        }
        auto n = nodeOf(r, r.marker.isEmpty() ? 7 : 8);
        n->parent = month_;
        month_->children.push_back(std::move(n));
    }
    std::unique_ptr<DocNode> take()
    {
        DocNode* root = top_.get();
        // Years and months in diaryNodeLess order; the entries of a month by
        // the day of their captions, each caption read once.
        for (auto& year : root->children)
            for (auto& m : year->children) {
                // The nodes are moved out into pairs of day and node, leaving empty slots in
                // children that the loop below fills again. Nothing may read m->children in
                // between.
                std::vector<std::pair<int, std::unique_ptr<DocNode>>> keyed;
                keyed.reserve(m->children.size());
                for (auto& e : m->children) keyed.emplace_back(diaryEntryDay(e->caption()), std::move(e));
                // Stable, so entries of the same day keep the order in which they were read, which
                // is by creation.
                std::stable_sort(keyed.begin(), keyed.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (size_t i = 0; i < keyed.size(); ++i) m->children[i] = std::move(keyed[i].second);
            }
        const auto less = [](const std::unique_ptr<DocNode>& a, const std::unique_ptr<DocNode>& b) {
            return diaryNodeLess(a.get(), b.get());
        };
        // The years are sorted first, then the months inside each; the entries are in order
        // already and are not touched again.
        std::stable_sort(root->children.begin(), root->children.end(), less);
        for (auto& year : root->children) std::stable_sort(year->children.begin(), year->children.end(), less);
        // month_ points into the tree being given away, so it is cleared before the tree leaves.
        month_ = nullptr;
        return std::move(top_);
    }

private:
    std::unique_ptr<DocNode> top_;
    DocNode* month_ = nullptr;
    int monthKey_ = -1;
};

} // namespace DocumentsPageDetail
using namespace DocumentsPageDetail;

// Both trees read and built over turns of the event loop: the rows read,
// then the references and the diary built a step of rows at a time, then
// the diary's years and months put in order (a turn of its own).
struct DocumentsPage::TreesBuild {
    // Holds everything that has to survive from one turn to the next: the reader, the two
    // half-built trees, the finished roots and the phase. readTreesInTurns keeps it alive through
    // a shared pointer.
    explicit TreesBuild(Database& db) : read(db) {}
    DocViewReader::TreesRead read;
    ReferenceTreeBuild references;
    DiaryTreeBuild diary;
    std::unique_ptr<DocNode> referenceTop, diaryTop;
    // The phases run in this order and none is repeated; step moves on when the current one
    // reports that it is through.
    enum class Phase { Read, References, Diary, Order } phase = Phase::Read;

    // True once both trees are built; ends the turn between the phases.
    bool step(int rows, ReadInTurns& turns)
    {
        switch (phase) {
        case Phase::Read:
            // The phase changes but the function still returns false, so building starts with the
            // next call, with its own allowance of rows.
            if (read.step(rows)) phase = Phase::References;
            return false;
        case Phase::References:
            if (read.eachReference([this](DocViewRow& r) { references.add(r); }, rows)) {
                // The references need no sorting after the last row, so their tree is taken at
                // once. The diary still has to be sorted and gets a further phase for that.
                referenceTop = references.take();
                phase = Phase::Diary;
            }
            return false;
        case Phase::Diary:
            if (read.eachDiaryEntry([this](DocViewRow& r) { diary.add(r); }, rows)) {
                phase = Phase::Order;
                // Sorting the diary is not divided into steps of rows. Ending the turn here lets
                // events be handled before it starts.
                turns.endTurn();
            }
            return false;
        case Phase::Order: diaryTop = diary.take(); return true;
        }
        return true;
    }
};


// ---- Loading ---------------------------------------------------------------------

void DocumentsPage::firstLoad()
{
    // Both perSwitch and showEvent come here, and loaded_ stays false while the trees are read
    // over turns. Without the second test a page shown again meanwhile would start a second read.
    if (loaded_ || treesRead_->running()) return;
    // Laid out before any reading, since in the case of many documents the page is visible while
    // they are read.
    applyOpeningLayout();
    // Many documents are read over turns of the event loop, the page shown
    // meanwhile.
    if (Db().isOpen() && ReadInTurns::takesTurns(DocViewReader::TreesRead::count(Db()))) {
        readTreesInTurns();
        return;
    }
    const ReadBound bound(ReadInTurns::kCountedFirst);
    DocViewReader::TreesRead read(Db());
    // With few documents, or with the database not open, everything is done before this returns,
    // so loaded_ is set by then. On the other path it is set later, by the finishing step of
    // readTreesInTurns.
    showFirstRead(read);
}

bool DocumentsPage::loading() const { return treesRead_->running(); }

void DocumentsPage::applyOpeningLayout()
{
    // Until the trees are shown (showFirstRead).
    creating_ = true;
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("DForm");
    // At least 200, and wide enough for the month buttons and the whole date.
    const int leftMinimum = qMax(200, leftPanel->minimumSizeHint().width());
    leftPanel->setMinimumWidth(leftMinimum);
    // The saved width gives way to the minimum: with nothing saved, 174 is below the floor of 200,
    // so the panel opens at 200 or wider.
    const int leftWidth = ini.readInteger(section, QStringLiteral("LEFTWidth"), 174);
    if (auto* split = findChild<QSplitter*>(QStringLiteral("mainSplitter")))
        split->setSizes({qMax(leftMinimum, leftWidth), 800});
    // The upper part gets the saved height, at least 16, and the lower the rest, at least 100.
    // With a height of 600 and nothing saved that is 163 and 437.
    const int height = ini.readInteger(section, QStringLiteral("ViewHeight"), 163);
    if (auto* right = findChild<QSplitter*>(QStringLiteral("rightSplitter")))
        right->setSizes({qMax(16, height), qMax(100, right->height() - height)});
    setViewStyle(ini.readInteger(section, QStringLiteral("ViewType"), 0));
    applyWeekStart(ini.readInteger(QStringLiteral("TASK"), QStringLiteral("WeekStart"), 1));
    unlocked_ = false;
    listModel_->setSort(1, true);
    // The signals are held back so that setting the first tab is not taken for the user changing
    // it, at a moment when the trees have not been read.
    treeTabs->blockSignals(true);
    treeTabs->setCurrentIndex(0);
    treeTabs->blockSignals(false);
}

void DocumentsPage::readTreesInTurns()
{
    // Shared by the two callbacks below: the first advances the build, the second takes the
    // finished trees out of it.
    auto build = std::make_shared<TreesBuild>(Db());
    treesRead_->start([this, build](int rows) { return build->step(rows, *treesRead_); },
                      [this, build] {
                          // Both models receive their trees before showTreesRead, which expands
                          // the roots and therefore needs them in place.
                          refModel_->reset(std::move(build->referenceTop));
                          diaryModel_->reset(std::move(build->diaryTop));
                          // This sets loaded_, and it must come before the notices are handled:
                          // refreshFromNotices takes the waiting notices and then returns without
                          // applying them while loaded_ is false.
                          showTreesRead();
                          // Documents saved meanwhile: each is put in place
                          // from its row (the read may have seen it or not).
                          if (!noticed_.isEmpty()) refreshFromNotices();
                      });
}

void DocumentsPage::showFirstRead(DocViewReader::TreesRead& read)
{
    loadDiary(read);
    loadReferences(read);
    showTreesRead();
}

// The common end of both ways of loading. The order matters: loaded_ is set once both trees are in
// their models, and creating_ falls only after the calendar has been set.
void DocumentsPage::showTreesRead()
{
    referenceTree->expand(refModel_->indexOf(refModel_->top()));
    diaryTree->expand(diaryModel_->indexOf(diaryModel_->top()));
    loaded_ = true;
    // The calendar on today: the documents of this month are listed.
    calendar->setDate(Clock::today());
    // Until here onCalendarChange sees creating_ and lists the whole month; from now on a change
    // of date lists a day or a week.
    creating_ = false;
    refreshTagList();
}

void DocumentsPage::perSwitch()
{
    if (!loaded_) firstLoad();
}

void DocumentsPage::showEvent(QShowEvent* event)
{
    ModuleView::showEvent(event);
    if (!loaded_) firstLoad();
}

void DocumentsPage::hideEvent(QHideEvent* event)
{
    // Leaving the view locks the protected pages again.
    preview->lockAgain();
    // Forgets that a password was given for a selection of several rows, so onListSelection asks
    // again after the view is left.
    unlocked_ = false;
    ModuleView::hideEvent(event);
}

// Takes the document out of the selection in both trees and in the list. In the trees the whole
// selection is cleared when the document is the current node; in the list just its row is
// deselected.
void DocumentsPage::dropSelectionOf(qint64 id)
{
    const QString key = QString::number(id);
    // A counter and not a flag, because guarded calls nest: refreshFromNotices holds it while
    // relist, further down, raises it again in listNodeChildren. onListSelection does nothing
    // while it is above zero.
    ++selectionGuard_;
    if (DocNode* n = selectedReference(); n && n->hasRecord && n->rec.id == key) referenceTree->selectionModel()->clear();
    if (DocNode* n = selectedDiaryNode(); n && n->hasRecord && n->rec.id == key) diaryTree->selectionModel()->clear();
    const int row = listModel_->rowOfId(key);
    if (row >= 0)
        listIcons->selectionModel()->select(listModel_->index(row, 0),
                                            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    --selectionGuard_;
}

void DocumentsPage::applyWeekStart(int weekStart)
{
    // Brings any number into 0 to 6. The remainder of a negative number is negative in C++, so 7
    // is added and the remainder taken again: -1 gives 6, 7 gives 0, 8 gives 1.
    calendar->setStartWeek(((weekStart % 7) + 7) % 7);
}

void DocumentsPage::loadReferences(DocViewReader::TreesRead& read)
{
    ReferenceTreeBuild build;
    read.eachReference([&build](DocViewRow& r) { build.add(r); });
    refModel_->reset(build.take());
}

void DocumentsPage::loadDiary(DocViewReader::TreesRead& read)
{
    DiaryTreeBuild build;
    read.eachDiaryEntry([&build](DocViewRow& r) { build.add(r); });
    diaryModel_->reset(build.take());
}

// Reads both trees again and puts back what was open and which reference was current. The reset
// replaces every node, so the state is kept as ids and captions; a DocNode pointer from before
// must not be used after it.
void DocumentsPage::reload()
{
    const QString refId = selectedReference() ? selectedReference()->rec.id : QString();
    QSet<QString> expanded;
    refModel_->forEach([&](DocNode* n) {
        // The root is left out, as it is expanded again in any case.
        if (n->parent && referenceTree->isExpanded(refModel_->indexOf(n))) expanded.insert(n->rec.id);
    });
    QSet<QString> diaryOpen;
    diaryModel_->forEach([&](DocNode* n) {
        // Year and month nodes have no record and so no id. Parent caption and own caption
        // together form the key, which keeps the same month of two years apart.
        if (n->parent && !n->hasRecord && diaryTree->isExpanded(diaryModel_->indexOf(n)))
            diaryOpen.insert(n->parent->caption() + QLatin1Char('/') + n->caption());
    });
    // The resets disturb the selection; the guard keeps onListSelection from acting on it until
    // the current reference is set again.
    ++selectionGuard_;
    {
        DocViewReader::TreesRead read(Db());
        loadReferences(read);
        loadDiary(read);
    }
    referenceTree->expand(refModel_->indexOf(refModel_->top()));
    refModel_->forEach([&](DocNode* n) {
        if (n->parent && expanded.contains(n->rec.id)) referenceTree->expand(refModel_->indexOf(n));
    });
    diaryTree->expand(diaryModel_->indexOf(diaryModel_->top()));
    diaryModel_->forEach([&](DocNode* n) {
        if (n->parent && !n->hasRecord && diaryOpen.contains(n->parent->caption() + QLatin1Char('/') + n->caption()))
            diaryTree->expand(diaryModel_->indexOf(n));
    });
    // The root is taken directly for "0". A reference that has gone is not found, and then nothing
    // is made current.
    DocNode* sel = refId == QLatin1String("0") ? refModel_->top() : refModel_->findById(refId);
    if (sel) referenceTree->setCurrentIndex(refModel_->indexOf(sel));
    --selectionGuard_;
    // After the guard is released and the selection is back, because for a reference group relist
    // takes its rows from the selected node.
    relist();
    markDocumentDays();
    refreshTagList();
}

void DocumentsPage::relist()
{
    // The list shows what it showed, read again.
    switch (listSource_) {
    // listSource_ tells where the list came from: 0 a reference group, 1 a diary year, month or
    // root, 2 the calendar, 3 a label. Whoever fills the list from a new source must set it, or a
    // later refresh brings back the wrong rows.
    case 0: {
        DocNode* sel = selectedReference();
        if (sel && sel->isGroup()) setListFromGroup(sel);
        else listModel_->clear();
        break;
    }
    case 1:
        // With a diary entry or nothing selected, the years below the root are listed.
        showDiaryNode(selectedDiaryNode() && !selectedDiaryNode()->hasRecord ? selectedDiaryNode() : diaryModel_->top());
        break;
    case 2: {
        const QDate d = calendar->getSelectedDate();
        fillList(calendarKind_ == 0 ? DocViewReader(Db()).month(d)
                 : calendarKind_ == 1 ? DocViewReader(Db()).day(d)
                                      : DocViewReader(Db()).week(d),
                 true);
        break;
    }
    default:
        // Reads the current label again; with no current label the list stays as it is.
        onLabelChosen();
        break;
    }
}

// ---- Lists -----------------------------------------------------------------------

void DocumentsPage::listNodeChildren(const DocNode* parent, bool recordsOnly)
{
    std::vector<DocListItem> items;
    items.reserve(parent->children.size());
    int pos = 0;
    for (const auto& c : parent->children) {
        if (c->hasRecord || !recordsOnly) {
            DocListItem i;
            i.caption = c->caption();
            i.image = c->image;
            if (c->hasRecord) {
                i.hasRecord = true;
                i.rec = c->rec;
                i.rec.listIndex = pos;
                i.createdText = DocListModel::timeText(c->created);
                i.modifiedText = DocListModel::timeText(c->updated);
            }
            items.push_back(std::move(i));
        }
        // Counts skipped children as well, so listIndex is the place among all the parent's
        // children and not the row in the list.
        ++pos;
    }
    // Replacing the items changes the selection, which must not be taken for a choice by the user
    // and start a preview or a password prompt.
    ++selectionGuard_;
    listModel_->setItems(std::move(items));
    --selectionGuard_;
    listModel_->setSort(1, true);
    listModel_->sortItems();
}

void DocumentsPage::setListFromGroup(DocNode* group)
{
    listNodeChildren(group, true);
}

void DocumentsPage::referenceNodeChanged(DocNode* node)
{
    // The root passes this test, as it has a record of its own, and lists the top level like any
    // group.
    if (!node || !node->hasRecord) return;
    preview->showBlank();
    listModel_->setSort(2, true);
    // A document leaves the list and its source alone; only a group fills the list anew.
    if (node->isGroup()) {
        calendarResults_ = false;
        listSource_ = 0;
        setListFromGroup(node);
    }
}

void DocumentsPage::showDiaryNode(DocNode* node)
{
    if (!node) return;
    // An entry is previewed, asking for the password if it is protected, and the list stays. A
    // year or month, or the root, is listed instead.
    if (node->hasRecord) {
        preview->showBlank();
        listModel_->setSort(2, true);
        previewWithPassword(node->rec);
        return;
    }
    calendarResults_ = false;
    listSource_ = 1;
    listNodeChildren(node, false);
}

// Fills the list from rows read from the database, for the calendar and the labels. It does not
// set listSource_; the callers do.
void DocumentsPage::fillList(const QVector<DocViewRow>& rows, bool calendar)
{
    std::vector<DocListItem> items;
    items.reserve(size_t(rows.size()));
    for (const DocViewRow& r : rows) {
        DocListItem i;
        i.caption = r.title;
        i.image = imageOfListRow(r);
        i.hasRecord = true;
        fillRecordOf(r, i.rec);
        i.createdText = DocListModel::timeText(r.created);
        i.modifiedText = DocListModel::timeText(r.updated);
        items.push_back(std::move(i));
    }
    // True only when the calendar listed something, so an empty day does not count as a result.
    calendarResults_ = calendar && !items.empty();
    ++selectionGuard_;
    listModel_->setItems(std::move(items));
    --selectionGuard_;
    // A label's documents stay in the order in which they were read.
    if (calendar) {
        listModel_->setSort(2, false);
        listModel_->sortItems();
    }
}

void DocumentsPage::onCalendarChange(const QDate& before, int changeType)
{
    const QDate sel = calendar->getSelectedDate();
    // The marks cover one month, so they are renewed when year or month changes: from 31 March to
    // 1 April they are, from 1 to 15 March they are not. While the page opens they are set in any
    // case.
    const bool markMonth = creating_ || sel.year() != before.year() || sel.month() != before.month();
    calendarResults_ = false;
    listSource_ = 2;
    // 0 is the month, 1 the day, 2 the week. relist and relistDocument use the same numbers to
    // decide what belongs in the list.
    calendarKind_ = creating_ ? 0 : (changeType == 2 ? 2 : 1);
    DocViewReader reader(Db());
    const QVector<DocViewRow> rows =
        calendarKind_ == 0 ? reader.month(sel) : calendarKind_ == 1 ? reader.day(sel) : reader.week(sel);
    if (markMonth) {
        // The documents of the month shown are the days to mark: read once.
        if (calendarKind_ == 0 && calendar->year() == sel.year() && calendar->month() == sel.month()) {
            QSet<QDate> days;
            for (const DocViewRow& r : rows)
                if (const QDate d = r.created.day(); d.isValid()) days.insert(d);
            markDays(days);
        } else {
            markDocumentDays();
        }
    }
    fillList(rows, true);
    calendar->update();
    dateLabel->setText(sel.toString(QStringLiteral("yyyy-MM-dd")));
}

void DocumentsPage::markDocumentDays()
{
    markDays(DocViewReader(Db()).markedDays(QDate(calendar->year(), calendar->month(), 1)));
}

void DocumentsPage::markDays(const QSet<QDate>& days)
{
    calendar->markDay(true, QDate());
    for (const QDate& d : days) calendar->markDay(false, d);
    calendar->update();
}

void DocumentsPage::refreshTagList()
{
    const DocViewReader reader(Db());
    // Counts anew from the links in the database. showTagList alone does with the counts already
    // held, which is enough after documentLinked or setOrder has changed them.
    labelCounts_.recount(reader.labelOrder(), reader.labelLinks());
    showTagList();
}

void DocumentsPage::showTagList()
{
    IniFile ini(ConfigIniPath());
    const bool byCount = ini.readBool(QStringLiteral("DForm"), QStringLiteral("ISAllPX"), true);
    QVector<DocLabelCount> labels = labelCounts_.labels();
    // Larger values come first, by count or by the label's own order. The sort is stable, so
    // labels with equal counts keep their order: counts 2, 5, 2 become 5, 2, 2 with the two equal
    // ones unswapped.
    std::stable_sort(labels.begin(), labels.end(), [byCount](const DocLabelCount& a, const DocLabelCount& b) {
        return byCount ? a.count > b.count : a.order > b.order;
    });
    // The rows are about to be removed, so the current label is remembered by its name. A label
    // renamed meanwhile is not found again and none becomes current.
    const QString current = labelTree->currentIndex().isValid()
                                ? labelModel_->item(labelTree->currentIndex().row(), 0)->text()
                                : QString();
    labelModel_->removeRows(0, labelModel_->rowCount());
    for (const DocLabelCount& l : std::as_const(labels)) {
        auto* name = new QStandardItem(DocViewIcon(1), l.name);
        name->setData(l.order, Qt::UserRole);
        auto* count = new QStandardItem(QString::number(l.count));
        labelModel_->appendRow({name, count});
        // The item has an index only once it is in the model, so this has to follow appendRow.
        if (l.name == current) labelTree->setCurrentIndex(name->index());
    }
}

void DocumentsPage::onLabelChosen()
{
    const QModelIndex i = labelTree->currentIndex();
    if (!i.isValid()) return;
    // Kept for relistDocument, which decides by this name whether a changed document belongs in
    // the list.
    labelShown_ = labelModel_->item(i.row(), 0)->text();
    listSource_ = 3;
    fillList(DocViewReader(Db()).labelled(labelShown_), false);
    calendarResults_ = false;
}

// ---- Diary -------------------------------------------------------------------------

DocNode* DocumentsPage::getDiaryMonthNode(const QDate& date)
{
    DocNode* root = diaryModel_->top();
    if (!root) return nullptr;
    const QString year = date.toString(QStringLiteral("yyyy")) + QStringLiteral("年");
    const QString month = diaryMonthCaption(date.month());
    DocNode* y = nullptr;
    for (auto& c : root->children)
        if (c->caption() == year) {
            y = c.get();
            break;
        }
    if (!y) {
        auto n = std::make_unique<DocNode>();
        n->setCaption(year);
        n->image = 1;
        y = diaryModel_->insertChild(root, -1, std::move(n));
        // The new year was appended at the end and is now sorted into place. y is used afterwards,
        // so sorting must move the pointers and leave the nodes where they are in memory.
        diaryModel_->sortChildren(root, diaryNodeLess, true);
    }
    for (auto& c : y->children)
        if (c->caption() == month) return c.get();
    auto n = std::make_unique<DocNode>();
    n->setCaption(month);
    n->image = 1;
    DocNode* m = diaryModel_->insertChild(y, -1, std::move(n));
    diaryModel_->sortChildren(y, diaryNodeLess, true);
    return m;
}

// ---- Finding ------------------------------------------------------------------------

DocNode* DocumentsPage::findNodeById(DocTreeModel* tree, const QString& id) const
{
    if (!tree || id.isEmpty() || id == QLatin1String("0")) return nullptr;
    QTreeView* view = tree == refModel_ ? static_cast<QTreeView*>(referenceTree) : diaryTree;
    if (DocNode* sel = tree->node(view->currentIndex()); sel && sel->hasRecord && sel->rec.id == id) return sel;
    return tree->findById(id);
}

int DocumentsPage::findListItem(const QString& id) const { return listModel_->rowOfId(id); }

// Goes by the current index, not by the selected rows, and gives null when there is none; the
// callers test for that.
DocNode* DocumentsPage::selectedReference() const { return refModel_->node(referenceTree->currentIndex()); }
DocNode* DocumentsPage::selectedDiaryNode() const { return diaryModel_->node(diaryTree->currentIndex()); }

void DocumentsPage::selectReference(DocNode* node)
{
    const QModelIndex i = refModel_->indexOf(node);
    referenceTree->scrollTo(i);
    referenceTree->setCurrentIndex(i);
}

void DocumentsPage::selectDiaryNode(DocNode* node)
{
    const QModelIndex i = diaryModel_->indexOf(node);
    diaryTree->scrollTo(i);
    diaryTree->setCurrentIndex(i);
}

// Sorted because a selection model gives the rows in no promised order, while showPrevious relies
// on the first being the topmost and showNext on the last being the lowest.
QList<int> DocumentsPage::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : listIcons->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Finds the group that a new item would go into: the selected group, or the one holding the
// selected document. With the root, or a document directly below it, the result is false and the
// two outputs are left untouched.
bool DocumentsPage::targetFolder(qint64& parentId, int& level) const
{
    DocNode* n = selectedReference();
    if (!n || !n->hasRecord) return false;
    if (!n->isGroup()) n = n->parent;
    if (!n || !n->hasRecord || n->rec.id == QLatin1String("0")) return false;
    parentId = n->id();
    // One below the group: a group at depth 1 gives level 2, which fits the test of parent depth
    // against level when the tree is built.
    level = n->depth() + 1;
    return true;
}

// ---- Selection and preview --------------------------------------------------------------

void DocumentsPage::onListSelection(const QList<int>& added)
{
    if (selectionGuard_) return;
    const QList<int> rows = selectedRows();
    if (rows.size() <= 1) {
        // Going back to one row or none ends the unlocking, so the next selection of several asks
        // again.
        unlocked_ = false;
        // The remaining row must be a new one. When a selection of three shrinks to one, that row
        // was selected before and is not previewed again.
        if (rows.size() == 1 && added.contains(rows.first())) {
            const DocListItem& item = listModel_->item(rows.first());
            if (item.isDocument()) previewWithPassword(item.rec);
        }
        return;
    }
    for (int row : added) {
        const DocListItem& item = listModel_->item(row);
        // One right password is enough for the rest: unlocked_ then skips the other protected
        // rows. After a wrong one the row is taken out and the next protected row asks again.
        if (!item.isProtected() || unlocked_) continue;
        if (Documents::AskDocPassword(this)) {
            unlocked_ = true;
            continue;
        }
        // Deselecting changes the selection and would call back into this method; the guard stops
        // that.
        ++selectionGuard_;
        listIcons->selectionModel()->select(listModel_->index(row, 0),
                                            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        --selectionGuard_;
    }
}

// Returns whether the preview showed the document. False also covers an id that is no number, a
// document without a stored marker value and a wrong password.
bool DocumentsPage::previewWithPassword(const ItemRecord& rec)
{
    bool ok = false;
    const qint64 id = rec.id.toLongLong(&ok);
    if (!ok) return false;
    // Read from the database and not taken from rec, since the record in the list or tree may be
    // older than the last change of protection.
    const std::optional<QString> marker = DocumentStore(Db()).markerOf(id);
    if (!marker) return false;
    if (marker->isEmpty()) return preview->showDocument(id);
    // No protected page shows over the password prompt, nor after a wrong
    // password (an open page shown stays, as 取消 leaves it).
    if (preview->showsProtectedPage()) preview->forget();
    if (!Documents::AskDocPassword(this)) {
        // After a wrong password the references tree must not go on standing on the document that
        // was refused; a different selection there is left alone.
        DocNode* sel = selectedReference();
        if (sel && sel->hasRecord && sel->rec.id == rec.id) {
            ++selectionGuard_;
            referenceTree->selectionModel()->clear();
            --selectionGuard_;
        }
        return false;
    }
    // The unlocking is for this one id and must come before the page is shown.
    preview->unlock(id);
    return preview->showDocument(id);
}

void DocumentsPage::previewDocument(qint64 id) { preview->showDocument(id); }

void DocumentsPage::showPrevious()
{
    const int n = listModel_->count();
    if (n == 0) return;
    const QList<int> rows = selectedRows();
    int target = 0;
    // Goes up from the topmost selected row and wraps round: with five rows, row 0 leads to 4 and
    // row 3 to 2. With nothing selected it starts at row 0.
    if (!rows.isEmpty()) target = rows.first() == 0 ? n - 1 : rows.first() - 1;
    listView()->setCurrentIndex(listModel_->index(target, 0));
    listIcons->selectionModel()->select(listModel_->index(target, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DocumentsPage::showNext()
{
    const int n = listModel_->count();
    if (n == 0) return;
    const QList<int> rows = selectedRows();
    int target = 0;
    // Goes down from the lowest selected row: with five rows and rows 1 and 3 selected the next is
    // 4, and after 4 comes 0.
    if (!rows.isEmpty()) target = rows.last() >= n - 1 ? 0 : rows.last() + 1;
    listView()->setCurrentIndex(listModel_->index(target, 0));
    listIcons->selectionModel()->select(listModel_->index(target, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- Opening ---------------------------------------------------------------------------

void DocumentsPage::openListItem(int row)
{
    if (row < 0 || row >= listModel_->count()) return;
    // A copy, not a reference: selecting a node below can fill the list anew, which would destroy
    // the item while it is still being read.
    const DocListItem item = listModel_->item(row);
    if (item.isGroup()) {
        DocNode* n = refModel_->findById(item.rec.id);
        if (!n) return;
        // Making a node current that already is current brings no change signal, so the list is
        // filled by a direct call.
        if (n == selectedReference()) referenceNodeChanged(n);
        else {
            referenceTree->expand(refModel_->indexOf(n->parent));
            selectReference(n);
        }
        return;
    }
    if (item.isDocument()) {
        Documents::OpenDocumentEditor(item.rec.id.toLongLong(), this);
        return;
    }
    // A row without a record in the diary tab is a year or a month. It has no id, so it is found
    // by its caption among the children of the node whose contents are listed.
    if (!item.hasRecord && treeTabs->currentIndex() == 1) {
        DocNode* sel = selectedDiaryNode();
        if (!sel) sel = diaryModel_->top();
        for (auto& c : sel->children)
            if (c->caption() == item.caption) {
                diaryTree->expand(diaryModel_->indexOf(sel));
                selectDiaryNode(c.get());
                diaryTree->expand(diaryModel_->indexOf(c.get()));
                break;
            }
    }
}

void DocumentsPage::openTreeNode(DocNode* node)
{
    if (node && node->isDocument()) Documents::OpenDocumentEditor(node->id(), this);
}

void DocumentsPage::selectAllItems()
{
    if (!listView()->hasFocus()) return;
    listIcons->selectAll();
}

void DocumentsPage::invertSelection()
{
    if (!listView()->hasFocus()) return;
    // The range spans columns 0 to 2 of all rows. Toggling it turns the selected rows off and the
    // others on.
    QItemSelection all(listModel_->index(0, 0), listModel_->index(listModel_->count() - 1, 2));
    ++selectionGuard_;
    listIcons->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    --selectionGuard_;
    // Called once for the result, with every selected row passed as newly added, so protected rows
    // that the toggle brought in still ask for the password.
    onListSelection(selectedRows());
}

void DocumentsPage::goToday() { calendar->setDate(Clock::today()); }

void DocumentsPage::pickDate()
{
    QDate d = calendar->getSelectedDate();
    if (::PickDate(this, d)) calendar->setDate(d);
}

void DocumentsPage::showSearch() { MainWindowCommands::showSearchWindow(); }

// ---- Changes made elsewhere ---------------------------------------------------------------------

void DocumentsPage::onRecordChanged(qint64 id, int change)
{
    // Before the first load there is nothing to update, as that load will read the change itself.
    // While it is running the notice is kept, since the read may already have passed the row.
    if (quiet_ || (!loaded_ && !treesRead_->running())) return;
    noticed_.append({id, change == int(ChangeKind::Deleted)});
    // The trees are being read: the documents noticed are put in place
    // once they are.
    if (treesRead_->running()) return;
    // The rows of a batch are taken together; none is shown alone.
    const bool alone = !ChangeNotices::inBatch();
    // noticedInserted_ and noticedUpdated_ name documents to show after the refresh, while
    // noticed_ names those to update. An update counts for showing only if an editor is open on
    // the document.
    if (alone && change == int(ChangeKind::Inserted)) noticedInserted_ << id;
    else if (alone && change == int(ChangeKind::Updated) && ArticleEditor::findEditor(id)) noticedUpdated_ << id;
    // Many notices arriving before the event loop runs again are handled by one refresh. The timer
    // of 0 ms fires once the current work has returned, and it is dropped if the page is destroyed
    // first.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, &DocumentsPage::refreshFromNotices);
}

void DocumentsPage::onLabelsChanged(bool inserted)
{
    // Nothing is lost by leaving during the read: showTreesRead counts the labels afresh at its
    // end.
    if (!loaded_ || treesRead_->running()) return;
    const DocViewReader reader(Db());
    // A label added has no links but those its document's own notice
    // brings; a label renamed, merged or deleted moves every link of it,
    // so the links are counted again (once per such command).
    if (inserted) labelCounts_.setOrder(reader.labelOrder());
    else labelCounts_.recount(reader.labelOrder(), reader.labelLinks());
    showTagList();
}

void DocumentsPage::refreshFromNotices()
{
    // Cleared first, so a notice arriving while this runs queues another refresh.
    refreshQueued_ = false;
    // The updated ones come after the inserted ones, so last() prefers them: inserted 7 and
    // updated 5 give 5.
    const QList<qint64> saved = noticedInserted_ + noticedUpdated_;
    noticedInserted_.clear();
    noticedUpdated_.clear();
    // Takes the list and leaves an empty one, so notices added during the loop do not alter what
    // it walks over.
    const QList<std::pair<qint64, bool>> noticed = std::exchange(noticed_, {});
    if (!loaded_ || !Db().isOpen()) return;
    ++selectionGuard_;
    for (const auto& [id, deleted] : noticed) applyDocumentChange(id, deleted);
    --selectionGuard_;
    // Once for all the documents, as the changes above have already brought the label counts up to
    // date.
    markDocumentDays();
    showTagList();
    if (saved.isEmpty()) return;
    // The document an editor saved last is shown where it now stands.
    const qint64 id = saved.last();
    const QString key = QString::number(id);
    // The diary is searched first. An entry lies below a month below a year, so n->parent is the
    // month to list and its parent the year to expand.
    if (DocNode* n = diaryModel_->findById(key)) {
        ++selectionGuard_;
        treeTabs->setCurrentIndex(1);
        diaryTree->expand(diaryModel_->indexOf(n->parent->parent));
        diaryTree->expand(diaryModel_->indexOf(n->parent));
        selectDiaryNode(n->parent);
        // Called directly, so the month's list is rebuilt even when the month was the current node
        // before and selecting it changes nothing.
        showDiaryNode(n->parent);
        --selectionGuard_;
        previewDocument(id);
    } else if (DocNode* r = refModel_->findById(key); r && r->isDocument()) {
        ++selectionGuard_;
        treeTabs->setCurrentIndex(0);
        referenceTree->expand(refModel_->indexOf(r->parent));
        selectReference(r->parent);
        referenceNodeChanged(r->parent);
        --selectionGuard_;
        previewDocument(id);
    }
}

// Brings one document up to date in the label counts, both trees, the list and the preview. The
// steps depend on their order: what was listed is noted first, the trees change next, and the list
// follows from the changed trees.
void DocumentsPage::applyDocumentChange(qint64 id, bool deleted)
{
    const DocViewReader reader(Db());
    // A row that can no longer be read is treated like a deletion, whatever the notice said.
    std::optional<DocViewRow> row = deleted ? std::nullopt : reader.one(id);
    const QStringList labels = row ? reader.labelsOf(id) : QStringList();
    const QString key = QString::number(id);
    const bool wasListed = listModel_->rowOfId(key) >= 0;
    labelCounts_.documentLinked(id, labels);
    // Mode 0 belongs to the references, 1 to 3 to the diary; with any other mode the document is
    // in neither tree. A document whose mode changed is thus removed from one tree and placed in
    // the other.
    const bool reference = row && row->docMode == 0;
    const bool diary = row && row->docMode >= 1 && row->docMode <= 3;
    if (!reference)
        if (DocNode* n = refModel_->findById(key)) refModel_->removeNode(n);
    if (!diary)
        if (DocNode* n = diaryModel_->findById(key)) {
            // Fetched before the removal, as n must not be used after it.
            DocNode* month = n->parent;
            diaryModel_->removeNode(n);
            dropEmptyDiaryMonth(month);
        }
    // What the list shows is decided on the row before its node moves
    // (placing it hands its title over).
    const std::optional<DocViewRow> shown = row;
    if (reference) placeReference(*row);
    if (diary) placeDiaryEntry(*row);
    relistDocument(id, shown ? &*shown : nullptr, labels, wasListed);
    if (!row && preview->currentId() == key) preview->forget();
}

namespace {

// A moment's order from its fields (no time zone asked).
std::pair<qint64, int> momentKey(const LocalMoment& m)
{
    // Compares by day, then by milliseconds since midnight. A moment without a valid time gets -1
    // and so comes before midnight, which is 0.
    return {m.day().toJulianDay(), m.timeOfDay().isValid() ? m.timeOfDay().msecsSinceStartOfDay() : -1};
}

// The order of the references below one group: groups first, then by
// indexnum, then by updatedate (the trees' read order).
bool referenceBefore(const DocViewRow& r, const DocNode* n)
{
    // Equal items give false, so a row is placed after those it ties with.
    if (r.group != n->isGroup()) return r.group;
    if (r.order != n->order) return r.order < n->order;
    return momentKey(r.updated) < momentKey(n->updated);
}

} // namespace

void DocumentsPage::placeReference(DocViewRow& row)
{
    const QString key = QString::number(row.id);
    DocNode* parent = refModel_->top();
    if (!parent) return;
    DocNode* n = refModel_->findById(key);
    // The same rule as when the tree is built, with one more condition: a group cannot go below
    // itself or one of its own members, which would cut the branch off from the root.
    if (row.level > 1)
        if (DocNode* p = refModel_->findById(QString::number(row.parentId));
            p && p->depth() == row.level - 1 && !(n && n->contains(p)))
            parent = p;
    int pos = 0;
    // Stops at the first sibling that the row precedes. The node itself is counted but not
    // compared, so pos is a place in the children as they are before the move: in A, n, B a row
    // that belongs last gets 3.
    for (const auto& c : parent->children) {
        if (c.get() != n && referenceBefore(row, c.get())) break;
        ++pos;
    }
    const int image = row.group ? 1 : (row.marker.isEmpty() ? 2 : 3);
    if (!n) {
        refModel_->insertChild(parent, pos, nodeOf(row, image));
        return;
    }
    n->order = row.order;
    refModel_->moveNode(n, parent, pos);
    // Just a carrier of the new values. The existing node is kept and moved, so a group keeps its
    // members.
    auto fresh = nodeOf(row, image);
    n->rec = fresh->rec;
    n->created = fresh->created;
    n->updated = fresh->updated;
    n->docMode = fresh->docMode;
    refModel_->setCaption(n, fresh->caption());
    refModel_->setImage(n, image);
}

void DocumentsPage::placeDiaryEntry(DocViewRow& row)
{
    const QString key = QString::number(row.id);
    DocNode* n = diaryModel_->findById(key);
    // Remembered before the move, which changes the parent; the month left behind may be empty
    // afterwards.
    DocNode* old = n ? n->parent : nullptr;
    DocNode* month = getDiaryMonthNode(row.created.day());
    if (!month) return;
    const int image = row.marker.isEmpty() ? 7 : 8;
    auto fresh = nodeOf(row, image);
    // Among the month's entries by the day their captions start with, then
    // by their creation.
    const int day = diaryEntryDay(fresh->caption());
    int pos = 0;
    for (const auto& c : month->children) {
        if (c.get() != n) {
            const int d = diaryEntryDay(c->caption());
            // Entries on days 10, 12 and 15 and a new one for 12: it goes before the 15, and
            // before the existing 12 only if it was created earlier.
            if (d > day || (d == day && momentKey(fresh->created) < momentKey(c->created))) break;
        }
        ++pos;
    }
    if (!n) {
        diaryModel_->insertChild(month, pos, std::move(fresh));
        return;
    }
    diaryModel_->moveNode(n, month, pos);
    n->rec = fresh->rec;
    n->created = fresh->created;
    n->updated = fresh->updated;
    n->docMode = fresh->docMode;
    n->order = fresh->order;
    diaryModel_->setCaption(n, fresh->caption());
    diaryModel_->setImage(n, image);
    // Only now, as the old month still held the entry until the move. Staying in the same month
    // needs no check.
    if (old != month) dropEmptyDiaryMonth(old);
}

void DocumentsPage::dropEmptyDiaryMonth(DocNode* month)
{
    // Accepts anything and acts only on an empty month node, so callers may pass a null or a month
    // that still has entries.
    if (!month || month->hasRecord || !month->children.empty() || !month->parent || month->depth() != 2) return;
    // The year is taken before the month goes. It is removed too when that was its last month; the
    // root stays.
    DocNode* year = month->parent;
    diaryModel_->removeNode(month);
    if (year->children.empty()) diaryModel_->removeNode(year);
}

// Changes the list only if the document was in it or belongs there now. A tree list is made again;
// a calendar or label list has just the one row changed. It sets no selection guard of its own;
// refreshFromNotices holds it.
void DocumentsPage::relistDocument(qint64 id, const DocViewRow* row, const QStringList& labels, bool wasListed)
{
    const QString key = QString::number(id);
    switch (listSource_) {
    case 0: {
        // A group's children, made again from the tree.
        DocNode* sel = selectedReference();
        DocNode* n = refModel_->findById(key);
        // wasListed covers a document that left the group, the second test one that came into it
        // or moved within it.
        if (wasListed || (sel && n && n->parent == sel)) relist();
        return;
    }
    case 1: {
        DocNode* sel = selectedDiaryNode();
        if (!sel || sel->hasRecord) sel = diaryModel_->top();
        DocNode* n = diaryModel_->findById(key);
        // Any depth counts here: with a year selected, a new entry can bring a new month into the
        // list.
        if (wasListed || (sel && n && sel->contains(n))) relist();
        return;
    }
    default: break;
    }
    bool belongs = row && !row->group;
    if (belongs && listSource_ == 2) {
        // The week runs from the selected day through the sixth day after it: with the 11th
        // selected, the 11th to the 17th belong.
        const QDate d = row->created.day(), sel = calendar->getSelectedDate();
        if (calendarKind_ == 0) belongs = d.year() == sel.year() && d.month() == sel.month();
        else if (calendarKind_ == 1) belongs = d == sel;
        else belongs = d >= sel && d <= sel.addDays(6);
    } else if (belongs) {
        belongs = false;
        // Blanks around a document's label are ignored; the shown name is compared as it stands.
        for (const QString& l : labels) belongs = belongs || l.trimmed() == labelShown_;
    }
    int at = listModel_->rowOfId(key);
    if (!belongs) {
        // The row is looked up again after each removal, since the rows behind it move up. The
        // loop also clears an id listed twice, and does nothing for one not listed.
        for (; at >= 0; at = listModel_->rowOfId(key)) listModel_->removeItem(at);
        if (listSource_ == 2) calendarResults_ = listModel_->count() > 0;
        return;
    }
    DocListItem i;
    i.caption = row->title;
    i.image = imageOfListRow(*row);
    i.hasRecord = true;
    fillRecordOf(*row, i.rec);
    i.createdText = DocListModel::timeText(row->created);
    i.modifiedText = DocListModel::timeText(row->updated);
    // at is -1 for a document not yet in the list, otherwise the row to replace.
    listModel_->putItem(at, std::move(i));
    if (listSource_ == 2) {
        calendarResults_ = true;
        // A new or changed date can move the row, so the calendar's list is sorted again; a
        // label's list is left in its order.
        listModel_->sortItems();
    }
}
