/*
 * Runs the schedule review: a search fills found_, the model shows it flat or grouped, and the
 * filter hides rows and feeds the charts. The path is search or openView to showFound, then
 * readFound, the model and applyFilter; regrouping and refreshes go through rebuild instead.
 * Focusing a row loads its details into the tabs, and edited notes are written back by saveNotes,
 * which has to run before anything that clears or reloads the details. Three flags keep this from
 * feeding on itself: loadingDetails_, ownWrite_ and refreshPending_.
 */
#include "schedule/ScheduleReviewPanel.h"

#include "contacts/Contacts.h"
#include "core/ChangeNotices.h"
#include "core/LongWork.h"
#include "core/AttachmentList.h"
#include "core/DataModule.h"
#include "core/SaveFailure.h"
#include "core/LinkTextEdit.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "platform/SafeWrite.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleImages.h"
#include "schedule/PlannerImageList.h"
#include "core/ProgramSettings.h"
#include "core/CheckedDateEdit.h"
#include "core/ReviewPeriod.h"
#include "core/ReviewSearchControls.h"
#include "core/ReviewCharts.h"
#include "core/ExportFileDialogs.h"
#include "tasks/Tasks.h"

#include <QActionGroup>
#include <climits>
#include <QButtonGroup>
#include <QChartView>
#include <QScopedValueRollback>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Item data of the contact list: the key identifies the contact for opening and removing, and the
// image number is kept so addContacts can hand it to the picker.
constexpr int ReviewContactKeyRole = Qt::UserRole + 1;
constexpr int ReviewContactImageRole = Qt::UserRole + 2;

// The importance pictures of the schedule's image list, importance 0..3.
int reviewImportanceImage(int importance)
{
    static const int images[4] = {2, 3, 4, 7};
    return importance >= 0 && importance <= 3 ? images[importance] : -1;
}

// Draws a head over rounded shoulders, both centred on x = 16 of the 32 pixel square: the circle
// spans 10 to 22 and the body 5 to 27. Image 0 is blue, 1 is pink and other values are grey.
QIcon reviewContactIcon(int image)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor c = image == 0 ? QColor(0x3A, 0x6E, 0xC8) : image == 1 ? QColor(0xD2, 0x4A, 0x8C) : QColor(0x80, 0x80, 0x80);
    g.setPen(Qt::NoPen);
    g.setBrush(c);
    g.drawEllipse(QRectF(10, 3, 12, 12));
    g.drawRoundedRect(QRectF(5, 17, 22, 13), 6, 6);
    return QIcon(p);
}
} // namespace

ScheduleReviewPanel::ScheduleReviewPanel(PlannerImageList* images, QWidget* parent) : QWidget(parent), images_(images)
{
    setObjectName(QStringLiteral("gridPanel"));
    // The widgets and the model have to exist before the notices below are connected, because the
    // handlers use them.
    buildUi();
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64 id, ChangeKind) {
                // Ignores notices raised by the panel's own writes, notices before the first
                // search, and further ones while a refresh is already queued.
                if (ownWrite_ || !lastCriteria_ || refreshPending_) return;
                if (kind == RecordKind::Label && ChangeNotices::labelsOf(id) != RecordKind::ScheduleItem) return;
                if (kind != RecordKind::ScheduleOccurrence && kind != RecordKind::ScheduleItem
                    && kind != RecordKind::CalendarType && kind != RecordKind::Label && kind != RecordKind::Contact)
                    return;
                refreshPending_ = true;
                // The refresh waits for the event loop, so a burst of notices in one turn, say
                // twenty changed occurrences, costs a single search. With this as context object
                // the timer does nothing once the panel is gone.
                QTimer::singleShot(0, this, [this] {
                    // Reset before the refresh, so a notice arriving during refreshFound can queue
                    // another.
                    refreshPending_ = false;
                    refreshFound();
                });
            });
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, [this] {
        // The typed notes go first, while the text and its record id are still there. Resetting
        // lastCriteria_ then turns a refresh that is still queued into a no-op.
        saveNotes();
        lastCriteria_.reset();
        found_.clear();
        clearDetails();
        model_->clear();
        rebuildCharts();
    });
}

