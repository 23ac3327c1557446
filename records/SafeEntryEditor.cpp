/*
 * Edits one entry of the password safe, from loading through checking to storing. Each show that
 * the program asks for runs reload, which empties the fields, reads the entry with the current key
 * and then puts back a waiting draft; each hide it asks for empties the fields again. So entryId,
 * key and the callbacks must be set before the dialog is shown, and field contents must be read
 * before it closes. Saving goes through missingField, which also tells DialogWork whether the
 * typed text could be stored.
 */
#include "records/SafeEntryEditor.h"

#include "core/SaveFailureCause.h"

#include "core/DialogWork.h"
#include "core/EditorKinds.h"
#include "core/TypedFields.h"

#include "core/PlainTextBox.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "records/SafeStore.h"
#include "records/SafeWindow.h"
#include "records/SafeLabelDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The desktop's on-screen keyboard, when one is installed.
QString onScreenKeyboard()
{
    // The names are tried in order and the first one found wins. With neither found the path is
    // empty, and the constructor hides the keyboard button.
    for (const char* name : {"onboard", "florence"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty()) return path;
    }
    return {};
}

QToolButton* smallSafeButton(const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(text);
    // The button stays out of the Tab order and the cursor stays in the field being typed in,
    // which matters most for the paste button.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

SafeEntryEditor::SafeEntryEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmaddpassbox"));
    setWindowTitle(QStringLiteral("密码信息"));
    setWindowModality(Qt::WindowModal);
    const QString icon = AppDir() + QStringLiteral("res/image/密码箱.ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    auto* grid = new QGridLayout;
    int row = 0;
    // Reads row by reference at the time of the call, so a caption has to be added before the
    // row++ that ends its line.
    auto caption = [&](const char* text) { grid->addWidget(new QLabel(QString::fromUtf8(text), this), row, 0); };
    titleEdit = new QLineEdit(this);
    titleEdit->setObjectName(QStringLiteral("Edit1"));
    caption("主    题：");
    grid->addWidget(titleEdit, row++, 1, 1, 3);
    userBox = new QComboBox(this);
    userBox->setObjectName(QStringLiteral("ComboBox1"));
    userBox->setEditable(true);
    // An editable combo box completes from its list by default, which would put a stored user name
    // in place of the one being typed.
    userBox->setCompleter(nullptr);
    // Otherwise Return would add the typed name to the drop-down list.
    userBox->setInsertPolicy(QComboBox::NoInsert);
    copyUserButton = smallSafeButton(QStringLiteral("复制用户名"), this);
    caption("用 户 名：");
    grid->addWidget(userBox, row, 1);
    grid->addWidget(copyUserButton, row++, 2);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("Edit2"));
    copyPasswordButton = smallSafeButton(QStringLiteral("复制密码"), this);
    keyboardButton = new QPushButton(QStringLiteral("屏幕键盘"), this);
    caption("密    码：");
    grid->addWidget(passwordEdit, row, 1);
    grid->addWidget(copyPasswordButton, row, 2);
    grid->addWidget(keyboardButton, row++, 3);
    confirmEdit = new QLineEdit(this);
    confirmEdit->setObjectName(QStringLiteral("Edit3"));
    pasteButton = smallSafeButton(QStringLiteral("粘贴"), this);
    showPasswordButton = new QPushButton(QStringLiteral("显示密码"), this);
    caption("确认密码：");
    grid->addWidget(confirmEdit, row, 1);
    grid->addWidget(pasteButton, row, 2);
    grid->addWidget(showPasswordButton, row++, 3);
    secondPasswordEdit = new QLineEdit(this);
    secondPasswordEdit->setObjectName(QStringLiteral("Edit4"));
    caption("第二密码：");
    grid->addWidget(secondPasswordEdit, row++, 1, 1, 3);
    // The passwords are secret whether they show as dots or in the clear.
    for (QLineEdit* e : {passwordEdit, confirmEdit, secondPasswordEdit}) {
        e->setEchoMode(QLineEdit::Password);
        TypedFields::markSecret(e);
    }
    urlEdit = new QLineEdit(this);
    urlEdit->setObjectName(QStringLiteral("Edit5"));
    linkButton = smallSafeButton(QStringLiteral("打开网址"), this);
    linkButton->setCursor(Qt::PointingHandCursor);
    caption("网    址：");
    grid->addWidget(urlEdit, row, 1, 1, 2);
    grid->addWidget(linkButton, row++, 3);
    remarkEdit = new PlainTextBox(this);
    remarkEdit->setObjectName(QStringLiteral("Memo1"));
    remarkEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    caption("备    注：");
    grid->addWidget(remarkEdit, row++, 1, 1, 3);
    labelsButton = new QPushButton(QStringLiteral("标签"), this);
    // Push buttons in a dialog are auto-default, so Return could press this one when it has the
    // focus. Turned off here and on the other side buttons, it leaves Return to 保存.
    labelsButton->setAutoDefault(false);
    labelsEdit = new QLineEdit(this);
    labelsEdit->setObjectName(QStringLiteral("Edit6"));
    grid->addWidget(labelsButton, row, 0);
    grid->addWidget(labelsEdit, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("请以空格分割多个标签"), this), row++, 1, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setAutoDefault(false);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    // What seals the entry, where its passwords are typed.
    auto* noteRow = new QHBoxLayout;
    plainNote = new QLabel(QStringLiteral("密码箱未设置问答：这条记录只用程序自带的密钥加密，拿到账户文件的人可以读出。"
                                          "设置问答后，记录用答案加密。"),
                           this);
    plainNote->setObjectName(QStringLiteral("plainNote"));
    plainNote->setWordWrap(true);
    questionButton = new QPushButton(QStringLiteral("设置问答"), this);
    questionButton->setObjectName(QStringLiteral("questionButton"));
    questionButton->setAutoDefault(false);
    noteRow->addWidget(plainNote, 1);
    noteRow->addWidget(questionButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(noteRow);
    layout->addLayout(buttons);
    for (QPushButton* b : {keyboardButton, showPasswordButton}) b->setAutoDefault(false);

    connect(saveButton, &QPushButton::clicked, this, &SafeEntryEditor::save);
    connect(questionButton, &QPushButton::clicked, this, [this] {
        if (!onSetQuestion) return;
        // A null result means no question was set, and the old key stays. A new key is used by the
        // next save, and updatePlainNote then hides the note and this button.
        if (std::shared_ptr<const SealKey> answerKey = onSetQuestion(this)) key = std::move(answerKey);
        updatePlainNote();
    });
    // Typed text takes part in every way out of the account and the program.
    work_ = new DialogWork(this, EditorKinds::safeEntry(), QString(), [this] { return save(); });
    work_->setCaption([] { return QStringLiteral("密码信息"); });
    // The lambda reads key when it is called, so a question set while the dialog is open counts
    // for a draft kept later.
    work_->setSealKey([this] { return key; }, UnsavedDraft::SafeAnswer);
    // What 保存 would refuse is not stored unasked: it is kept.
    work_->setSavable([this] { return missingField().isEmpty(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(labelsButton, &QPushButton::clicked, this, &SafeEntryEditor::pickLabels);
    connect(copyUserButton, &QToolButton::clicked, this, [this] { SafeCopySecret(userBox->currentText(), false); });
    connect(copyPasswordButton, &QToolButton::clicked, this, [this] { SafeCopySecret(passwordEdit->text(), true); });
    connect(pasteButton, &QToolButton::clicked, this, [this] {
        // Pastes into the field that had the focus last. The three kinds of field share no paste()
        // in a common base class, so each is tried in turn; before any field was entered the
        // pointer is null and nothing happens.
        if (auto* e = qobject_cast<QLineEdit*>(lastEnteredField)) e->paste();
        else if (auto* c = qobject_cast<QComboBox*>(lastEnteredField); c && c->lineEdit()) c->lineEdit()->paste();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(lastEnteredField)) m->paste();
    });
    connect(showPasswordButton, &QPushButton::clicked, this, [this] {
        // The state of passwordEdit alone decides for all three fields, so they switch together:
        // dots there mean all become readable, and the button then offers to hide them.
        const bool show = passwordEdit->echoMode() == QLineEdit::Password;
        for (QLineEdit* e : {passwordEdit, confirmEdit, secondPasswordEdit}) e->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        showPasswordButton->setText(show ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
    });
    connect(linkButton, &QToolButton::clicked, this, [this] {
        const QUrl url = SafeStore::webAddress(urlEdit->text());
        if (url.isValid()) Shell::open(url.toString());
    });
    const QString keyboard = onScreenKeyboard();
    keyboardButton->setVisible(!keyboard.isEmpty());
    connect(keyboardButton, &QPushButton::clicked, this, [keyboard] { QProcess::startDetached(keyboard, {}); });
    // The signal covers the whole application. Walking up the parents lets a focused child count
    // as its field. Focus on a button, on another window or nowhere leaves lastEnteredField as it
    // was, so the last real field is still known.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w; w = w->parentWidget()) {
            if (w == titleEdit || w == userBox || w == passwordEdit || w == confirmEdit || w == secondPasswordEdit || w == urlEdit || w == remarkEdit ||
                w == labelsEdit) {
                lastEnteredField = w;
                return;
            }
            if (w == this) return;
        }
    });
    resize(396, 364);
}

// Needed besides hideEvent: if the dialog is destroyed while showing, the base class hides it
// after this part is gone, and the override here no longer runs.
SafeEntryEditor::~SafeEntryEditor() { clearFields(); }

void SafeEntryEditor::clearFields()
{
    for (QLineEdit* e : {titleEdit, passwordEdit, confirmEdit, secondPasswordEdit, urlEdit, labelsEdit}) e->clear();
    userBox->clear();
    userBox->setEditText(QString());
    remarkEdit->clear();
}

void SafeEntryEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Reloading then would throw away what was typed.
    if (!event->spontaneous()) reload();
    updatePlainNote();
}

