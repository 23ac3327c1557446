/*
 * Edits one income or expense record: date, item, amount, member, remark and goal. reset prepares
 * a new record and loadRecord fills the form from a stored one; recordId_ tells the two apart,
 * being 0 for a new record. The save buttons and the DialogWork callback all go through
 * saveRecord, which checks the item and amount, writes the record and refreshes an open account
 * book window. The goal is kept as an id and a text that have to change together.
 */
#include "records/BookRecordDialog.h"

#include "core/SaveFailureCause.h"

#include "core/DataModule.h"
#include "core/EditorKinds.h"
#include "core/LinkTextEdit.h"
#include "platform/Clock.h"
#include "core/DialogWork.h"
#include "platform/MsgBox.h"
#include "records/MoneyBook.h"
#include "records/MoneyItems.h"
#include "records/RecordsHooks.h"
#include "records/AccountBookMainWindow.h"
#include "records/BookItemDialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPointer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace {

// A label that acts on a click.
class MoneyClickLabel : public QLabel {
public:
    // The action is held by the label, so whatever it captures must outlive the label. Here it
    // captures the dialog, which is the label's parent.
    MoneyClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Release of any mouse button runs the action.
    void mouseReleaseEvent(QMouseEvent*) override { onClick_(); }

private:
    std::function<void()> onClick_;
};

} // namespace