// Repeats the last search with the grouping and filter left as they are, then looks for the
// formerly focused id in the new rows. Indexes do not survive the model reset, so the id is what
// is remembered.
void ScheduleReviewPanel::refreshFound()
{
    if (!lastCriteria_ || !Db().isOpen()) return;
    const qint32 focused = focusedRow().id;
    // Saved before the search so that rebuild, which clears the details, does not drop typed text.
    saveNotes();
    if (!readFound(*lastCriteria_)) return;
    rebuild();
    if (focused <= 0) return;
    for (const QModelIndex& i : model_->allIndexes())
        if (model_->info(i).id == focused) {
            // Making the row current fires currentRowChanged, and showDetails then reloads the
            // tabs that rebuild emptied.
            tableVirtualStringTree->setCurrentIndex(i);
            break;
        }
}

void ScheduleReviewPanel::buildUi()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Panel5: the search bar; SpTBXToolbar3: completion filter, grouping,
    // list or charts.
    ReviewSearchControls::Setup setup;
    setup.fieldNames = ScheduleReviewStore::fieldNames();
    setup.timeFieldNames = ScheduleReviewStore::timeFieldNames();
    setup.timeField = 1;
    setup.groupNames = ScheduleReviewStore::groupNames();
    setup.pairsPerRow = 3;
    setup.keywordName = QStringLiteral("Edit1");
    setup.fieldName = QStringLiteral("ComboBox1");
    setup.searchName = QStringLiteral("Button1");
    ReviewSearchControls::Calls calls;
    calls.search = [this] { search(); };
    calls.choosePreset = [this](int i) { choosePreset(i); };
    calls.filter = [this](int i) { setFilter(i); };
    calls.groupBy = [this](int k) { groupBy(k); };
    calls.view = [this](int display) { setDisplay(display); };
    // Only the widget pointers are taken from this local object; the panel works through its own
    // fields afterwards.
    const ReviewSearchControls controls(this, setup, calls);
    keywordEdit_ = controls.keyword;
    fieldBox_ = controls.field;
    timeFieldBox_ = controls.timeField;
    presetBox_ = controls.preset;
    fromEdit_ = controls.from;
    toEdit_ = controls.to;
    searchButton_ = controls.searchButton;
    filterMenu_ = controls.filterMenu;
    filterGroup_ = controls.filterGroup;
    filterButton_ = controls.filterButton;
    groupMenu_ = controls.groupMenu;
    groupButton_ = controls.groupButton;
    listRadio_ = controls.listButton;
    pieRadio_ = controls.pieButton;
    barRadio_ = controls.barButton;
    controls.searchBar->setObjectName(QStringLiteral("Panel5"));
    v->addWidget(controls.searchBar);
    controls.viewBar->setObjectName(QStringLiteral("SpTBXToolbar3"));
    v->addWidget(controls.viewBar);

    // The table and the charts above the detail tabs.
    auto* split = new QSplitter(Qt::Vertical, this);
    notebook_ = new QStackedWidget(split);
    tableVirtualStringTree = new QTreeView(notebook_);
    tableVirtualStringTree->setObjectName(QStringLiteral("tableVirtualStringTree"));
    model_ = new ScheduleReviewModel(this);
    model_->setIconSources(
        [this](int importance) {
            const int image = reviewImportanceImage(importance);
            return image >= 0 ? QIcon(ScheduleImage(image)) : QIcon();
        },
        [this](int image) {
            // images_ may be null and an entry may name a picture beyond the list; both give an
            // empty icon, for which the model returns no decoration.
            return images_ && image >= 0 && image < images_->count() ? QIcon(images_->pixmap(image)) : QIcon();
        });
    model_->setDoneColor(Settings().doneFontColor);
    tableVirtualStringTree->setModel(model_);
    tableVirtualStringTree->setUniformRowHeights(true);
    tableVirtualStringTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableVirtualStringTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableVirtualStringTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableVirtualStringTree->setAllColumnsShowFocus(true);
    tableVirtualStringTree->setAlternatingRowColors(true);
    QPalette pal = tableVirtualStringTree->palette();
    pal.setColor(QPalette::AlternateBase, Settings().listBgColor);
    tableVirtualStringTree->setPalette(pal);
    tableVirtualStringTree->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = tableVirtualStringTree->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    // The widths follow the order of the model's Column enum; the two narrow ones are the icon
    // columns for importance and type.
    const int widths[ScheduleReviewModel::ColumnCount] = {200, 120, 120, 20, 20, 200};
    for (int c = 0; c < ScheduleReviewModel::ColumnCount; ++c) header->resizeSection(c, widths[c]);
    // The order of these addWidget calls fixes the page numbers setDisplay uses: 0 the table, 1
    // the bar chart, 2 the pie chart.
    notebook_->addWidget(tableVirtualStringTree);
    charts_ = new ReviewCharts(notebook_);
    notebook_->addWidget(charts_->barView());
    notebook_->addWidget(charts_->pieView());
    connect(charts_, &ReviewCharts::copyRequested, this, [this] {
        charts_->copy(pieRadio_->isChecked() ? ReviewCharts::Pie : barRadio_->isChecked() ? ReviewCharts::Bar
                                                                                               : ReviewCharts::None);
    });
    connect(charts_, &ReviewCharts::saveRequested, this, [this] {
        const ReviewCharts::Which w = pieRadio_->isChecked()   ? ReviewCharts::Pie
                                    : barRadio_->isChecked() ? ReviewCharts::Bar
                                                                : ReviewCharts::None;
        if (w != ReviewCharts::None) charts_->saveAsPicture(w, this);
    });
    connect(tableVirtualStringTree, &QTreeView::customContextMenuRequested, this, [this](const QPoint& pos) {
        Q_EMIT tableMenuRequested(tableVirtualStringTree->viewport()->mapToGlobal(pos));
    });
    connect(tableVirtualStringTree, &QTreeView::doubleClicked, this, [this] { openFocused(); });
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the former one would stay silent.
    connect(tableVirtualStringTree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { showDetails(now); });

    // detailTabs_: the details of the focused row.
    detailTabs_ = new QTabWidget(split);
    detailTabs_->setObjectName(QStringLiteral("PageControl1"));
    notesEdit_ = new LinkTextEdit(detailTabs_);
    notesEdit_->setObjectName(QStringLiteral("Memo1"));
    notesEdit_->setURLDetect(true);
    summaryEdit_ = new LinkTextEdit(detailTabs_);
    summaryEdit_->setObjectName(QStringLiteral("RichEditUrl1"));
    summaryEdit_->setURLDetect(true);
    fileListView = new AttachmentList(detailTabs_);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    contactList_ = new QListView(detailTabs_);
    contactList_->setObjectName(QStringLiteral("ListView2"));
    contactList_->setViewMode(QListView::IconMode);
    contactList_->setIconSize(QSize(32, 32));
    contactList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    contactList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    contactList_->setContextMenuPolicy(Qt::CustomContextMenu);
    contacts_ = new QStandardItemModel(this);
    contactList_->setModel(contacts_);
    detailTabs_->addTab(notesEdit_, QStringLiteral("行动备注"));
    detailTabs_->addTab(summaryEdit_, QStringLiteral("总结"));
    detailTabs_->addTab(fileListView, QStringLiteral("附件"));
    detailTabs_->addTab(contactList_, QStringLiteral("关联人"));
    split->addWidget(notebook_);
    split->addWidget(detailTabs_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    // Both editors share one dirty flag, and saveNotes writes both texts together.
    for (LinkTextEdit* e : {notesEdit_, summaryEdit_}) {
        e->installEventFilter(this);
        connect(e, &QTextEdit::textChanged, this, [this] {
            // textChanged also fires when code sets the text. Without the loadingDetails_ test,
            // merely focusing a row would mark its notes as edited and have them written back.
            if (!loadingDetails_) notesDirty_ = true;
        });
    }
    // Files dropped with no row shown are not stored.
    fileListView->setDropEnabled(false);

    contactMenu_ = new QMenu(this);
    QAction* add = contactMenu_->addAction(QStringLiteral("添加"), this, &ScheduleReviewPanel::addContacts);
    QAction* remove = contactMenu_->addAction(QStringLiteral("删除"), this, &ScheduleReviewPanel::removeSelectedContacts);
    QAction* open = contactMenu_->addAction(QStringLiteral("打开"), this, [this] {
        const QModelIndex i = contactList_->currentIndex();
        if (i.isValid()) Contacts::OpenContactEditor(i.data(ReviewContactKeyRole).toLongLong());
    });
    // The actions are judged anew at each opening, since the shown row and the selection change
    // between openings. An empty currentDetailId_ means no row is shown, which disables all three.
    connect(contactMenu_, &QMenu::aboutToShow, this, [this, add, remove, open] {
        const bool shown = !currentDetailId_.isEmpty();
        const bool chosen = shown && contactList_->selectionModel()->hasSelection();
        add->setEnabled(shown && Tasks::HasContactPicker());
        remove->setEnabled(chosen);
        open->setEnabled(chosen && Contacts::HasContactEditor());
    });
    connect(contactList_, &QListView::customContextMenuRequested, this,
            [this](const QPoint& pos) { contactMenu_->popup(contactList_->viewport()->mapToGlobal(pos)); });
    connect(contactList_, &QListView::doubleClicked, this, [](const QModelIndex& i) {
        Contacts::OpenContactEditor(i.data(ReviewContactKeyRole).toLongLong());
    });
}