void SafeEntryEditor::updatePlainNote()
{
    plainNote->setVisible(!key);
    // Without onSetQuestion the button would do nothing, so only the note is shown.
    questionButton->setVisible(!key && onSetQuestion);
}

void SafeEntryEditor::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising can send a spontaneous hide; the fields keep their text then, since the matching
    // show does not reload them.
    if (!event->spontaneous()) clearFields();
}

// The order matters: clear, fill from the store, mark clean, then apply the draft. A new entry
// (entryId -1) skips the load and starts with empty fields, with only the known user names to
// choose from.
void SafeEntryEditor::reload()
{
    SafeStore store(Db());
    store.setKey(key);
    clearFields();
    firstLabel.clear();
    userBox->addItems(store.userNames());
    // Adding items to an empty combo box selects the first one, so a new entry would otherwise
    // start with somebody's stored user name.
    userBox->setEditText(QString());
    SafeEntry e;
    QString labels;
    if (entryId >= 0 && store.load(entryId, e, labels)) {
        labelsEdit->setText(labels);
        titleEdit->setText(e.title);
        userBox->setEditText(e.user);
        passwordEdit->setText(e.password);
        confirmEdit->setText(e.confirm);
        urlEdit->setText(e.url);
        remarkEdit->setPlainText(e.remark);
        secondPasswordEdit->setText(e.password2);
    }
    // Comes after the loading and before the draft, so that the loaded text counts as unchanged
    // and the draft's text as still unsaved.
    work_->markClean();
    if (!pendingDraft_.isEmpty()) {
        work_->restore(pendingDraft_);
        pendingDraft_.clear();
        // The window holds the draft's text now.
        if (const std::function<void()> taken = std::exchange(draftTaken_, nullptr)) taken();
    }
    titleEdit->setFocus();
}

