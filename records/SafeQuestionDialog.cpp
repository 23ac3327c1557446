/*
 * Runs one dialog for two jobs: checking the safe's answer before it opens, and setting or
 * removing that answer. askQuestion fills the dialog with the stored question and turns a right
 * answer into the key of the entries; setQuestion calls it first for the present key, then shows a
 * second dialog and has the store seal the entries anew. confirm is the gate for both, and
 * compares an answer only when expectedAnswer is filled. The count of wrong answers and the time
 * of the next try are globals, so startWait and endWait carry a wait on from one dialog to the
 * next.
 */
#include "records/SafeQuestionDialog.h"
#include "core/TypedFields.h"

#include "core/AccountState.h"
#include "core/FollowCopies.h"
#include "core/PendingFollow.h"
#include "core/LongWork.h"
#include "core/SealKey.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "records/SafeStore.h"

#include <QCheckBox>
#include <algorithm>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Wrong answers in a row, and when the next try may be made (program clock).
int g_safeWrongAnswers = 0;
QDateTime g_safeNextTry;

// The note starts hidden and takes no room in the layout until the use it belongs to shows it.
QLabel* safeNote(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    l->hide();
    return l;
}

} // namespace

int SafeQuestionDialog::waitSeconds(int wrongAnswers)
{
    if (wrongAnswers <= 0) return 0;
    // The wait doubles from one second: 1, 2, 4, 8 and 16 for the first five wrong answers, then
    // 30 from the sixth on. The test for more than 5 comes before the shift, so a long run of
    // wrong answers cannot shift past the width of an int.
    return wrongAnswers > 5 ? 30 : std::min(30, 1 << (wrongAnswers - 1));
}

int SafeQuestionDialog::wrongAnswers() { return g_safeWrongAnswers; }

