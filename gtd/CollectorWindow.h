#pragma once
// The collector "GTD 信息收集器": a small floating window, above every other
// window and without a taskbar button, in which the user jots down one
// in-basket item at a time: its text, labels, a reminder and attachments.
// Docked at the top edge of the screen it slides up behind the edge when
// the mouse leaves it and drops down when the mouse touches the strip left
// on the screen. Several collectors may be open; each is registered with
// SharedServices, and the first one (named "frmkj") keeps its geometry in
// config.ini [GTDFrame].
//
// The item is stored when the user saves it, when a reminder preset or a
// processing command needs it stored, every 30 seconds while it has
// unsaved changes, and when the window closes with unsaved changes.
#include "core/EditorKinds.h"
#include "core/EditorRegistry.h"
#include "gtd/Gtd.h"
#include "gtd/InBasketItemFields.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class AttachmentList;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QTimeEdit;
class QTimer;
class QToolBar;
class QToolButton;
class LinkTextEdit;

class CollectorWindow : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    explicit CollectorWindow(QWidget* parent = nullptr);
    ~CollectorWindow() override;

    // The first collector ("frmkj"), or nullptr.
    static CollectorWindow* first();
    // Every open collector, first one first.
    static QList<CollectorWindow*> all();

    // ---- The item
    // Stores the item; false (with "请输入内容！") for a blank text. A save
    // that cannot write says so and keeps the text; the autosave says it
    // once, and the window's mark shows it until a save succeeds.
    bool save();
    // Shows in-basket item keyId (also when it does not exist any more: then
    // the window is empty and its next save stores a new item).
    void loadItem(const QString& keyId);
    // Empties the capture fields after an editor took the item over.
    void clearItem();
    // 保存并新增, 保存并关闭, 删除.
    void saveAndNew();
    void saveAndClose();
    void deleteItem();
    // The label button: the in-basket label picker; on 确定 the label box
    // takes the ticked labels.
    void pickLabels();
    // The 提醒 presets: minutes ahead (0 无: no reminder; -1 指定提醒时间:
    // shows the reminder panel).
    void applyReminderPreset(int minutes);
    // The 列表 submenu, filled each time it opens: 刷新, the newest
    // kItemListEntries items and, when there are more, 更多… (every item
    // in one list, pickFromAllItems). A click on one of its entries: -1
    // 刷新, else the item's key.
    static constexpr int kItemListEntries = 300;
    void rebuildItemList();
    void itemListClick(qint64 tag);
    void pickFromAllItems();
    // The 加工处理 commands.
    void doItNow();
    void handOffTo(Gtd::Outcome outcome);

    QString itemKey() const { return itemKey_; }
    QString itemSoundFile() const { return fields_.soundFile; }
    // Unsaved changes of the user since the item was loaded, saved or cleared.
    bool isChanged() const { return changed_; }
    // Saves the item when it has unsaved changes and a text (closing, account closing).
    void saveIfChanged();

    // RecordEditor: the program's end and the account's close save the
    // item; one that cannot be written stops them (the window's ✕ too).
    QWidget* editorWindow() override { return this; }
    bool isModified() const override;
    // An item is stored with its text: labels typed alone are kept instead.
    bool savableAsItStands() const override { return !itemTextBlank(); }
    bool saveRecord() override { return save(); }
    QString editorCaption() const override { return windowTitle(); }
    bool savesUnasked() const override { return true; }
    QString editorKind() const override { return EditorKinds::collector(); }
    void takeDraft(const QVariantMap& fields) override
    {
        RecordEditor::takeDraft(fields);
        changed_ = true;
    }
    void abandonWork() override { changed_ = false; }
    // The window goes with the account on its own (closeForAccount).
    void leaveAccount() override {}

    // ---- The window
    // 新信息: another collector 30 pixels right of and below this one.
    CollectorWindow* newWindow();
    // Esc and the strip's minimise button: docked and hidden at the top edge.
    void hideAtTop();
    // Shows the main window for a view switch; false when the view must not
    // switch (a locked main window asked for the password).
    bool showMainWindow();
    // One tick of the auto-hide, of the quote lines, of the autosave.
    void followDocking();
    void showNextQuotes();
    void autosaveIfDue();
    bool menuOpen() const;
    // The keyids the quote lines show (0 before the first).
    qint64 lastSayingId = 0;
    qint64 lastTipId = 0;
    // Random strides of the quote lines (tests fix them).
    static std::function<int(int n)>& quoteRandom();

    // ---- Controls, by their names
    QWidget* titleStrip;
    QLabel* captionLabel;
    QLabel* saveFailedMark;  // in the title strip while the item could not be saved
    QToolBar* toolbar1;
    QAction* newWindowAction;    // 新信息
    QAction* saveAction;         // 保存 (hidden, Alt+S)
    QAction* saveAndCloseAction; // 保存并关闭 (Alt+Q)
    QAction* saveAndNewAction;   // 保存并新增 (Alt+N)
    QAction* deleteAction;       // 删除
    QMenu* reminderMenu; // 提醒
    QAction* attachmentsAction; // 附件
    QMenu* viewMenu;       // 视图
    QMenu* processingMenu; // 加工处理
    QAction* hideAction;   // 隐藏 (hidden, Esc)
    QMenu* itemListMenu; // 列表
    QAction* doneNowAction;     // 搞定！记录到日程
    QAction* toTaskAction;      // 待办事项
    QAction* toScheduleAction;  // 日程安排
    QAction* toMemoAction;      // 备忘录
    QAction* toReferenceAction; // 参考资料
    QToolButton* labelButton; // 标签
    QComboBox* newplaces;
    LinkTextEdit* notetext;
    QWidget* txSpTBXPanel;
    QCheckBox* isalarm;
    QDateEdit* reminderDateEdit;
    QTimeEdit* reminderTimeEdit;
    QWidget* attachmentPanel;
    AttachmentList* fileListView;
    QWidget* quotePanel;
    QToolButton* portraitButton;
    QLabel* sayingLabel;
    QLabel* tipLabel;
    QTimer* dockTimer;
    QTimer* quoteTimer;
    QTimer* autosaveTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildToolbars(QWidget* host);
    void buildViewsMenu();
    void buildReminderPanel();
    void buildAttachmentPanel();
    void buildInfoPanel();
    void readGeometry();
    void writeGeometry(bool all);
    void applyInfoBar(bool shown);
    void applyTextFont(const QString& name, int size);
    void resetCaptureFields();
    void markChanged();
    void updateProcessingMenu();
    void refillLabelList();
    void updateQuoteLine(QLabel* line, const QString& table, qint64& last);
    void quoteLineClicked(QLabel* line);
    void changePortrait();
    void loadPortrait();
    void switchView(int kind);
    void onRecordChanged(int kind, qint64 id, int change);
    void itemGone();
    void closeForAccount();
    bool itemTextBlank() const;
    bool saveItem(bool background);

    QString itemKey_ = QStringLiteral("-1");
    bool keptFromGoneItem_ = false; // the text of an item gone elsewhere waits to be a new item
    InBasketItemFields fields_;
    bool changed_ = false;
    bool saveFailureSaid_ = false; // the user was told since the last good save
    bool failureBoxOpen_ = false;  // the failure box shows (a save meanwhile says nothing)
    bool loading_ = false;
    bool saving_ = false;
    bool menuOpen_ = false;
    bool closingForAccount_ = false;
    QDateTime nextAutosave_;
    QPoint dragOffset_;
    bool dragging_ = false;
};