// Leaving either editor stores the notes. The event is still passed on, so the editors handle the
// focus change as usual.
bool ScheduleReviewPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == notesEdit_ || watched == summaryEdit_) && event->type() == QEvent::FocusOut) saveNotes();
    return QWidget::eventFilter(watched, event);
}

QRadioButton* ScheduleReviewPanel::displayButton(int display) const
{
    return display == PieDisplay ? pieRadio_ : display == BarDisplay ? barRadio_ : listRadio_;
}

// Starts the view on the month that holds today, without a keyword. The criteria take both days
// directly, whether or not the date boxes are checked.
void ScheduleReviewPanel::openView(const QDate& today)
{
    fieldBox_->setCurrentIndex(-1);
    keywordEdit_->clear();
    const QDate first(today.year(), today.month(), 1);
    fromEdit_->setDate(first);
    // The last day is found by stepping to the next month and back one day: for 2024-02-15, first
    // is 2024-02-01, one month on is 2024-03-01, and a day less is 2024-02-29.
    toEdit_->setDate(first.addMonths(1).addDays(-1));
    ScheduleReviewCriteria c;
    c.timeField = timeFieldBox_->currentIndex();
    c.from = fromEdit_->date();
    c.to = toEdit_->date();
    showFound(c);
}

void ScheduleReviewPanel::search()
{
    ScheduleReviewCriteria c;
    c.keyword = keywordEdit_->text();
    // openView leaves the field box at index -1, nothing chosen; such a search uses field 0.
    c.field = std::max(0, fieldBox_->currentIndex());
    c.timeField = timeFieldBox_->currentIndex();
    // An unchecked date box leaves its end of the period open; with both unchecked, readFound
    // treats the search as one over all occurrences.
    if (fromEdit_->isChecked()) c.from = fromEdit_->date();
    if (toEdit_->isChecked()) c.to = toEdit_->date();
    showFound(c);
}

