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
    auto caption = [&](const char* text) { grid->addWidget(new QLabel(QString::fromUtf8(text), this), row, 0); };
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    caption("主    题：");
    grid->addWidget(Edit1, row++, 1, 1, 3);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    copyUserButton = smallSafeButton(QStringLiteral("复制用户名"), this);
    caption("用 户 名：");
    grid->addWidget(ComboBox1, row, 1);
    grid->addWidget(copyUserButton, row++, 2);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    copyPasswordButton = smallSafeButton(QStringLiteral("复制密码"), this);
    keyboardButton = new QPushButton(QStringLiteral("屏幕键盘"), this);
    caption("密    码：");
    grid->addWidget(Edit2, row, 1);
    grid->addWidget(copyPasswordButton, row, 2);
    grid->addWidget(keyboardButton, row++, 3);
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    pasteButton = smallSafeButton(QStringLiteral("粘贴"), this);
    showPasswordButton = new QPushButton(QStringLiteral("显示密码"), this);
    caption("确认密码：");
    grid->addWidget(Edit3, row, 1);
    grid->addWidget(pasteButton, row, 2);
    grid->addWidget(showPasswordButton, row++, 3);
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    caption("第二密码：");
    grid->addWidget(Edit4, row++, 1, 1, 3);
    // The passwords are secret whether they show as dots or in the clear.
    for (QLineEdit* e : {Edit2, Edit3, Edit4}) {
        e->setEchoMode(QLineEdit::Password);
        TypedFields::markSecret(e);
    }
    Edit5 = new QLineEdit(this);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    linkButton = smallSafeButton(QStringLiteral("打开网址"), this);
    linkButton->setCursor(Qt::PointingHandCursor);
    caption("网    址：");
    grid->addWidget(Edit5, row, 1, 1, 2);
    grid->addWidget(linkButton, row++, 3);
    Memo1 = new PlainTextBox(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    caption("备    注：");
    grid->addWidget(Memo1, row++, 1, 1, 3);
    labelsButton = new QPushButton(QStringLiteral("标签"), this);
    labelsButton->setAutoDefault(false);
    Edit6 = new QLineEdit(this);
    Edit6->setObjectName(QStringLiteral("Edit6"));
    grid->addWidget(labelsButton, row, 0);
    grid->addWidget(Edit6, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("请以空格分割多个标签"), this), row++, 1, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setAutoDefault(false);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    for (QPushButton* b : {keyboardButton, showPasswordButton}) b->setAutoDefault(false);

    connect(saveButton, &QPushButton::clicked, this, &SafeEntryEditor::Save);
    // Typed text takes part in every way out of the account and the program.
    work_ = new DialogWork(this, EditorKinds::safeEntry(), QString(), [this] { return Save(); });
    work_->setCaption([] { return QStringLiteral("密码信息"); });
    work_->setSealKey([this] { return Key; }, UnsavedDraft::SafeAnswer);
    // What 保存 would refuse is not stored unasked: it is kept.
    work_->setSavable([this] { return missingField().isEmpty(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(labelsButton, &QPushButton::clicked, this, &SafeEntryEditor::pickLabels);
    connect(copyUserButton, &QToolButton::clicked, this, [this] { SafeCopySecret(ComboBox1->currentText(), false); });
    connect(copyPasswordButton, &QToolButton::clicked, this, [this] { SafeCopySecret(Edit2->text(), true); });
    connect(pasteButton, &QToolButton::clicked, this, [this] {
        if (auto* e = qobject_cast<QLineEdit*>(LastEnteredField)) e->paste();
        else if (auto* c = qobject_cast<QComboBox*>(LastEnteredField); c && c->lineEdit()) c->lineEdit()->paste();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(LastEnteredField)) m->paste();
    });
    connect(showPasswordButton, &QPushButton::clicked, this, [this] {
        const bool show = Edit2->echoMode() == QLineEdit::Password;
        for (QLineEdit* e : {Edit2, Edit3, Edit4}) e->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        showPasswordButton->setText(show ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
    });
    connect(linkButton, &QToolButton::clicked, this, [this] {
        const QUrl url = SafeStore::webAddress(Edit5->text());
        if (url.isValid()) Shell::open(url.toString());
    });
    const QString keyboard = onScreenKeyboard();
    keyboardButton->setVisible(!keyboard.isEmpty());
    connect(keyboardButton, &QPushButton::clicked, this, [keyboard] { QProcess::startDetached(keyboard, {}); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w; w = w->parentWidget()) {
            if (w == Edit1 || w == ComboBox1 || w == Edit2 || w == Edit3 || w == Edit4 || w == Edit5 || w == Memo1 ||
                w == Edit6) {
                LastEnteredField = w;
                return;
            }
            if (w == this) return;
        }
    });
    resize(396, 364);
}

SafeEntryEditor::~SafeEntryEditor() { clearFields(); }

void SafeEntryEditor::clearFields()
{
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
    ComboBox1->clear();
    ComboBox1->setEditText(QString());
    Memo1->clear();
}

void SafeEntryEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) reload();
}

