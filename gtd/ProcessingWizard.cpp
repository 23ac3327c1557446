/*
 * Shows one in-basket item beside question pages and a clickable flow chart, and carries out the
 * outcome chosen in either. Page buttons and chart clicks end in the same methods: deleteItem(),
 * doItNow() or handOff(). Whether text is unsaved is decided by comparing the two fields with
 * clean copies, so markClean() has to follow a load, a save or a deliberate discard, and has to
 * precede a close that shouldn't ask. The window destroys itself after closing, and a deletion
 * notice for the key it holds closes it too.
 */
#include "gtd/ProcessingWizard.h"

#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/EditorKinds.h"
#include "core/SaveFailure.h"
#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"
#include "core/WorkSettler.h"
#include "gtd/InBasketStore.h"
#include "core/FileRoutines.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "platform/AppDir.h"
#include "platform/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

QPointer<ProcessingWizard>& wizardRef()
{
    // A QPointer turns null by itself when its widget is destroyed, so a closed and deleted wizard
    // isn't handed out again.
    static QPointer<ProcessingWizard> w;
    return w;
}

// The wizard's icon: a tray with an arrow, drawn here.
QImage gtdIconImage()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x24, 0x4C, 0x7A), 2));
    p.setBrush(QColor(0x5B, 0x8F, 0xC7));
    p.drawRoundedRect(QRectF(3, 16, 26, 13), 3, 3);
    p.setBrush(QColor(0xF2, 0xB1, 0x34));
    p.setPen(QPen(QColor(0xA8, 0x6A, 0x0C), 1.5));
    QPolygonF arrow;
    arrow << QPointF(12, 3) << QPointF(20, 3) << QPointF(20, 11) << QPointF(25, 11) << QPointF(16, 20)
          << QPointF(7, 11) << QPointF(12, 11);
    p.drawPolygon(arrow);
    p.end();
    return img;
}

// A one-image icon file (32-bit bitmap with an empty mask).
QByteArray gtdIconFile(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    // The mask has one bit a pixel, each row padded to 32 bits: a width of 32 gives 4 bytes, 33
    // would give 8.
    const int maskRow = ((w + 31) / 32) * 4;
    // Header, pixels and mask: for 32 x 32 this is 40 + 4096 + 128 = 4264 bytes.
    const quint32 dibSize = 40 + quint32(w * h * 4 + maskRow * h);
    QByteArray out;
    auto u16 = [&out](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 2);
    };
    auto u32 = [&out](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 4);
    };
    u16(0);
    u16(1);
    u16(1);
    // The directory entry keeps each side in a single byte, so this writer suits small images such
    // as the 32 x 32 drawing.
    out.append(char(w));
    out.append(char(h));
    out.append(char(0));
    out.append(char(0));
    u16(1);
    u16(32);
    u32(dibSize);
    // Offset of the bitmap: 6 bytes of file header plus one 16-byte directory entry.
    u32(22);
    u32(40);
    u32(quint32(w));
    // An icon's bitmap height counts the colour rows and the mask rows together, so 32 is written
    // as 64.
    u32(quint32(h * 2));
    u16(1);
    u16(32);
    u32(0);
    u32(quint32(w * h * 4 + maskRow * h));
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    // Bitmap rows are stored bottom up, and each pixel goes out as blue, green, red, alpha.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            out.append(char(qAlpha(line[x])));
        }
    }
    out.append(QByteArray(maskRow * h, '\0'));
    return out;
}

QIcon gtdWindowIcon()
{
    const QString path = AppDir() + QStringLiteral("res/image/gtd.ico");
    // An existing file is used as it is; the drawing is written only when there is none.
    if (!QFileInfo::exists(path)) {
        ForceFolderOf(path);
        WriteBinaryFile(path, gtdIconFile(gtdIconImage()));
    }
    QIcon icon(path);
    // Covers a failed write and a file that can't be read as an icon: the drawing is then used
    // straight from memory.
    if (icon.isNull() || icon.availableSizes().isEmpty()) icon = QIcon(QPixmap::fromImage(gtdIconImage()));
    return icon;
}

} // namespace