// Shows a new search as a flat list and drops any grouping. The order counts: notes are saved
// before the read, and the criteria are remembered only once the read has completed, so a stopped
// search leaves list, grouping and details as they were.
void ScheduleReviewPanel::showFound(const ScheduleReviewCriteria& c)
{
    saveNotes();
    // With the database closed the list is emptied, and the criteria are still kept for later
    // refreshes.
    if (!Db().isOpen()) found_.clear();
    else if (!readFound(c)) return;
    lastCriteria_ = c;
    groupKind_ = -1;
    tableVirtualStringTree->setRootIsDecorated(false);
    model_->setFlat(found_);
    // A new search empties the details, so typed text never lands on a row
    // no longer listed.
    clearDetails();
    detailTabs_->setCurrentIndex(0);
    applyFilter();
}

// Collects into a local list and moves it to found_ only after a full run, so false means found_
// is untouched. The callers rely on this to leave the shown rows alone when the search was
// stopped.
bool ScheduleReviewPanel::readFound(const ScheduleReviewCriteria& c)
{
    // Without days the search reads every occurrence: the table's span of
    // ids says how many; a period shows its dialog once it reads long.
    LongWork work(window(), QStringLiteral("正在搜索..."), 0, true);
    // The span of ids is a 64-bit number while the dialog takes an int, so it is capped at INT_MAX
    // rather than wrapping.
    if (!c.from && !c.to) work.showNowIfLong(int(qMin<qint64>(Db().rowidSpan(QLatin1StringView("rctable")), INT_MAX)));
    QVector<ScheduleEntry> rows;
    ScheduleReviewStore store(Db());
    store.run(c, rows, [&work](int done, int total) {
        if (total > 0) work.setTotal(total);
        return work.step(done);
    });
    work.finish();
    if (store.stopped()) return false;
    found_ = std::move(rows);
    return true;
}

