#pragma once
// The safe entry editor "密码信息": one entry with its labels. The opener
// sets EntryId (-1 for a new entry) and runs it; every show reloads it.
// A save writes the entry, its links and new label names at once; a failure
// says so and keeps the dialog open. While the safe has no question, the
// dialog says that only the program's built-in key seals what is typed, and
// offers to set the question (onSetQuestion) before the entry is saved.
#include <QDialog>
#include <QVariantMap>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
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

    qint64 entryId = -1;
    // The key of the safe's answer (set by the safe while the dialog runs).
    std::shared_ptr<const SealKey> key;
    QString firstLabel;
    QWidget* lastEnteredField = nullptr;
    // After a save, with the first label (the safe lists its entries).
    std::function<void(const QString& firstLabel)> onSaved;
    // Sets the safe's question over this dialog; the key of the new answer
    // (null when none was set).
    std::function<std::shared_ptr<const SealKey>(QWidget* parent)> onSetQuestion;

    QLineEdit* titleEdit;          // 主题
    QComboBox* userBox;            // 用户名
    QLineEdit* passwordEdit;       // 密码
    QLineEdit* confirmEdit;        // 确认密码
    QLineEdit* secondPasswordEdit; // 第二密码
    QLineEdit* urlEdit;            // 网址
    QPlainTextEdit* remarkEdit;    // 备注
    QLineEdit* labelsEdit;         // 标签
    QPushButton* labelsButton;
    QToolButton* copyUserButton;
    QToolButton* copyPasswordButton;
    QToolButton* pasteButton;
    QPushButton* keyboardButton;
    QPushButton* showPasswordButton;
    QToolButton* linkButton;
    QPushButton* saveButton;
    QPushButton* cancelButton;
    QLabel* plainNote;             // no question: only the built-in key
    QPushButton* questionButton;   // 设置问答

    // 保存: true when the entry was stored (the dialog then closes).
    bool save();
    // Takes the text of a draft kept when the program ended unasked (at
    // the next show when hidden); taken follows once the fields hold it.
    void restoreDraft(const QVariantMap& fields, std::function<void()> taken = {});

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    // Why 保存 refuses (its message, and the first field to fill in); empty
    // when the entry can be stored.
    QString missingField(QWidget** field = nullptr) const;
    void clearFields();
    void pickLabels();
    // The note on what seals the entry, shown while there is no key.
    void updatePlainNote();

    DialogWork* work_;
    QVariantMap pendingDraft_; // put back once the dialog has loaded
    std::function<void()> draftTaken_;
};