void SafeEntryEditor::restoreDraft(const QVariantMap& fields, std::function<void()> taken)
{
    // A visible dialog has already loaded and can take the text at once. In a hidden one the next
    // show would clear it again, so it waits in pendingDraft_ for reload.
    if (isVisible()) {
        work_->restore(fields);
        if (taken) taken();
        return;
    }
    pendingDraft_ = fields;
    draftTaken_ = std::move(taken);
}

QString SafeEntryEditor::missingField(QWidget** field) const
{
    // Every field still missing is named in one message ("请输入用户名、
    // 密码和确认密码"); the first of them gets the focus. With all four
    // given, the two passwords must agree.
    struct Check {
        bool empty;
        const char* name;
        QWidget* field;
    };
    // The order here is the order of the names in the message and decides which field gets the
    // focus. Title, address, remark and second password are not listed and may stay empty.
    const Check checks[] = {{labelsEdit->text().isEmpty(), "标签", labelsEdit},
                            {userBox->currentText().isEmpty(), "用户名", userBox},
                            {passwordEdit->text().isEmpty(), "密码", passwordEdit},
                            {confirmEdit->text().isEmpty(), "确认密码", confirmEdit}};
    QStringList missing;
    QWidget* firstMissing = nullptr;
    for (const Check& c : checks) {
        if (!c.empty) continue;
        missing << QString::fromUtf8(c.name);
        if (!firstMissing) firstMissing = c.field;
    }
    if (!missing.isEmpty()) {
        if (field) *field = firstMissing;
        // The last name is joined by 和 and the ones before it by 、. A single missing password
        // gives just 请输入密码, as missing is empty after takeLast.
        const QString last = missing.takeLast();
        return QStringLiteral("请输入") +
               (missing.isEmpty() ? last : missing.join(QStringLiteral("、")) + QStringLiteral("和") + last);
    }
    if (passwordEdit->text() != confirmEdit->text()) {
        if (field) *field = confirmEdit;
        return QStringLiteral("确认密码不对请重新输入");
    }
    return QString();
}