BookRecordDialog::BookRecordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmmoneyedit"));
    setWindowTitle(QStringLiteral("收支记录"));
    setWindowModality(Qt::WindowModal);
    resize(452, 415);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("*收支日期："), this), 0, 0);
    datePicker = new QDateTimeEdit(this);
    datePicker->setObjectName(QStringLiteral("datePicker"));
    datePicker->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    datePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd dddd"));
    datePicker->setCalendarPopup(true);
    g->addWidget(datePicker, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("*收支项目："), this), 1, 0);
    // The two radio buttons share this dialog as parent and exclude each other without a button
    // group. Each type has its own item list, and the checked button decides which list is read; a
    // choice left in the other list is ignored.
    incomeRadio = new QRadioButton(QStringLiteral("收入"), this);
    incomeItems = new QComboBox(this);
    incomeItems->setObjectName(QStringLiteral("incomeItems"));
    expenseRadio = new QRadioButton(QStringLiteral("支出"), this);
    expenseItems = new QComboBox(this);
    expenseItems->setObjectName(QStringLiteral("expenseItems"));
    g->addWidget(incomeRadio, 1, 1);
    g->addWidget(incomeItems, 1, 2);
    g->addWidget(expenseRadio, 2, 1);
    g->addWidget(expenseItems, 2, 2);
    auto* addItem = new QPushButton(QStringLiteral("添加新收支项目"), this);
    g->addWidget(addItem, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("*金    额："), this), 4, 0);
    auto* amountRow = new QHBoxLayout;
    amountEdit = new QLineEdit(this);
    amountEdit->setObjectName(QStringLiteral("amountEdit"));
    amountRow->addWidget(amountEdit);
    amountRow->addWidget(new QLabel(QStringLiteral("元"), this));
    g->addLayout(amountRow, 4, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("家庭成员："), this), 5, 0);
    memberBox = new QComboBox(this);
    memberBox->setObjectName(QStringLiteral("memberBox"));
    g->addWidget(memberBox, 5, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("说    明："), this), 6, 0);
    remarkEdit = new LinkTextEdit(this);
    remarkEdit->setObjectName(QStringLiteral("remarkEdit"));
    remarkEdit->setURLDetect(true);
    g->addWidget(remarkEdit, 6, 1, 1, 2);
    auto* goalLabel = new MoneyClickLabel(QStringLiteral("归属目标："), this, [this] { pickGoal(); });
    goalLabel->setObjectName(QStringLiteral("goalLabel"));
    g->addWidget(goalLabel, 7, 0);
    goalEdit = new QLineEdit(this);
    goalEdit->setObjectName(QStringLiteral("goalEdit"));
    goalEdit->setReadOnly(true);
    g->addWidget(goalEdit, 7, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* saveClose = new QPushButton(QStringLiteral("保存并关闭"), this);
    auto* saveNew = new QPushButton(QStringLiteral("保存并新增"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    saveClose->setShortcut(QKeySequence(QStringLiteral("Alt+Q")));
    saveNew->setShortcut(QKeySequence(QStringLiteral("Alt+N")));
    buttons->addStretch(1);
    buttons->addWidget(saveClose);
    buttons->addWidget(saveNew);
    buttons->addWidget(cancel);
    g->addLayout(buttons, 8, 0, 1, 3);

    connect(saveClose, &QPushButton::clicked, this, [this] {
        if (saveRecord()) accept();
    });
    // Typed text takes part in every way out of the account and the program.
    work_ = new DialogWork(this, EditorKinds::moneyRecord(), QString(), [this] {
        if (!saveRecord()) return false;
        accept();
        return true;
    });
    // A record without its item or a valid amount is kept, not refused unasked.
    work_->setSavable([this] {
        // Looks at the list of the checked type and parses the amount as saveRecord does, but
        // shows no message. Changes to the required fields belong in both places.
        const QString item = (incomeRadio->isChecked() ? incomeItems : expenseItems)->currentText().trimmed();
        return !item.isEmpty() && MoneyBook::amountOf(amountEdit->text().trimmed()).has_value();
    });
    connect(saveNew, &QPushButton::clicked, this, [this] {
        if (!saveRecord()) return;
        reset();
        // Follows reset, which itself changes the fields, so that the emptied form counts as the
        // clean state.
        work_->markClean();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(addItem, &QPushButton::clicked, this, [this] {
        // On the heap: it goes with this dialog if the account closes under both.
        const QPointer<BookRecordDialog> self = this;
        QPointer<BookItemDialog> editor = new BookItemDialog(this);
        editor->exec();
        // If the editor was already destroyed along with this dialog, the pointer is null and
        // delete does nothing.
        delete editor.data();
        // exec runs its own event loop, during which this dialog can be destroyed. Calling
        // fillItems without the check would then use a deleted object.
        if (self) fillItems();
    });
    // The empty first entry lets the user take a chosen member away again. The names are read once
    // here; reset changes the selection but not the list.
    memberBox->addItem(QString());
    memberBox->addItems(MoneyBook(Db()).memberNames());
    // Comes last because it uses the fields made above, and because filling memberBox selected its
    // first entry, which reset clears.
    reset();
}

// Reloads both item lists, 0 being income and 1 expense, and leaves neither with a selection.
void BookRecordDialog::fillItems()
{
    MoneyItems items(Db());
    incomeItems->clear();
    expenseItems->clear();
    incomeItems->addItems(items.names(0));
    expenseItems->addItems(items.names(1));
    // Filling an empty combo box selects its first entry. Left that way, a record could be saved
    // under an item nobody chose.
    incomeItems->setCurrentIndex(-1);
    expenseItems->setCurrentIndex(-1);
}

// Returns the form to a new record: the present time, expense as the type, and no item, member or
// goal. Clearing recordId_ keeps the next save from overwriting the record just stored.
void BookRecordDialog::reset()
{
    recordId_ = 0;
    goalId_ = 0;
    datePicker->setDateTime(Clock::now());
    expenseRadio->setChecked(true);
    amountEdit->clear();
    remarkEdit->clear();
    fillItems();
    memberBox->setCurrentIndex(-1);
    goalEdit->clear();
}

// Fills the form from a stored record. An unknown id leaves the form and recordId_ unchanged.
void BookRecordDialog::loadRecord(qint64 id)
{
    const std::optional<MoneyRecord> r = MoneyBook(Db()).load(id);
    if (!r) return;
    recordId_ = id;
    // A record without a valid date keeps the date already in the picker.
    if (r->date.isValid()) datePicker->setDateTime(r->date);
    QComboBox* list = r->type == 1 ? expenseItems : incomeItems;
    (r->type == 1 ? expenseRadio : incomeRadio)->setChecked(true);
    // The lists can show a name with two leading spaces, while saveRecord stores it trimmed. A
    // stored "Lunch" is therefore looked up first as "Lunch" and then as "  Lunch". If neither is
    // there, the index is -1 and saving asks for an item.
    int at = list->findText(r->item.trimmed(), Qt::MatchExactly);
    if (at < 0) at = list->findText(QStringLiteral("  ") + r->item.trimmed(), Qt::MatchExactly);
    list->setCurrentIndex(at);
    // Fifteen significant digits show 1234567.89 in full; the default of six would turn it into
    // 1.23457e+06, and saving would then lose digits.
    amountEdit->setText(QString::number(r->amount, 'g', 15));
    memberBox->setCurrentIndex(r->member.isEmpty() ? -1 : memberBox->findText(r->member, Qt::MatchExactly));
    remarkEdit->setPlainText(r->remark);
    goalEdit->setText(r->goalText);
    goalId_ = r->goalId;
}

// Sets the goal's id and text together in the form; the record itself changes when saveRecord
// runs.
void BookRecordDialog::setGoal(qint64 goalId, const QString& goalText)
{
    goalId_ = goalId;
    goalEdit->setText(goalText);
}

// Checks the item first, then the amount, and stops at the first problem with one message. False
// means nothing was stored and the dialog keeps its input.
bool BookRecordDialog::saveRecord()
{
    const bool income = incomeRadio->isChecked();
    // Trimming removes the indent some list entries carry, so the record holds the bare item name.
    const QString item = (income ? incomeItems : expenseItems)->currentText().trimmed();
    if (item.isEmpty()) {
        MsgBox::show(this, QStringLiteral("收支项目不能为空，请重新填写？"), QMessageBox::Question, QMessageBox::Ok);
        return false;
    }
    const QString amountText = amountEdit->text().trimmed();
    if (amountText.isEmpty()) {
        MsgBox::show(this, QStringLiteral("金额不能为空，请重新填写？"), QMessageBox::Question, QMessageBox::Ok);
        amountEdit->setFocus();
        return false;
    }
    // A finite number, kept to two decimals (inf and nan are no amounts).
    const std::optional<double> amount = MoneyBook::amountOf(amountText);
    if (!amount) {
        MsgBox::show(this, MoneyBook::invalidAmountText(amountText), QMessageBox::Warning, QMessageBox::Ok);
        amountEdit->setFocus();
        return false;
    }
    MoneyRecord r;
    // Id 0 asks for a new record, any other for a change to that record.
    r.id = recordId_;
    r.date = datePicker->dateTime();
    r.type = income ? 0 : 1;
    r.item = item;
    r.amount = *amount;
    // Gives an empty text both for no selection and for the empty first entry, so the two are
    // stored alike.
    r.member = memberBox->currentText();
    r.remark = remarkEdit->toPlainText();
    r.goalId = goalId_;
    r.goalText = goalEdit->text();
    const qint64 id = MoneyBook(Db()).save(r);
    // save reports failure with id 0. recordId_ is left alone, so another try still refers to the
    // same record.
    if (id == 0) {
        MsgBox::warn(this, SaveFailedText(SaveSite::BookRecord));
        return false;
    }
    // Keeps a further save on this record instead of adding a duplicate.
    recordId_ = id;
    if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) w->refreshRecords(id);
    return true;
}

// Lets the user choose a goal through the hook. The choice goes into local variables first, so a
// cancelled pick leaves the current goal's id and text untouched.
void BookRecordDialog::pickGoal()
{
    qint64 id = 0;
    QString text;
    if (!RecordsHooks::pickGoal(this, id, text)) return;
    goalId_ = id;
    goalEdit->setText(text);
}