ProcessingWizard::ProcessingWizard(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Closing also destroys the wizard, so code that may cause a close has to hold a QPointer
    // before it touches members again.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmgtd"));
    setWindowTitle(QStringLiteral("GTD加工处理导航"));
    setWindowIcon(gtdWindowIcon());
    // The first wizard takes the shared slot. One constructed while another holds it leaves the
    // slot alone, and the destructor clears it only for its holder.
    if (!wizardRef()) wizardRef() = this;

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split);

    auto* left = new QWidget(split);
    auto* l = new QVBoxLayout(left);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(new QLabel(QStringLiteral("信息内容："), left));
    memoText = new LinkTextEdit(left);
    memoText->setObjectName(QStringLiteral("memoText"));
    memoText->setAcceptRichText(false);
    memoText->setURLDetect(true);
    // Without a SharedServices instance a click on a link does nothing.
    memoText->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
    };
    l->addWidget(memoText, 1);
    auto* labelsRow = new QHBoxLayout;
    labelsRow->addWidget(new QLabel(QStringLiteral("标签"), left));
    labelEdit = new QLineEdit(left);
    labelEdit->setObjectName(QStringLiteral("labelEdit"));
    labelEdit->setToolTip(QStringLiteral("不同标签以空格分割"));
    labelsRow->addWidget(labelEdit, 1);
    l->addLayout(labelsRow);

    pages = new QStackedWidget(left);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addWidget(makePage(1,
                              {QStringLiteral("“对输入的信息进行加工处理，确定一"), QStringLiteral("项内容的实质，并界定你的下一步措施，是通"),
                               QStringLiteral("向高效从容之道。”"), QString(), QStringLiteral("当前信息是否采取具体行动？")},
                              {{QStringLiteral("是"), [this] { showPage(2); }}, {QStringLiteral("否"), [this] { showPage(3); }}}));
    pages->addWidget(makePage(2, {QStringLiteral("该事务需要多个步骤才能完成吗？")},
                              {{QStringLiteral("上一步"), [this] { showPage(1); }},
                               {QStringLiteral("是"),
                                [this] {
                                    // The multi-step, delegate and to-do answers all end in
                                    // toTask(); only the message confirmed first differs.
                                    // Declining leaves the page as it was.
                                    if (confirm(QStringLiteral("新建任务，请及时添加各步骤子任务！"))) toTask();
                                }},
                               {QStringLiteral("否"), [this] { showPage(4); }}}));
    pages->addWidget(makePage(3,
                              {QStringLiteral("1、已无价值？"), QStringLiteral("2、该信息日后可能需要处理？"),
                               QStringLiteral("3、该信息是有价值的参考资料？")},
                              {{QStringLiteral("上一步"), [this] { showPage(1); }},
                               {QStringLiteral("删除"), [this] { deleteItem(); }},
                               {QStringLiteral("存为备忘"), [this] { toMemo(); }},
                               {QStringLiteral("存为资料"), [this] { toReference(); }}}));
    // The page's last two buttons hand the item to the memo and reference
    // editors: shown only while those receivers exist.
    {
        // makePage() creates the buttons as direct children of the page in list order, so indexes
        // 2 and 3 are 存为备忘 and 存为资料. Adding or reordering buttons on page 3 means adapting these
        // indexes.
        const QList<QPushButton*> page3 = pages->widget(2)->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
        outcomeButtons_.append({page3.at(2), GtdFlowChart::Outcome::Memo});
        outcomeButtons_.append({page3.at(3), GtdFlowChart::Outcome::Reference});
    }
    pages->addWidget(makePage(4,
                              {QStringLiteral("1、若在2分钟内就搞定，立即做！"), QStringLiteral("2、你是处理该事务的最佳人选吗？"),
                               QStringLiteral("3、该事务要在确定的时间内完成吗？")},
                              {{QStringLiteral("上一步"), [this] { showPage(2); }},
                               {QStringLiteral("记录到日程"), [this] { doItNow(); }},
                               {QStringLiteral("否(委派)"),
                                [this] {
                                    if (confirm(QStringLiteral("新建委派任务，请添加委派人！"))) toTask();
                                }},
                               {QStringLiteral("是(日程)"),
                                [this] {
                                    if (confirm(QStringLiteral("新建日程，请明确开始、结束时间！"))) toSchedule();
                                }},
                               {QStringLiteral("否(待办)"), [this] {
                                    if (confirm(QStringLiteral("新建待办事项，请尽快处理！"))) toTask();
                                }}}));
    l->addWidget(pages);
    split->addWidget(left);

    auto* scroll = new QScrollArea(split);
    scroll->setObjectName(QStringLiteral("chartScroll"));
    // Needs no parent here, because setWidget() below takes ownership.
    chart = new GtdFlowChart;
    // The chart gets both its availability test and its click action from the wizard, so it
    // follows the same rules as the page buttons.
    chart->offered = [this](GtdFlowChart::Outcome o) { return offered(o); };
    chart->onClick = [this](GtdFlowChart::Outcome o) { outcome(o); };
    scroll->setWidget(chart);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setMinimumWidth(chart->width() + 2 * scroll->frameWidth() + 4);
    split->addWidget(scroll);
    // Extra width goes to the text side when the window grows; the chart side has no stretch.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // The chart shows whole beside the questions.
    split->setSizes({270, 530});

    updateOutcomeButtons();

    resize(814, 612);
    // move() sets the top-left corner, so half the window's size is subtracted from the centre of
    // the screen.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());

    ChangeNotices* hub = ChangeNotices::instance();
    // Passing this as context ends both connections when the wizard is destroyed.
    connect(hub, &ChangeNotices::recordChanged, this, [this](RecordKind kind, qint64 id, ChangeKind change) {
        if (kind == RecordKind::InBasket && change == ChangeKind::Deleted) onInBasketDeleted(id);
    });
    // What it holds goes into the account it belongs to, then it goes.
    connect(hub, &ChangeNotices::accountClosing, this, [this] {
        // Must run before markClean(), which makes the text count as unmodified; after that
        // close() raises no question.
        saveOrKeep();
        markClean();
        close();
    });
    showPage(1);
    EditorRegistry::add(this);
}