bool SafeEntryEditor::save()
{
    QWidget* field = nullptr;
    if (const QString missing = missingField(&field); !missing.isEmpty()) {
        MsgBox::warn(this, missing);
        // field is set here because both refusals in missingField fill it in; a check added there
        // must do the same, or this would follow a null pointer.
        field->setFocus();
        return false;
    }
    SafeEntry e;
    e.id = entryId;
    e.title = titleEdit->text();
    e.user = userBox->currentText();
    e.password = passwordEdit->text();
    e.confirm = confirmEdit->text();
    e.password2 = secondPasswordEdit->text();
    e.url = urlEdit->text();
    e.remark = remarkEdit->toPlainText();
    SafeStore store(Db());
    store.setKey(key);
    QString first;
    // Both failures return with the dialog open and the typed text untouched, so the user can
    // correct it or try again.
    switch (store.save(e, labelsEdit->text(), first)) {
    case SafeStore::SaveResult::TooLong:
        MsgBox::warn(this, QStringLiteral("第二密码太长，最多 %1 个字节（一个汉字占两个字节）。").arg(SafeStore::kSecondPasswordBytes));
        secondPasswordEdit->setFocus();
        return false;
    case SafeStore::SaveResult::Failed:
        MsgBox::warn(this, SaveFailedText(SaveSite::SafeEntry));
        return false;
    case SafeStore::SaveResult::Saved:
        break;
    }
    entryId = e.id;
    firstLabel = first;
    // Runs before accept, while the dialog is still open. accept hides the dialog, and hideEvent
    // then empties the fields.
    if (onSaved) onSaved(firstLabel);
    accept();
    return true;
}

void SafeEntryEditor::pickLabels()
{
    // The picker works on a copy; when it returns false, the labels typed in the field stay as
    // they were.
    QString labels = labelsEdit->text();
    if (SafeLabelDialog::pickSafeLabels(this, labels)) labelsEdit->setText(labels);
}
