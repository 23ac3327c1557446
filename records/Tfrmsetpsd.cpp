/*
 * Runs one dialog in two ways, each set up by a static method that reads the question from the
 * store and waits for the result. askQuestion() hides the enable box and supplies ExpectedAnswer
 * and verify, so confirm() compares the typed answer. setQuestion() leaves both unset and the box
 * visible, so confirm() only demands filled fields, and the store is written after the dialog is
 * accepted. Setting goes through asking first, so a question in force must be answered before it
 * can be changed.
 */
#include "records/Tfrmsetpsd.h"

#include "core/AccountState.h"
#include "platform/MsgBox.h"
#include "records/SafeStore.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmsetpsd::Tfrmsetpsd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmsetpsd"));
    setWindowTitle(QStringLiteral("设置密码箱问题"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("启用密码箱登陆问答（请牢记答案）"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Label1 = new QLabel(QStringLiteral("问题："), GroupBox1);
    Label2 = new QLabel(QStringLiteral("答案："), GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    showAnswer = new QPushButton(QStringLiteral("显示答案"), GroupBox1);
    // Enter in a QDialog presses an auto-default button. With that off for these buttons, Enter in
    // a field does just what the returnPressed connections below say: from the question to the
    // answer, from the answer to confirm().
    showAnswer->setAutoDefault(false);
    grid->addWidget(CheckBox1, 0, 0, 1, 3);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(showAnswer, 2, 2);
    layout->addWidget(GroupBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    resize(380, 190);

    connect(okButton, &QPushButton::clicked, this, &Tfrmsetpsd::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes from the user, not from setChecked(), so showEvent() has to call
    // enableClicked() for the starting state.
    connect(CheckBox1, &QCheckBox::clicked, this, &Tfrmsetpsd::enableClicked);
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, this, &Tfrmsetpsd::confirm);
    connect(showAnswer, &QPushButton::clicked, this, [this] {
        const bool masked = Edit2->echoMode() == QLineEdit::Password;
        Edit2->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
        showAnswer->setText(masked ? QStringLiteral("隐藏答案") : QStringLiteral("显示答案"));
    });
}

// Edit2 can still be used here, since QObject deletes the child widgets after this body has run.
Tfrmsetpsd::~Tfrmsetpsd()
{
    Edit2->clear();
    ExpectedAnswer.clear();
}

void Tfrmsetpsd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // askQuestion() hides the box unticked; following it then would disable the very field the
    // answer is typed into.
    if (!CheckBox1->isHidden()) enableClicked();
    // A question already filled in sends the user straight to the answer.
    if (!Edit1->text().trimmed().isEmpty()) Edit2->setFocus();
    else Edit1->setFocus();
}

void Tfrmsetpsd::enableClicked()
{
    const bool on = CheckBox1->isChecked();
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(showAnswer)})
        w->setEnabled(on);
}

// Which checks run depends on how the dialog was set up. With the box shown and ticked, neither
// text may be blank, and spaces alone count as blank. With the box unticked, empty fields pass,
// which is how setQuestion() switches the question off.
void Tfrmsetpsd::confirm()
{
    if (!CheckBox1->isHidden() && CheckBox1->isChecked() &&
        (Edit1->text().trimmed().isEmpty() || Edit2->text().trimmed().isEmpty())) {
        MsgBox::show(this, QStringLiteral("问题和答案不能为空！"), QMessageBox::Question, QMessageBox::Ok);
        return;
    }
    if (!ExpectedAnswer.isEmpty()) {
        // A missing verify counts as a wrong answer. The dialog stays open with the text selected,
        // so the next attempt overwrites it.
        if (!verify || !verify(Edit2->text(), ExpectedAnswer)) {
            MsgBox::warn(this, QStringLiteral("答案错误，请重新输入！"));
            Edit2->selectAll();
            Edit2->setFocus();
            return;
        }
    }
    accept();
}

QString Tfrmsetpsd::groupCaption()
{
    return QStringLiteral("当前打开账户:") + QFileInfo(Account().CurrentDbFile).fileName();
}

bool Tfrmsetpsd::askQuestion(QWidget* parent, SafeStore& store)
{
    QString question, stored;
    store.readQuestion(question, stored);
    // With no question in force there is nothing to ask, and the caller may go on at once.
    if (!SafeStore::questionInForce(question, stored)) return true;
    Tfrmsetpsd dlg(parent);
    dlg.setWindowTitle(QStringLiteral("问题验证"));
    dlg.GroupBox1->setTitle(groupCaption());
    dlg.Edit1->setText(question);
    dlg.Edit1->setReadOnly(true);
    dlg.ExpectedAnswer = stored;
    // Holding store by reference is enough, because dlg lives no longer than this call.
    dlg.verify = [&store](const QString& typed, const QString& s) { return store.verifyAnswer(typed, s); };
    dlg.CheckBox1->setChecked(false);
    dlg.CheckBox1->hide();
    return dlg.exec() == QDialog::Accepted;
}

bool Tfrmsetpsd::setQuestion(QWidget* parent, SafeStore& store)
{
    if (!askQuestion(parent, store)) return false;
    QString question, stored;
    // askQuestion() keeps what it read to itself, so the question is read again to prefill the
    // field.
    store.readQuestion(question, stored);
    Tfrmsetpsd dlg(parent);
    dlg.setWindowTitle(QStringLiteral("设置密码箱问答"));
    dlg.GroupBox1->setTitle(groupCaption());
    dlg.Edit1->setText(question);
    // The box starts ticked even when no question is in force. The answer field starts empty, so
    // keeping the question means typing an answer anew.
    dlg.CheckBox1->setChecked(true);
    if (dlg.exec() != QDialog::Accepted) return false;
    // The texts go on as typed; confirm() trims them for its blank test only.
    if (!store.setQuestion(dlg.CheckBox1->isChecked(), dlg.Edit1->text(), dlg.Edit2->text())) {
        MsgBox::warn(parent, QStringLiteral("保存失败！"));
        return false;
    }
    return true;
}