ProcessingWizard::~ProcessingWizard()
{
    if (wizardRef() == this) wizardRef() = nullptr;
}

ProcessingWizard* ProcessingWizard::shared() { return wizardRef(); }

// Returns the wizard in either case. After 取消 or a failed save it still holds the previous item,
// so the return value doesn't prove that key is now shown.
ProcessingWizard* ProcessingWizard::openOn(qint64 key, const QString& text, const QString& labels)
{
    ProcessingWizard* w = wizardRef();
    if (!w) w = new ProcessingWizard;
    // Text typed for the item it shows is asked about first; 取消 keeps it there.
    if (w->isVisible() && w->isModified() && !w->askBeforeLeaving()) {
        w->raise();
        w->activateWindow();
        return w;
    }
    // Zero and negative keys become an empty itemKey, the mark for an item that isn't stored.
    w->itemKey = key > 0 ? QString::number(key) : QString();
    w->memoText->setPlainText(text);
    w->labelEdit->setText(labels);
    // Has to follow both setters: taken earlier, the clean copies would differ from the new text
    // and the fresh item would count as modified.
    w->markClean();
    w->showPage(1);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

QWidget* ProcessingWizard::makePage(int number, const QStringList& lines,
                           const QList<QPair<QString, std::function<void()>>>& buttons)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page%1").arg(number));
    auto* v = new QVBoxLayout(page);
    for (const QString& line : lines) {
        auto* label = new QLabel(line, page);
        QFont f = label->font();
        f.setPointSize(f.pointSize() + 1);
        label->setFont(f);
        v->addWidget(label);
    }
    v->addStretch();
    // At most three buttons a row, so the chart keeps its width beside them.
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < buttons.size(); ++i) {
        // Buttons 0, 3, 6 and so on open a new row: the five buttons of page 4 make one row of
        // three and one of two.
        if (i % 3 == 0) {
            row = new QHBoxLayout;
            row->addStretch();
            v->addLayout(row);
        }
        auto* b = new QPushButton(buttons[i].first, page);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, buttons[i].second);
        row->addWidget(b);
    }
    return page;
}

void ProcessingWizard::updateOutcomeButtons()
{
    for (const auto& [button, o] : std::as_const(outcomeButtons_)) button->setVisible(offered(o));
}

// Refreshes the outcome buttons on each page change, since the receivers may have come or gone
// meanwhile. Page numbers start at 1 and the stack's indexes at 0; a number outside the range
// leaves the current page showing.
void ProcessingWizard::showPage(int number)
{
    updateOutcomeButtons();
    if (number >= 1 && number <= pages->count()) pages->setCurrentIndex(number - 1);
}

int ProcessingWizard::currentPage() const { return pages->currentIndex() + 1; }

// ---------------------------------------------------------------- the item's text