// Fills in the days of a preset and checks both boxes, because search skips a day whose box is
// unchecked. A choice without a period changes nothing.
void ScheduleReviewPanel::choosePreset(int choice)
{
    const auto period = ReviewPeriod::presetPeriod(choice, Clock::today());
    if (!period) return;
    fromEdit_->setDate(period->first);
    toEdit_->setDate(period->second);
    fromEdit_->setChecked(true);
    toEdit_->setChecked(true);
    presetBox_->setCurrentIndex(choice);
}

// kind indexes groupNames and is also cast to GroupKind in rebuild, so the two orders must match.
// Values outside the names are ignored, which leaves -1 for showFound to mark the flat list.
void ScheduleReviewPanel::groupBy(int kind)
{
    if (kind < 0 || kind >= ScheduleReviewStore::groupNames().size()) return;
    groupButton_->setText(ScheduleReviewStore::groupNames().at(kind));
    // rebuild clears the details, so edited notes have to be stored first.
    saveNotes();
    groupKind_ = kind;
    rebuild();
}

// Brings the table in line with found_ and groupKind_ without a new search. Each model reset makes
// the tree view forget its expanded and hidden rows, so expandAll and applyFilter follow the
// refill.
void ScheduleReviewPanel::rebuild()
{
    if (groupKind_ < 0) model_->setFlat(found_);
    else model_->setGroups(ScheduleReviewStore::group(found_, ScheduleReviewStore::GroupKind(groupKind_)));
    tableVirtualStringTree->setRootIsDecorated(groupKind_ >= 0);
    // The reset drops the current row without emitting currentRowChanged, so showDetails is not
    // called and the tabs have to be emptied here.
    clearDetails();
    tableVirtualStringTree->expandAll();
    applyFilter();
}

void ScheduleReviewPanel::changeRows(const std::function<bool(ScheduleEntry&)>& change)
{
    bool any = false;
    // change stands on the left of || so that it runs for every row; the other way round, the
    // first true would cut off the rest.
    for (ScheduleEntry& r : found_) any = change(r) || any;
    if (any) rebuild();
}

// Drops the given occurrences from found_ without a new search. The table is rebuilt only if the
// size changed, so ids that are not listed cost no reset.
void ScheduleReviewPanel::removeRows(const QSet<qint64>& occurrenceIds)
{
    const qsizetype before = found_.size();
    found_.erase(std::remove_if(found_.begin(), found_.end(),
                                [&](const ScheduleEntry& r) { return occurrenceIds.contains(r.id); }),
                 found_.end());
    if (found_.size() != before) rebuild();
}

void ScheduleReviewPanel::setFilter(int filter)
{
    if (filter < ShowDone || filter > OnlyDone) return;
    filter_ = filter;
    // filter doubles as the position of its action in filterGroup_, so the actions must stand in
    // the order of the filter values.
    filterGroup_->actions().at(filter)->setChecked(true);
    filterButton_->setText(filterGroup_->actions().at(filter)->text());
    applyFilter();
}

void ScheduleReviewPanel::setDisplay(int display)
{
    displayButton(display)->setChecked(true);
    notebook_->setCurrentIndex(display == PieDisplay ? 2 : display == BarDisplay ? 1 : 0);
}

// Hides rows in the view only: the model and found_ keep them. It has to run after each refill of
// the model, and it ends with the charts because they count visible rows.
void ScheduleReviewPanel::applyFilter()
{
    for (const QModelIndex& i : model_->allIndexes()) {
        const ScheduleEntry r = model_->info(i);
        bool hidden = false;
        // Headings, with their negative id, are not filtered, so a group whose rows are all hidden
        // still shows its heading.
        if (r.id >= 0) {
            if (filter_ == HideDone) hidden = r.progress == 100;
            else if (filter_ == OnlyDone) hidden = r.progress != 100;
        }
        tableVirtualStringTree->setRowHidden(i.row(), i.parent(), hidden);
    }
    rebuildCharts();
}

