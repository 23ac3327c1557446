#pragma once
// The settings dialog "系统": a page tree on the left, the pages on the
// right, 确定 / 应用 / 取消 below. It shows the stored options (SysSettings)
// and stores them all on 确定 or 应用; the auto-start entry, the passwords,
// 马上备份, the hot-key list, the list maintenance and the calendar types
// act at once. A new dialog is made for every opening.
#include "core/SysSettings.h"

#include <QDialog>
#include <QFont>
#include <functional>

class ColorList;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QStringListModel;
class QTimeEdit;
class QTreeView;

// Opens the settings dialog modally above parent (Tools › 选项, tray 选项).
void ShowSettingsDialog(QWidget* parent);

// The font and file dialogs of the settings dialog; tests put their own in place.
struct SysSetPickers {
    // Shows the font dialog with font; true and the chosen font in font on OK.
    using FontPick = std::function<bool(QWidget* parent, QFont& font)>;
    // An open-file dialog; the chosen path or an empty text on Cancel.
    using FilePick = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    static FontPick font;
    static FilePick openFile;
    static void reset();
};

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Shows the page of the tree node with that text ("常规", "数据备份",
    // "快捷键", "安全", "墨舟今日", "工作篮", "日程表", "任务", "人脉",
    // "日记资料", "备忘录"); false when no node has it. Nodes without a page
    // select nothing else.
    bool selectNode(const QString& text);
    const QStandardItemModel* pageModel() const { return pageModel_; }
    // The caption of the page shown.
    QString currentPageName() const;

    // Reads every value into the controls.
    void loadValues();
    // The values the controls hold.
    SysSettings collect() const;
    // 确定 and 应用: checks, stores and applies; a refusal or failure is
    // shown and nothing is applied. True when stored.
    bool applySettings();

    // The texts of the hot-key list's function nodes ("name：shortcut"), in order.
    QStringList hotKeyNodeTexts() const;
    // Selects the function node of that command in the hot-key list.
    bool selectHotKey(const QString& name);

    // --- layout
    QTreeView* pageTree;
    QStackedWidget* pages;
    QPushButton* btOk;
    QPushButton* btApply;
    QPushButton* btCancel;

    // --- 常规
    QCheckBox* cbAutoStart;
    QCheckBox* cbRemindAfterPassword;
    QCheckBox* cbShowCollector;
    QCheckBox* cbShowStatusInfo;
    QCheckBox* cbMinimizeToTray;
    QCheckBox* cbCloseToTray;
    QCheckBox* cbManyInstances;
    QCheckBox* cbShowInfoGrid;
    QComboBox* cbStartView;
    ColorList* clListBg;
    ColorList* clNavBar;
    QCheckBox* cbAutoStartMinimized;
    QLineEdit* edSubjectLength;

    // --- 备份
    QRadioButton* rbDefaultFolder;
    QRadioButton* rbOtherFolder;
    QLabel* lbDefaultFolder;
    QLineEdit* edBackupFolder;
    QTreeView* folderTree;
    QSpinBox* spBackupMinutes;
    QSpinBox* spBackupCount;
    QCheckBox* cbAutoBackup;
    QPushButton* btBackupNow;

    // --- 快捷键
    QTreeView* hotKeyTree;
    QLineEdit* edHotKeyName;
    QKeySequenceEdit* edHotKey;
    QPushButton* btHotKeyChange;
    QPushButton* btHotKeyClear;
    QPushButton* btHotKeyDefaults;

    // --- 安全
    QCheckBox* cbAccountPassword;

    // --- 墨舟今日
    QComboBox* cbTodayPage;

    // --- fonts (工作篮, whose page keeps the object name 工作蓝; 日记资料, 备忘录)
    QLineEdit* edInBasketFont;
    QPushButton* btInBasketFont;
    QLineEdit* edDocFont;
    QPushButton* btDocFont;
    QLineEdit* edMemoFont;
    QPushButton* btMemoFont;

    // --- 日程表
    QCheckBox* cbShowChinaDate;
    QCheckBox* cbShowContactDates;
    QCheckBox* cbShowHolidays;
    QComboBox* cbScheduleView;
    ColorList* clScheduleBg;
    ColorList* clTodoDoneFont;
    QListView* lvWorkWeek;
    QStandardItemModel* workWeekModel;
    QTimeEdit* teDayStart;
    QTimeEdit* teDayEnd;
    QComboBox* cbWeekStart;
    QPushButton* btCalendarTypes;

    // --- 任务
    QComboBox* cbTaskPage;
    QComboBox* cbTodoOrder;
    ColorList* clDoneFont;
    QComboBox* cbListKind;
    QListView* lvListValues;
    QStringListModel* listValuesModel;
    QPushButton* btDeleteListValue;
    QListView* lvTodoOpen;
    QStandardItemModel* todoOpenModel;
    QCheckBox* cbOpenSummary;
    QCheckBox* cbOpenNotes;
    QCheckBox* cbOpenDelegates;
    QCheckBox* cbOpenAttachments;
    QCheckBox* cbAutoCheck;
    QCheckBox* cbPrintStyle;

    // --- 人脉
    QLineEdit* edReminderSound;
    QPushButton* btReminderSound;
    QComboBox* cbContactQuery;

    // --- 日记资料
    QPushButton* btDocPassword;
    QLabel* lbDefaultDocPassword;
    QCheckBox* cbDocNeedsPassword;

private:
    // The start view shown when the stored one's module is not built: the
    // first choice, which is what the program opens instead. Unless the user
    // picks another, applying keeps the stored value.
    int startViewFallbackRow_ = -1;

    struct FontChoice {
        QString name;
        int size = 9;
    };

    QWidget* buildGeneralPage();
    QWidget* buildBackupPage();
    QWidget* buildHotKeyPage();
    QWidget* buildSecurityPage();
    QWidget* buildTodayPage();
    QWidget* buildInBasketPage();
    QWidget* buildSchedulePage();
    QWidget* buildTaskPage();
    QWidget* buildContactPage();
    QWidget* buildDocumentPage();
    QWidget* buildMemoPage();
    void buildPageTree();
    QWidget* fontRow(QWidget* parent, const QString& objectName, QLineEdit*& edit, QPushButton*& button, FontChoice& choice);
    void showFont(QLineEdit* edit, const FontChoice& choice);

    // At once.
    void updateAutostart();
    void accountPasswordClicked(bool checked);
    void syncAccountPasswordBox();
    void changeDocPassword();
    void docNeedsPasswordClicked(bool checked);
    void backupNow();
    void fillListValues();
    void deleteListValue();
    void chooseReminderSound();
    void editCalendarTypes();

    // Hot keys.
    QStandardItem* currentHotKeyNode() const;
    void hotKeySelected();
    void changeHotKey();
    void restoreDefaultHotKeys();

    QStandardItemModel* pageModel_ = nullptr;
    QStandardItemModel* hotKeyModel_ = nullptr;
    QFileSystemModel* folderModel_ = nullptr;
    FontChoice inBasketFont_, docFont_, memoFont_;
    SysSettings shown_;
    bool loading_ = false;
};
