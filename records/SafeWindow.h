#pragma once
// The password safe window "密码保险箱": labels on the left with their
// entry counts, the entries of the chosen label (or of a search) on the
// right, a toolbar, a status line and the entry menu. While no question is
// set, a line above the lists says that only the program's built-in key
// seals the entries, with 设置问答 beside it (the entry dialog says the same
// where passwords are typed). One instance; closing
// hides it, and hiding empties its lists and wipes the key of the answer,
// so no deciphered password and no key stays in memory while the window is
// away.
#include <QMainWindow>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class ReadInTurns;
class SafeEntryModel;
class SafeStore;
class SealKey;
struct UnsavedDraft;
class SafeEntryEditor;

// Puts text on the clipboard; a secret carries the hint that keeps it out
// of clipboard histories and leaves the clipboard after
// kSecretClipboardSeconds (on the program's clock), when it still holds it.
void SafeCopySecret(const QString& text, bool secret);
inline constexpr int kSecretClipboardSeconds = 30;

class SafeWindow : public QMainWindow {
    Q_OBJECT
public:
    ~SafeWindow() override;
    static SafeWindow* instance();
    // The one window, created when missing.
    static SafeWindow* shared();
    // The 保险箱 command: the question first (when one is set), then the
    // window, shown and raised.
    static void openSafe(QWidget* parent);
    // Opens the safe, then a new entry holding a kept draft's text.
    static bool openDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken);

    void refreshLabels(bool selectFirst);
    void showLabelEntries(const QString& labelName);
    void clearEntryList();
    void showAllEntries();
    void searchEntries();
    void togglePasswords();
    void newEntry();
    void editEntry();
    void deleteEntry();
    void copyUserName();
    void copyPassword();
    void openAddress();
    void setQuestion();
    void manageLabels();
    void sortEntries(int column);
    // The key of the answer the safe opened with (null without a question).
    const SealKey* key() const { return key_.get(); }
    // Whether the entries of the chosen label are still being read (over
    // turns of the event loop, under the list's busy sign).
    bool loading() const;

    bool passwordsShown = false;
    int sortColumn = 0;
    bool sortDescending = false;

    QTreeView* labelList = nullptr;       // labels
    QStandardItemModel* labels_ = nullptr;
    QTreeView* entryList = nullptr;       // entries
    SafeEntryModel* entries_ = nullptr;
    QLineEdit* keywordEdit_ = nullptr;
    QToolButton* totalButton_ = nullptr;  // 记录总数 n 条
    QLabel* currentLabel_ = nullptr;
    QToolButton* passwordsButton_ = nullptr;
    QToolButton* showAllButton_ = nullptr;
    QMenu* entryMenu_ = nullptr;
    SafeEntryEditor* editor_ = nullptr;
    QWidget* questionNote_ = nullptr;     // no question: only the built-in key

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SafeWindow();
    void labelChanged();
    void updateCurrentCount();
    void updateTotalCount();
    void fillEntries(const QList<struct SafeListRow>& rows);
    int selectedRow() const;
    void openEditor(qint64 id);
    // The entry dialog, made when missing.
    SafeEntryEditor* entryEditor();
    void regainFront();
    // Sets the question over parent; true when it changed.
    bool setQuestionOver(QWidget* parent);
    void updateQuestionNote();
    // Takes the key of the answer just given; entries still in the text
    // cipher are sealed with it now.
    void useKey(std::shared_ptr<SealKey> key, QWidget* parent);
    void dropKey();
    // The entries of a label read over turns of the event loop, then filled
    // in as fillEntries() fills them.
    void readEntriesInTurns(const QString& label);

    std::unique_ptr<SafeStore> store_;
    std::shared_ptr<SealKey> key_;
    bool fillingLabels_ = false;
    ReadInTurns* entriesRead_ = nullptr;
};