// Counts the visible rows under each heading. A group of five with two done gives 3 under
// HideDone; a group with none visible is left out. Flat rows have no children, so an ungrouped
// list yields empty charts.
void ScheduleReviewPanel::rebuildCharts()
{
    QVector<QPair<QString, int>> counts;
    for (int i = 0; i < model_->topCount(); ++i) {
        const QModelIndex top = model_->index(i, 0);
        const int children = model_->rowCount(top);
        if (children == 0) continue;
        int shown = 0;
        for (int j = 0; j < children; ++j)
            if (!tableVirtualStringTree->isRowHidden(j, top)) ++shown;
        if (shown > 0) counts.append({model_->info(top).title, shown});
    }
    charts_->rebuild(counts);
}

// Walks the model rather than the view, so headings, collapsed rows and rows hidden by the filter
// are included.
QVector<ScheduleEntry> ScheduleReviewPanel::allRows() const
{
    QVector<ScheduleEntry> out;
    for (const QModelIndex& i : model_->allIndexes()) out << model_->info(i);
    return out;
}

// Unlike allRows, this leaves out what the filter hides. The level is set on copies, 0 for top
// rows and 1 for rows under a heading, so the model's entries keep theirs.
QVector<ScheduleEntry> ScheduleReviewPanel::printRows() const
{
    QVector<ScheduleEntry> out;
    for (int i = 0; i < model_->topCount(); ++i) {
        if (tableVirtualStringTree->isRowHidden(i, QModelIndex())) continue;
        const QModelIndex top = model_->index(i, 0);
        ScheduleEntry r = model_->info(top);
        r.level = 0;
        out << r;
        for (int j = 0; j < model_->rowCount(top); ++j) {
            if (tableVirtualStringTree->isRowHidden(j, top)) continue;
            ScheduleEntry c = model_->info(model_->index(j, 0, top));
            c.level = 1;
            out << c;
        }
    }
    return out;
}

QVector<ScheduleEntry> ScheduleReviewPanel::selectedRows() const
{
    QVector<ScheduleEntry> out;
    for (const QModelIndex& i : tableVirtualStringTree->selectionModel()->selectedRows()) {
        const ScheduleEntry r = model_->info(i);
        // Headings can be selected like other rows; the test on id keeps them out.
        if (r.id > 0) out << r;
    }
    return out;
}

ScheduleEntry ScheduleReviewPanel::focusedRow() const { return model_->info(tableVirtualStringTree->currentIndex()); }

void ScheduleReviewPanel::selectAll() { tableVirtualStringTree->selectAll(); }