SafeQuestionDialog::SafeQuestionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmsetpsd"));
    setWindowTitle(QStringLiteral("设置密码箱问题"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    questionGroup = new QGroupBox(this);
    auto* grid = new QGridLayout(questionGroup);
    enableCheck = new QCheckBox(QStringLiteral("启用密码箱登陆问答（请牢记答案）"), questionGroup);
    enableCheck->setObjectName(QStringLiteral("CheckBox1"));
    questionLabel = new QLabel(QStringLiteral("问题："), questionGroup);
    answerLabel = new QLabel(QStringLiteral("答案："), questionGroup);
    questionEdit = new QLineEdit(questionGroup);
    questionEdit->setObjectName(QStringLiteral("Edit1"));
    answerEdit = new QLineEdit(questionGroup);
    answerEdit->setObjectName(QStringLiteral("Edit2"));
    answerEdit->setEchoMode(QLineEdit::Password);
    // The question and its answer to set or to check, used at once: never kept.
    TypedFields::markUsedAtOnce(questionEdit);
    TypedFields::markUsedAtOnce(answerEdit);
    showAnswer = new QPushButton(QStringLiteral("显示答案"), questionGroup);
    // Push buttons in a QDialog are auto-default, and Enter in a field would click one of them.
    // All three buttons switch that off, so Enter does only what the returnPressed connections
    // below say: go on to the answer, or confirm.
    showAnswer->setAutoDefault(false);
    grid->addWidget(enableCheck, 0, 0, 1, 3);
    grid->addWidget(questionLabel, 1, 0);
    grid->addWidget(questionEdit, 1, 1, 1, 2);
    grid->addWidget(answerLabel, 2, 0);
    grid->addWidget(answerEdit, 2, 1);
    grid->addWidget(showAnswer, 2, 2);
    layout->addWidget(questionGroup);
    answerNote = safeNote(QStringLiteral("答案就是保险箱记录的钥匙：记录用答案加密保存。忘记答案，这些记录将无法恢复，"
                                         "请务必牢记答案。"),
                          "answerNote", this);
    plainNote = safeNote(QStringLiteral("不启用问答时，保险箱记录只用程序自带的密钥加密，拿到账户文件的人可以读出。"),
                         "plainNote", this);
    accountNote = safeNote(QStringLiteral("当前账户没有账户密码，账户文件本身没有加密。要加密整个账户文件，"
                                          "请使用 文件 › 密码保护。"),
                           "accountNote", this);
    waitNote = safeNote(QString(), "waitNote", this);
    for (QLabel* note : {answerNote, plainNote, accountNote, waitNote}) layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    // The notes wrap at this width; the height follows what is shown.
    setMinimumWidth(380);
    resize(380, 190);

    connect(okButton, &QPushButton::clicked, this, &SafeQuestionDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(enableCheck, &QCheckBox::clicked, this, &SafeQuestionDialog::enableClicked);
    connect(questionEdit, &QLineEdit::returnPressed, this, [this] { answerEdit->setFocus(); });
    connect(answerEdit, &QLineEdit::returnPressed, this, &SafeQuestionDialog::confirm);
    connect(showAnswer, &QPushButton::clicked, this, [this] {
        const bool masked = answerEdit->echoMode() == QLineEdit::Password;
        answerEdit->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
        showAnswer->setText(masked ? QStringLiteral("隐藏答案") : QStringLiteral("显示答案"));
    });
}

SafeQuestionDialog::~SafeQuestionDialog()
{
    answerEdit->clear();
    expectedAnswer.clear();
}

void SafeQuestionDialog::fitHeight()
{
    // The notes wrap, so the height the rows need depends on the width: the
    // window takes exactly that, whatever size it had before.
    if (QLayout* l = layout()) l->activate();
    // heightForWidth gives -1 when nothing in the layout depends on the width, and sizeHint then
    // serves. The layout is activated first so that a note just shown or hidden is counted.
    const int hfw = heightForWidth(width());
    const int need = std::max(hfw > 0 ? hfw : sizeHint().height(), minimumSizeHint().height());
    resize(width(), need);
}

void SafeQuestionDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // In verification the box is hidden and unticked, so enableClicked would disable the answer
    // field there.
    if (!enableCheck->isHidden()) enableClicked();
    fitHeight();
    if (!questionEdit->text().trimmed().isEmpty()) answerEdit->setFocus();
    else questionEdit->setFocus();
    // A wait that began in an earlier dialog goes on here.
    if (!expectedAnswer.isEmpty()) startWait();
}

void SafeQuestionDialog::startWait()
{
    // An unset time counts as no wait, and endWait then leaves the fields ready for use.
    const qint64 ms = g_safeNextTry.isValid() ? Clock::now().msecsTo(g_safeNextTry) : 0;
    if (ms <= 0) {
        endWait();
        return;
    }
    waiting_ = true;
    okButton->setEnabled(false);
    answerEdit->setEnabled(false);
    // Rounded up to whole seconds: 1500 ms left reads as 2, and 1 ms as 1, never 0.
    waitNote->setText(QStringLiteral("答案已错 %1 次，请 %2 秒后再试。").arg(g_safeWrongAnswers).arg((ms + 999) / 1000));
    if (!waitNote->isVisible()) {
        waitNote->show();
        fitHeight();
    }
    Clock::after(ms, this, [this] { endWait(); });
}

void SafeQuestionDialog::endWait()
{
    // The shared time decides, not the timer: if it still lies ahead, startWait waits out the
    // rest.
    if (g_safeNextTry.isValid() && Clock::now() < g_safeNextTry) {
        startWait();
        return;
    }
    // Only the end of a real wait moves the focus; showEvent also gets here through startWait when
    // there is nothing to wait for.
    const bool was = waiting_;
    waiting_ = false;
    okButton->setEnabled(true);
    // In verification the box is unticked but hidden, and the answer field must come back all the
    // same.
    answerEdit->setEnabled(enableCheck->isHidden() || enableCheck->isChecked());
    if (waitNote->isVisible()) {
        waitNote->hide();
        fitHeight();
    }
    if (was) {
        answerEdit->selectAll();
        answerEdit->setFocus();
    }
}

void SafeQuestionDialog::enableClicked()
{
    const bool on = enableCheck->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(questionEdit), static_cast<QWidget*>(answerEdit), static_cast<QWidget*>(questionLabel),
                       static_cast<QWidget*>(answerLabel), static_cast<QWidget*>(showAnswer)})
        w->setEnabled(on);
    // Without a question (now, or once the box stays unticked) the entries
    // keep only the program's own cipher: the note says so.
    const bool plain = !on || !questionInForce;
    if (!enableCheck->isHidden() && plainNote->isVisible() != plain) {
        plainNote->setVisible(plain);
        if (isVisible()) fitHeight();
    }
}

void SafeQuestionDialog::confirm()
{
    if (waiting_) return;
    // Only the setting use with the box ticked insists on both texts. Unticked means no question
    // and needs neither; in verification an empty answer goes on to verify like any other.
    if (!enableCheck->isHidden() && enableCheck->isChecked() &&
        (questionEdit->text().trimmed().isEmpty() || answerEdit->text().trimmed().isEmpty())) {
        MsgBox::show(this, QStringLiteral("问题和答案不能为空！"), QMessageBox::Question, QMessageBox::Ok);
        return;
    }
    if (!expectedAnswer.isEmpty()) {
        // A missing verify counts as a wrong answer, so the dialog is not accepted while an
        // expected answer stays unchecked.
        if (!verify || !verify(answerEdit->text(), expectedAnswer)) {
            ++g_safeWrongAnswers;
            g_safeNextTry = Clock::now().addSecs(waitSeconds(g_safeWrongAnswers));
            MsgBox::warn(this, QStringLiteral("答案错误，请重新输入！"));
            answerEdit->selectAll();
            answerEdit->setFocus();
            startWait();
            return;
        }
        // A right answer ends the row of wrong ones for later dialogs too.
        g_safeWrongAnswers = 0;
        g_safeNextTry = QDateTime();
    }
    accept();
}

