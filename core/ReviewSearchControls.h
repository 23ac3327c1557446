#pragma once
// The controls that the task module's review page and the schedule's
// review panel share: the search bar (查找关键词, 指定字段, 时间字段,
// 预置时间段, 时间≥, 时间≤ and 搜索) laid out in rows of label-and-control
// pairs, and the view bar (the completion filter menu, 分组查看 and the
// three view buttons 列表, 饼形图, 条形图). The owner keeps the controls
// and is called back on the user's choices.
#include <QString>
#include <QStringList>
#include <functional>

class CheckedDateEdit;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

class ReviewSearchControls {
public:
    struct Setup {
        QStringList fieldNames;      // 指定字段, none chosen at first
        QStringList timeFieldNames;  // 时间字段
        int timeField = 0;           // the one chosen at first
        QStringList groupNames;      // the items of 分组查看
        int pairsPerRow = 2;         // label-and-control pairs a row of the search bar
        Qt::Alignment labelAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        // Object names of the controls the owner's tests and settings know.
        QString keywordName, fieldName, searchName;
        QString listName, pieName, barName;
    };
    struct Calls {
        std::function<void()> search;           // 搜索, Enter in the keyword
        std::function<void(int)> choosePreset;  // an item of 预置时间段
        std::function<void(int)> filter;        // an item of the completion filter
        std::function<void(int)> groupBy;       // an item of 分组查看
        std::function<void(int)> view;          // a view button: 0 list, 1 pie, 2 bar
    };

    // Makes the controls on owner and connects them to calls.
    ReviewSearchControls(QWidget* owner, const Setup& setup, const Calls& calls);

    QWidget* searchBar = nullptr;
    QGridLayout* searchGrid = nullptr;
    QLineEdit* keyword = nullptr;
    QComboBox* field = nullptr;
    QComboBox* timeField = nullptr;
    QComboBox* preset = nullptr;
    CheckedDateEdit* from = nullptr;
    CheckedDateEdit* to = nullptr;
    QPushButton* searchButton = nullptr;

    QWidget* viewBar = nullptr;
    QMenu* filterMenu = nullptr;
    QActionGroup* filterGroup = nullptr;
    QToolButton* filterButton = nullptr;
    QMenu* groupMenu = nullptr;
    QToolButton* groupButton = nullptr;
    QRadioButton* listButton = nullptr;
    QRadioButton* pieButton = nullptr;
    QRadioButton* barButton = nullptr;
};