bool ScheduleReviewPanel::writeCsv(const QVector<ScheduleEntry>& rows)
{
    int filterIndex = 1;
    QString name = ExportFileDialogs::save(this, QString(), {QStringLiteral("文件(*.csv)")}, &filterIndex, false);
    if (name.isEmpty()) return false;
    // The extension is settled first, so the overwrite question is asked about the name that is
    // really written.
    name = ScheduleReviewStore::withCsvExtension(name);
    if (QFileInfo::exists(name) &&
        MsgBox::show(this, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // A long list is encoded under a progress with 取消, shown at once for a
    // list long from its start, while the windows keep painting; a
    // cancelled export writes nothing and says nothing.
    std::optional<QByteArray> content;
    {
        LongWork work(this, QStringLiteral("正在导出..."), int(rows.size()), true);
        work.showNowIfLong(int(rows.size()));
        content = ScheduleReviewStore::csv(rows, [&work](int done) { return work.step(done); });
    }
    // An empty optional means the encoding was cancelled.
    if (!content) return false;
    const QByteArray& bytes = *content;
    QSaveFile file(name);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure in any
    // of these steps leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        MsgBox::show(this, QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    MsgBox::show(this, QStringLiteral("导出完成！"), QMessageBox::Information, QMessageBox::Ok);
    return true;
}

void ScheduleReviewPanel::exportAll()
{
    if (found_.isEmpty()) return;
    writeCsv(allRows());
}

void ScheduleReviewPanel::exportSelected()
{
    QVector<ScheduleEntry> rows;
    // Taken straight from the selection instead of selectedRows(), so selected headings are
    // exported too.
    for (const QModelIndex& i : tableVirtualStringTree->selectionModel()->selectedRows()) rows << model_->info(i);
    if (rows.isEmpty()) return;
    writeCsv(rows);
}

void ScheduleReviewPanel::openFocused()
{
    const ScheduleEntry r = focusedRow();
    if (r.id <= 0) return;
    // Stored first, so the notes typed here are in the database before the entry is opened.
    saveNotes();
    if (r.inSeries) {
        const auto answer = MsgBox::askYesNoCancel(
            this, QStringLiteral("打开定期循环日程吗？\r\r 是 - 循环序列日程\r\r 否 - 只是选择的日程"));
        // Yes opens the item by its series with this occurrence named, No opens the occurrence
        // alone, and cancelling opens nothing.
        if (answer == QMessageBox::Yes) OpenScheduleItem(r.groupId, r.id);
        else if (answer == QMessageBox::No) OpenScheduleOccurrenceAlone(r.id);
        return;
    }
    OpenScheduleItem(r.groupId, r.id);
}

// ---- details

void ScheduleReviewPanel::clearDetails()
{
    QScopedValueRollback guard(loadingDetails_, true);
    notesEdit_->clear();
    summaryEdit_->clear();
    contacts_->clear();
    fileListView->clearAutoApply();
    fileListView->clear();
    fileListView->setDropEnabled(false);
    currentDetailId_.clear();
    detailSeries_ = 0;
    detailTitle_.clear();
    notesDirty_ = false;
}

// Loads the tabs for the newly focused row. Notes belong to the occurrence id, while contacts and
// attachments hang on groupId, so rows with the same groupId show the same ones.
void ScheduleReviewPanel::showDetails(const QModelIndex& index)
{
    if (!index.isValid()) return;
    // currentDetailId_ and the editors still hold the previous row here, so its edits are stored
    // under the right id.
    saveNotes();
    const ScheduleEntry r = model_->info(index);
    if (r.id < 0) {
        // A heading shows nothing; the tab captions stay as they were.
        clearDetails();
        return;
    }
    // clearDetails has a guard of its own, which on leaving restores the true set here; the flag
    // thus stays on while the texts are set below.
    QScopedValueRollback guard(loadingDetails_, true);
    clearDetails();
    // The text held in the list serves as the remark if the database is closed.
    QString remark = r.text, summary;
    if (Db().isOpen()) ScheduleReviewStore(Db()).readNotes(r.id, remark, summary);
    notesEdit_->setPlainText(remark);
    summaryEdit_->setPlainText(summary);
    currentDetailId_ = QString::number(r.id);
    detailSeries_ = r.groupId;
    detailTitle_ = r.title;
    notesDirty_ = false;
    showContacts();
    // The list is filled between the clearAutoApply in clearDetails and the setAutoApply below, so
    // auto-apply is set only once the files are loaded.
    fileListView->load(int(detailSeries_), 2);
    fileListView->setAutoApply(int(detailSeries_), 2);
    fileListView->setDropEnabled(detailSeries_ > 0);
    updateTabCaptions(false);
}

void ScheduleReviewPanel::showContacts()
{
    contacts_->clear();
    if (detailSeries_ <= 0 || !Db().isOpen()) return;
    for (const ScheduleReviewContact& c : ScheduleReviewStore(Db()).contacts(detailSeries_)) {
        auto* item = new QStandardItem(reviewContactIcon(c.image), c.name);
        item->setData(c.keyid, ReviewContactKeyRole);
        item->setData(c.image, ReviewContactImageRole);
        contacts_->appendRow(item);
    }
}

// Tabs 2 and 3 are attachments and contacts, by their order in buildUi. The flag picks the contact
// wording: false after a row is loaded, true after contacts were added or removed.
void ScheduleReviewPanel::updateTabCaptions(bool contactsAdded)
{
    detailTabs_->setTabText(2, QStringLiteral("附件 (%1)").arg(fileListView->count()));
    detailTabs_->setTabText(3, (contactsAdded ? QStringLiteral("关联人 (%1)") : QStringLiteral("人脉 (%1)"))
                                    .arg(contacts_->rowCount()));
}

// Writes both editors to the shown occurrence. It returns at once when nothing was edited, so it
// can be called freely before any step that changes the details.
void ScheduleReviewPanel::saveNotes()
{
    if (currentDetailId_.isEmpty() || !notesDirty_ || !Db().isOpen()) return;
    // Cleared before the write, so the focus change caused by the warning box does not start a
    // second save.
    notesDirty_ = false;
    // While this is set, the change notice of the write is ignored; otherwise saving a note would
    // search again and rebuild the table under the user.
    QScopedValueRollback own(ownWrite_, true);
    ScheduleReviewStore store(Db());
    if (!store.saveNotes(currentDetailId_.toLongLong(), notesEdit_->toPlainText(), summaryEdit_->toPlainText()))
        MsgBox::warn(this, SaveFailureMessage(store.lastError()));
}

// Offers the picker the contacts already shown, so what comes back is the full choice and not just
// the additions. Dismissing the picker writes nothing.
void ScheduleReviewPanel::addContacts()
{
    if (currentDetailId_.isEmpty() || detailSeries_ <= 0 || !Tasks::HasContactPicker()) return;
    QVector<Tasks::PickedContact> chosen;
    for (int i = 0; i < contacts_->rowCount(); ++i) {
        const QStandardItem* item = contacts_->item(i);
        chosen.append({item->data(ReviewContactKeyRole).toLongLong(), item->text(), item->data(ReviewContactImageRole).toInt()});
    }
    if (!Tasks::PickContacts(this, chosen)) return;
    QVector<qint64> keys;
    for (const Tasks::PickedContact& c : std::as_const(chosen)) keys << c.key;
    QScopedValueRollback own(ownWrite_, true);
    ScheduleReviewStore store(Db());
    if (!store.setContacts(detailSeries_, detailTitle_, keys)) {
        MsgBox::warn(this, SaveFailureMessage(store.lastError()));
        return;
    }
    showContacts();
    updateTabCaptions(true);
}

void ScheduleReviewPanel::removeSelectedContacts()
{
    if (currentDetailId_.isEmpty() || detailSeries_ <= 0) return;
    const QModelIndexList chosen = contactList_->selectionModel()->selectedIndexes();
    QScopedValueRollback own(ownWrite_, true);
    ScheduleReviewStore store(Db());
    // These indexes point into contacts_, so all keys are read before showContacts clears and
    // refills that model.
    for (const QModelIndex& i : chosen) store.removeContact(detailSeries_, i.data(ReviewContactKeyRole).toLongLong());
    showContacts();
    updateTabCaptions(true);
}

// ---- ListGridValue

void ScheduleReviewPanel::applyGridValue(const QString& value)
{
    QHash<QString, QString> pairs;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        // Greater than 0 rejects both a part without an equals sign (-1) and one with an empty key
        // (0).
        if (eq > 0) pairs.insert(part.left(eq).trimmed().toLower(), part.mid(eq + 1).trimmed());
    }
    QHeaderView* header = tableVirtualStringTree->header();
    for (int c = 0; c < ScheduleReviewModel::ColumnCount; ++c) {
        const QString pos = pairs.value(QStringLiteral("cp%1").arg(c));
        bool ok = true;
        if (!pos.isEmpty()) {
            const int p = pos.toInt(&ok);
            if (!ok) continue; // not a number: this column's remaining values stay
            // Columns are moved one after another and each move shifts others, so the current
            // place is asked for anew. A position out of range is skipped, but the width below
            // still applies.
            if (p >= 0 && p < ScheduleReviewModel::ColumnCount) header->moveSection(header->visualIndex(c), p);
        }
        const QString width = pairs.value(QStringLiteral("cw%1").arg(c));
        if (!width.isEmpty()) {
            const int w = width.toInt(&ok);
            // Zero is refused because it would make the column invisible.
            if (ok && w > 0) header->resizeSection(c, w);
        }
    }
}

// Writes the text applyGridValue reads. %1 stands twice in the pattern and one arg(c) fills both:
// column 0 at position 0 and 200 wide gives "cp0=0,cw0=200,". The comma at the end is harmless, as
// the reader skips empty parts.
QString ScheduleReviewPanel::gridValue() const
{
    QString out;
    const QHeaderView* header = tableVirtualStringTree->header();
    for (int c = 0; c < ScheduleReviewModel::ColumnCount; ++c)
        out += QStringLiteral("cp%1=%2,cw%1=%3,").arg(c).arg(header->visualIndex(c)).arg(header->sectionSize(c));
    return out;
}