void SafeEntryEditor::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) clearFields();
}

void SafeEntryEditor::reload()
{
    SafeStore store(Db());
    store.setKey(Key);
    clearFields();
    FirstLabel.clear();
    ComboBox1->addItems(store.userNames());
    ComboBox1->setEditText(QString());
    SafeEntry e;
    QString labels;
    if (EntryId >= 0 && store.load(EntryId, e, labels)) {
        Edit6->setText(labels);
        Edit1->setText(e.title);
        ComboBox1->setEditText(e.user);
        Edit2->setText(e.password);
        Edit3->setText(e.confirm);
        Edit5->setText(e.url);
        Memo1->setPlainText(e.remark);
        Edit4->setText(e.password2);
    }
    work_->markClean();
    if (!pendingDraft_.isEmpty()) {
        work_->restore(pendingDraft_);
        pendingDraft_.clear();
        // The window holds the draft's text now.
        if (const std::function<void()> taken = std::exchange(draftTaken_, nullptr)) taken();
    }
    Edit1->setFocus();
}

void SafeEntryEditor::restoreDraft(const QVariantMap& fields, std::function<void()> taken)
{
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
    const Check checks[] = {{Edit6->text().isEmpty(), "标签", Edit6},
                            {ComboBox1->currentText().isEmpty(), "用户名", ComboBox1},
                            {Edit2->text().isEmpty(), "密码", Edit2},
                            {Edit3->text().isEmpty(), "确认密码", Edit3}};
    QStringList missing;
    QWidget* firstMissing = nullptr;
    for (const Check& c : checks) {
        if (!c.empty) continue;
        missing << QString::fromUtf8(c.name);
        if (!firstMissing) firstMissing = c.field;
    }
    if (!missing.isEmpty()) {
        if (field) *field = firstMissing;
        const QString last = missing.takeLast();
        return QStringLiteral("请输入") +
               (missing.isEmpty() ? last : missing.join(QStringLiteral("、")) + QStringLiteral("和") + last);
    }
    if (Edit2->text() != Edit3->text()) {
        if (field) *field = Edit3;
        return QStringLiteral("确认密码不对请重新输入");
    }
    return QString();
}

bool SafeEntryEditor::Save()
{
    QWidget* field = nullptr;
    if (const QString missing = missingField(&field); !missing.isEmpty()) {
        MsgBox::warn(this, missing);
        field->setFocus();
        return false;
    }
    SafeEntry e;
    e.id = EntryId;
    e.title = Edit1->text();
    e.user = ComboBox1->currentText();
    e.password = Edit2->text();
    e.confirm = Edit3->text();
    e.password2 = Edit4->text();
    e.url = Edit5->text();
    e.remark = Memo1->toPlainText();
    SafeStore store(Db());
    store.setKey(Key);
    QString first;
    switch (store.save(e, Edit6->text(), first)) {
    case SafeStore::SaveResult::TooLong:
        MsgBox::warn(this, QStringLiteral("第二密码太长，最多 %1 个字节（一个汉字占两个字节）。").arg(SafeStore::kSecondPasswordBytes));
        Edit4->setFocus();
        return false;
    case SafeStore::SaveResult::Failed:
        MsgBox::warn(this, SaveFailedText(SaveSite::SafeEntry));
        return false;
    case SafeStore::SaveResult::Saved:
        break;
    }
    EntryId = e.id;
    FirstLabel = first;
    if (onSaved) onSaved(FirstLabel);
    accept();
    return true;
}

void SafeEntryEditor::pickLabels()
{
    QString labels = Edit6->text();
    if (SafeLabelDialog::PickSafeLabels(this, labels)) Edit6->setText(labels);
}
