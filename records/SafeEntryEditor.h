#pragma once
// The safe entry editor "密码信息": one entry with its labels. The opener
// sets EntryId (-1 for a new entry) and runs it; every show reloads it.
// A save writes the entry, its links and new label names at once; a failure
// says so and keeps the dialog open.
#include <QDialog>
#include <QVariantMap>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class DialogWork;
class SealKey;

class SafeEntryEditor : public QDialog {
    Q_OBJECT
public:
    explicit SafeEntryEditor(QWidget* parent = nullptr);
    ~SafeEntryEditor() override;

    qint64 EntryId = -1;
    // The key of the safe's answer (set by the safe while the dialog runs).
    std::shared_ptr<const SealKey> Key;
    QString FirstLabel;
    QWidget* LastEnteredField = nullptr;
    // After a save, with the first label (the safe lists its entries).
    std::function<void(const QString& firstLabel)> onSaved;

    QLineEdit* Edit1;        // 主题
    QComboBox* ComboBox1;    // 用户名
    QLineEdit* Edit2;        // 密码
    QLineEdit* Edit3;        // 确认密码
    QLineEdit* Edit4;        // 第二密码
    QLineEdit* Edit5;        // 网址
    QPlainTextEdit* Memo1;   // 备注
    QLineEdit* Edit6;        // 标签
    QPushButton* labelsButton;
    QToolButton* copyUserButton;
    QToolButton* copyPasswordButton;
    QToolButton* pasteButton;
    QPushButton* keyboardButton;
    QPushButton* showPasswordButton;
    QToolButton* linkButton;
    QPushButton* saveButton;
    QPushButton* cancelButton;

    // 保存: true when the entry was stored (the dialog then closes).
    bool Save();
    // Takes the text of a draft kept when the program ended unasked (at
    // the next show when hidden); taken follows once the fields hold it.
    void restoreDraft(const QVariantMap& fields, std::function<void()> taken = {});

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    // What 保存 refuses first (its message, and the field to fill in); null
    // when the entry can be stored.
    const char* missingField(QWidget** field = nullptr) const;
    void clearFields();
    void pickLabels();

    DialogWork* work_;
    QVariantMap pendingDraft_; // put back once the dialog has loaded
    std::function<void()> draftTaken_;
};