QString SafeQuestionDialog::groupCaption()
{
    return QStringLiteral("当前打开账户:") + QFileInfo(Account().currentDbFile).fileName();
}

bool SafeQuestionDialog::askQuestion(QWidget* parent, SafeStore& store, std::shared_ptr<SealKey>* key)
{
    // Cleared first, so that a false return, or true without a question, leaves the caller a null
    // key.
    if (key) key->reset();
    QString question, stored;
    store.readQuestion(question, stored);
    if (!SafeStore::questionInForce(question, stored)) return true;
    SafeQuestionDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("问题验证"));
    dlg.questionGroup->setTitle(groupCaption());
    dlg.questionEdit->setText(question);
    dlg.questionEdit->setReadOnly(true);
    dlg.expectedAnswer = stored;
    QString digest;
    // verifyAnswer may replace an older stored form with a digest, and the key must come from the
    // digest the account now holds. So the digest is taken from the check, not from stored.
    dlg.verify = [&store, &digest](const QString& typed, const QString& s) { return store.verifyAnswer(typed, s, &digest); };
    dlg.enableCheck->setChecked(false);
    dlg.enableCheck->hide();
    if (dlg.exec() != QDialog::Accepted) return false;
    if (key) *key = SafeStore::answerKey(dlg.answerEdit->text(), digest);
    return true;
}

bool SafeQuestionDialog::setQuestion(QWidget* parent, SafeStore& store, std::shared_ptr<SealKey>* newKey)
{
    std::shared_ptr<SealKey> current;
    // The present answer must be given before it can be changed, and its key is what opens the
    // entries for resealing. Without a question, current stays null.
    if (!askQuestion(parent, store, &current)) return false;
    QString question, stored;
    store.readQuestion(question, stored);
    const bool inForce = SafeStore::questionInForce(question, stored);
    SafeQuestionDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("设置密码箱问答"));
    dlg.questionGroup->setTitle(groupCaption());
    dlg.questionEdit->setText(question);
    dlg.enableCheck->setChecked(true);
    dlg.answerNote->show();
    dlg.questionInForce = inForce;
    dlg.accountNote->setVisible(Account().accountPasswordDigest.isEmpty());
    if (dlg.exec() != QDialog::Accepted) return false;
    const bool on = dlg.enableCheck->isChecked();
    // Without the answer the entries keep the account's password where the
    // account has one, else only the program's own cipher.
    const QString keptBy = Account().accountPasswordDigest.isEmpty()
                               ? QStringLiteral("只用程序自带的密钥加密，拿到账户文件的人可以读出")
                               : QStringLiteral("只受账户密码保护");
    if (!on && inForce &&
        !MsgBox::ask(parent,
                     QStringLiteral("取消问答后，保险箱中的记录不再用答案加密，") + keptBy +
                         QStringLiteral("。确定要取消问答吗？"),
                     QMessageBox::No))
        return false;
    std::shared_ptr<SealKey> made;
    bool ok = false;
    bool cancelled = false;
    {
        // The block ends the progress display before any message below appears. A false from
        // work.step makes the store give up before its commit.
        const int total = store.totalCount();
        LongWork work(parent, on ? QStringLiteral("正在用新答案加密保险箱记录...") : QStringLiteral("正在保存保险箱记录..."),
                      total, true);
        work.showNowIfLong(total);
        ok = store.setQuestion(on, dlg.questionEdit->text(), dlg.answerEdit->text(), current.get(), &made,
                               [&work](int done, int) { return work.step(done); });
        cancelled = work.cancelled();
        work.finish();
    }
    // A cancel also arrives here as not ok, but it is the user's own choice and gets no warning.
    // newKey is left untouched on this path.
    if (!ok) {
        if (current) current->wipe();
        if (!cancelled) MsgBox::warn(parent, QStringLiteral("保存失败！密码箱的问答和记录都没有改变。"));
        return false;
    }
    // The copies of the account follow the new answer (removing the
    // question leaves them sealed as they are).
    if (on) FollowSecretInCopies(parent, store.copyChange(current, made), QStringLiteral("密码箱的问答"), PendingFollow::kSafe);
    // The change made by copyChange shares this key object, so it is wiped only after the copies
    // had their turn.
    if (current) current->wipe();
    if (newKey) *newKey = std::move(made);
    return true;
}
