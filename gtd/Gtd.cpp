/*
 * Forwards calls from the rest of the program to the in-basket page, the today page, the
 * processing wizard and the collector windows, and passes in-basket items on to the editors of
 * their outcomes. The pages and the wizard are looked up through their own classes at each call,
 * so no window pointer is kept here. What is kept are callbacks in function-local statics:
 * receivers by outcome, the quote opener, the document openers and the money record editor. These
 * have to be set before use. HandOff completes an item and gives it to the receiver registered for
 * its outcome, which does the saving.
 */
#include "gtd/Gtd.h"
#include "core/UnsavedDrafts.h"

#include "core/DataModule.h"
#include "gtd/CollectorDocker.h"
#include "gtd/GtdHandOff.h"
#include "gtd/InBasketLabelDialog.h"
#include "gtd/InBasketPage.h"
#include "gtd/ProcessingWizard.h"
#include "gtd/CollectorWindow.h"
#include "gtd/TodayPage.h"
#include "platform/MsgBox.h"
#include "schedule/Schedule.h"
#include "core/ProgramSettings.h"
#include "tasks/Tasks.h"

#include <QHash>
#include <memory>

namespace Gtd {
namespace {

QHash<int, Receiver>& receivers()
{
    static QHash<int, Receiver> r;
    return r;
}

QuoteLineOpener& quoteOpener()
{
    static QuoteLineOpener o;
    return o;
}

// An outcome that was never registered yields an empty Receiver, which tests false; CanHandOff and
// HandOff both rely on that.
Receiver receiverFor(Outcome outcome)
{
    return receivers().value(int(outcome));
}

// Shows a collector with its top at 2 pixels below the screen's top edge.
void dropDown(CollectorWindow* w)
{
    const std::optional<QRect> screen = CollectorDocker::screenOf(w->geometry());
    const int top = screen ? screen->top() + 2 : 2;
    // Only a window above the limit is moved: with a screen top of 0, one at y = -300 goes to 2
    // while one at y = 200 stays where it is.
    if (w->y() < top) w->move(w->x(), top);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

ModuleView* CreateInBasketView(QWidget* parent) { return new InBasketPage(parent); }

void ReloadInBasket()
{
    if (InBasketPage* page = InBasketPage::instance()) page->loadAll();
}

ModuleView* CreateTodayView(QWidget* parent) { return new TodayPage(parent); }

bool TodayPageExists() { return TodayPage::instance() != nullptr; }

void RefreshCurrentTab()
{
    if (TodayPage* page = TodayPage::instance()) page->refreshCurrentTab();
}

bool HasProcessingWizard() { return true; }

bool OpenProcessingWizard(qint64 key, const QString& text, const QString& labels)
{
    return ProcessingWizard::openOn(key, text, labels) != nullptr;
}

bool OpenProcessingDraft(QWidget*, const UnsavedDraft& draft, const std::function<void()>& taken)
{
    QVariantMap fields;
    // Read before the wizard is opened, so a draft whose fields cannot be read leaves an open
    // wizard and its text untouched.
    if (!UnsavedDrafts::fieldsOf(draft, nullptr, fields)) return false;
    ProcessingWizard* w = ProcessingWizard::openOn(0, QString(), QString());
    // 取消 to the question about the text it held: it keeps that text.
    if (!w || w->isModified()) return false;
    w->takeDraft(fields);
    taken();
    return true;
}

void CloseProcessingWizard()
{
    if (ProcessingWizard* w = ProcessingWizard::shared()) w->closeUnasked();
}

bool PickInBasketLabels(QWidget* parent, QString& labels) { return InBasketLabelDialog::pickInBasketLabels(parent, labels); }

bool HasCollectors() { return !CollectorWindow::all().isEmpty(); }

QWidget* FirstCollector(bool create)
{
    if (CollectorWindow* f = CollectorWindow::first()) return f;
    if (!create) return nullptr;
    return new CollectorWindow;
}

QWidget* NewCollector()
{
    auto* w = new CollectorWindow;
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void OpenInBasketItem(qint64 key)
{
    // The cast holds because FirstCollector returns nothing but CollectorWindow objects, and with
    // create set it never returns null.
    auto* w = static_cast<CollectorWindow*>(FirstCollector(true));
    w->loadItem(QString::number(key));
    dropDown(w);
}

void ShowFirstCollector() { dropDown(static_cast<CollectorWindow*>(FirstCollector(true))); }

void ShowAllCollectors()
{
    const QList<CollectorWindow*> all = CollectorWindow::all();
    if (all.isEmpty()) {
        NewCollector();
        return;
    }
    for (CollectorWindow* w : all) {
        const std::optional<QRect> screen = CollectorDocker::screenOf(w->geometry());
        // Unlike dropDown, this also pulls up windows that stand lower: one at y = 500 goes to 2
        // as well.
        w->move(w->x(), screen ? screen->top() + 2 : 2);
        w->show();
        w->raise();
    }
}

void ToggleCollectors()
{
    const QList<CollectorWindow*> all = CollectorWindow::all();
    if (all.isEmpty()) {
        NewCollector();
        return;
    }
    if (CollectorWindow* first = CollectorWindow::first()) {
        // Read once before the loop, since the loop changes the first window's own state. The
        // others follow it whatever their state: with the first hidden and a second visible, both
        // end up shown.
        const bool show = first->isHidden();
        for (CollectorWindow* w : all) {
            w->setVisible(show);
            if (show) w->raise();
        }
        return;
    }
    // Without a first collector there is no window to follow, so each one flips its own state.
    for (CollectorWindow* w : all) w->setVisible(w->isHidden());
}

void HideCollectors()
{
    for (CollectorWindow* w : CollectorWindow::all()) w->hide();
}

void CloseCollectors()
{
    // Each saves its item as it closes; one that cannot keeps its window.
    for (CollectorWindow* w : CollectorWindow::all()) w->close();
}

namespace {
DocumentOpeners& documentOpeners()
{
    static DocumentOpeners o;
    return o;
}
} // namespace

void SetDocumentOpeners(DocumentOpeners openers) { documentOpeners() = std::move(openers); }

const DocumentOpeners& CurrentDocumentOpeners() { return documentOpeners(); }

void SetQuoteOpener(QuoteLineOpener opener) { quoteOpener() = std::move(opener); }

QuoteLineOpener QuoteOpener() { return quoteOpener(); }

static MoneyRecordEditor& moneyRecordEditor()
{
    static MoneyRecordEditor editor;
    return editor;
}

void SetMoneyRecordEditor(MoneyRecordEditor editor) { moneyRecordEditor() = std::move(editor); }

MoneyRecordEditor MoneyRecordEditorHook() { return moneyRecordEditor(); }

// A second call for the same outcome replaces the earlier receiver.
void SetReceiver(Outcome outcome, Receiver receiver) { receivers().insert(int(outcome), std::move(receiver)); }

bool CanHandOff(Outcome outcome) { return bool(receiverFor(outcome)); }

bool HandOff(Outcome outcome, HandOffItem item, bool withLanguage)
{
    const Receiver receiver = receiverFor(outcome);
    if (!receiver) return false;
    if (item.subject.isEmpty() && outcome != Outcome::Reference)
        item.subject = GtdHandOff::subject(item.text, Settings().subjectLength);
    if (item.attachments.isEmpty() && item.inBasketItemKey > 0)
        item.attachments = GtdHandOff::attachments(item.inBasketItemKey, OwnerInBasket);
    // Done before the receiver is called, so a page that cannot be written ends the hand-off with
    // no editor opened and afterSave not run.
    if (outcome == Outcome::Reference) {
        item.referencePage = GtdHandOff::writeReferencePage(item.text, withLanguage);
        if (item.referencePage.isEmpty()) return false;
    }
    // The sender's duty runs once, whatever the receiver saves afterwards.
    if (item.afterSave) {
        // Copies of a std::function copy what they capture, so the duty sits behind a shared
        // pointer: however often the receiver copies the item, all copies see the same pending
        // duty.
        auto pending = std::make_shared<std::function<void(qint64)>>(std::move(item.afterSave));
        item.afterSave = [pending](qint64 id) {
            if (!*pending) return;
            // Moved out and cleared before it runs, so a call made from within the duty, or after
            // a second save, finds nothing pending and returns.
            const auto duty = std::move(*pending);
            *pending = nullptr;
            duty(id);
        };
    }
    receiver(item);
    // True means the receiver was called, not that a record was saved.
    return true;
}

QList<Attachment> HandOffAttachments(qint64 ownerKey, int ownerKind) { return GtdHandOff::attachments(ownerKey, ownerKind); }

QString ReferencePageHtml(const QString& text) { return GtdHandOff::referencePage(text, true); }

QString WriteReferencePage(const QString& text) { return GtdHandOff::writeReferencePage(text, true); }

qint64 DoItNow(QWidget* parent, qint64 key, const QString& text)
{
    const qint64 id = GtdHandOff::doItNow(Db(), key, text);
    // The schedule views are refreshed only after a success; the id is returned unchanged either
    // way, so callers test for a value above 0.
    if (id <= 0) MsgBox::warn(parent, QStringLiteral("记录到日程失败，信息仍保留在工作篮中。"));
    else RefreshScheduleViews();
    return id;
}

} // namespace Gtd