void ProcessingWizard::markClean()
{
    cleanText_ = memoText->toPlainText();
    cleanLabels_ = labelEdit->text();
}

// Compares contents rather than noting edits, so text that is typed and then taken back counts as
// unmodified.
bool ProcessingWizard::isModified() const
{
    return memoText->toPlainText() != cleanText_ || labelEdit->text() != cleanLabels_;
}

// Labels alone aren't enough, and text made of blanks and line breaks counts as empty.
bool ProcessingWizard::savableAsItStands() const { return !memoText->toPlainText().trimmed().isEmpty(); }

// A false return holds the wizard in place: askBeforeLeaving() passes it on, whereupon
// closeEvent() ignores the close and openOn() keeps the old item.
bool ProcessingWizard::saveRecord()
{
    if (!savableAsItStands()) {
        MsgBox::warn(this, QStringLiteral("信息内容不能为空！"));
        memoText->setFocus();
        return false;
    }
    bool ok = false;
    const qint64 key = itemKey.toLongLong(&ok);
    InBasketItemSave item;
    // An empty, non-numeric or non-positive itemKey all become 0.
    item.key = ok && key > 0 ? key : 0;
    item.text = memoText->toPlainText();
    item.labels = labelEdit->text();
    // Both flags compare with the clean copies, so they must be worked out before markClean()
    // renews those.
    item.textChanged = item.text != cleanText_;
    item.labelsChanged = item.labels != cleanLabels_;
    item.reminderChanged = false;
    const InBasketSaveResult saved = InBasketStore(Db()).save(item);
    if (!saved.ok) {
        MsgBox::warn(this, SaveFailureMessage(Db().lastError(), QStringLiteral("信息未能写入工作篮")));
        return false;
    }
    // Takes over the key the store reports, so that an item that had none is addressed by its own
    // key at the next save.
    itemKey = QString::number(saved.key);
    markClean();
    return true;
}

QString ProcessingWizard::editorCaption() const
{
    // The outer trim drops leading blank lines, so a text of two empty lines, "买书" and "明天" gives
    // "买书". The caption is cut at 30 characters, and blank text falls back to the window title.
    const QString first = memoText->toPlainText().trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    return first.isEmpty() ? windowTitle() : first.left(30);
}

QString ProcessingWizard::editorKind() const { return EditorKinds::processing(); }

QString ProcessingWizard::saveQuestion() const
{
    return QStringLiteral("是否保存工作篮信息：") + editorCaption() + QStringLiteral("?");
}

// Only the clean copies move; the fields keep what was typed.
void ProcessingWizard::discardWork() { markClean(); }

void ProcessingWizard::takeDraft(const QVariantMap& fields)
{
    RecordEditor::takeDraft(fields);
    // A new item unless it is saved otherwise: the kept text was the
    // wizard's, not yet the item's.
    itemKey.clear();
}

// A failed save gives false just as 取消 does. Answering no marks the text clean, so closeEvent()
// doesn't ask a second time.
bool ProcessingWizard::askBeforeLeaving()
{
    const auto answer = MsgBox::askYesNoCancel(this, saveQuestion());
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes) return saveRecord();
    markClean();
    return true;
}

void ProcessingWizard::closeUnasked()
{
    // Without this, closeEvent() would find modified text and could ask.
    markClean();
    close();
}

void ProcessingWizard::closeEvent(QCloseEvent* event)
{
    // A way out settles the text itself; the user's ✕ and Esc ask.
    if (isModified() && !WorkSettler::settling() && !askBeforeLeaving()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ProcessingWizard::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget doesn't close on Esc by itself; going through close() brings in the check in
    // closeEvent().
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ProcessingWizard::confirm(const QString& text) { return MsgBox::ask(this, text); }

// Translates the chart's outcomes into those of Gtd, which is a separate type. Deleting and doing
// at once aren't handed to an editor, so they fall through to true.
bool ProcessingWizard::offered(GtdFlowChart::Outcome outcome) const
{
    if (outcome == GtdFlowChart::Outcome::Memo) return Gtd::CanHandOff(Gtd::Outcome::Memo);
    if (outcome == GtdFlowChart::Outcome::Reference) return Gtd::CanHandOff(Gtd::Outcome::Reference);
    if (outcome == GtdFlowChart::Outcome::Schedule) return Gtd::CanHandOff(Gtd::Outcome::Schedule);
    if (outcome == GtdFlowChart::Outcome::Task) return Gtd::CanHandOff(Gtd::Outcome::Task);
    return true;
}

void ProcessingWizard::chartClick(const QPoint& point)
{
    GtdFlowChart::Outcome o;
    // o has no value until outcomeAt() succeeds, so that test must stay on the left.
    if (GtdFlowChart::outcomeAt(point, &o) && offered(o)) outcome(o);
}

void ProcessingWizard::outcome(GtdFlowChart::Outcome o)
{
    switch (o) {
    // Uses the default argument, so a click in the chart is confirmed just like the 删除 button.
    case GtdFlowChart::Outcome::Delete: deleteItem(); break;
    case GtdFlowChart::Outcome::Memo: toMemo(); break;
    case GtdFlowChart::Outcome::Reference: toReference(); break;
    case GtdFlowChart::Outcome::DoItNow: doItNow(); break;
    case GtdFlowChart::Outcome::Task: toTask(); break;
    case GtdFlowChart::Outcome::Schedule: toSchedule(); break;
    }
}

void ProcessingWizard::deleteItem(bool confirmed)
{
    // Without a key there is no stored item to delete, so the user gets a message and the wizard
    // stays open.
    if (itemKey.isEmpty()) {
        MsgBox::show(this, QStringLiteral("选择信息无效，无法删除！"), QMessageBox::Question, QMessageBox::Ok);
        return;
    }
    if (!confirmed && !MsgBox::ask(this, QStringLiteral("确定删除选择的信息吗？"))) return;
    // The notice of the deletion closes the wizard; so does an item gone meanwhile.
    QPointer<ProcessingWizard> self(this);
    SharedServices::deleteInBasketItem(itemKey.toLongLong());
    // close() hides the window at once, while the object lives on until the event loop deletes it.
    // Both tests are therefore needed: one for a destroyed wizard, one for a wizard already
    // closed.
    if (self && self->isVisible()) closeUnasked();
}

void ProcessingWizard::toMemo() { handOff(int(Gtd::Outcome::Memo)); }
void ProcessingWizard::toReference() { handOff(int(Gtd::Outcome::Reference)); }
void ProcessingWizard::toTask() { handOff(int(Gtd::Outcome::Task)); }
void ProcessingWizard::toSchedule() { handOff(int(Gtd::Outcome::Schedule)); }

// Expects a Gtd::Outcome cast to int, not an Outcome of the chart.
void ProcessingWizard::handOff(int outcome)
{
    const auto o = Gtd::Outcome(outcome);
    // The task and schedule buttons aren't in outcomeButtons_ and stay visible, so availability is
    // checked again here for all four.
    if (!Gtd::CanHandOff(o)) return;
    bool ok = false;
    const qint64 key = itemKey.toLongLong(&ok);
    Gtd::HandOffItem item;
    item.inBasketItemKey = ok && key > 0 ? key : 0;
    // Hands over the fields as they stand, unsaved edits included; nothing is written to the
    // in-basket at this point.
    item.text = memoText->toPlainText();
    item.labels = labelEdit->text();
    // The receiver's save deletes the item, which closes the wizard; an item
    // gone meanwhile leaves that to this duty.
    QPointer<ProcessingWizard> self(this);
    // The callback can run after this method has returned and after the wizard is gone, so it
    // captures the QPointer instead of this.
    item.afterSave = [self](qint64) {
        if (self) self->closeUnasked();
    };
    Gtd::HandOff(o, item, true);
}

// Works only on a stored item. Without a positive key, or when Gtd::DoItNow() returns 0 or less,
// the wizard stays open with its text.
void ProcessingWizard::doItNow()
{
    bool ok = false;
    const qint64 key = itemKey.toLongLong(&ok);
    if (!ok || key <= 0) return;
    if (Gtd::DoItNow(this, key, memoText->toPlainText()) <= 0) return;
    // With the key gone, a later deletion notice for this item no longer matches in
    // onInBasketDeleted().
    itemKey.clear();
    closeUnasked();
}

// Notices arrive for any deleted in-basket item, so the key is compared first. Clearing itemKey
// before closing makes a repeated notice for the same item do nothing.
void ProcessingWizard::onInBasketDeleted(qint64 key)
{
    if (!itemKey.isEmpty() && itemKey.toLongLong() == key) {
        itemKey.clear();
        closeUnasked();
    }
}
