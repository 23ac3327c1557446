/*
 * Builds a search bar and a view bar as children of the owner and passes the user's actions on
 * through the callbacks. The constructor does all the work: it makes the widgets, sets their
 * starting choices and then connects them, so the setup itself calls nothing back. The bars are
 * not put into a layout of the owner; that is left to the caller. Handlers hold copies of the
 * callbacks and use the owner as context, so they end with the owner and not with this object.
 */
#include "core/ReviewSearchControls.h"

#include "platform/Clock.h"
#include "core/CheckedDateEdit.h"
#include "core/ReviewPeriod.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

ReviewSearchControls::ReviewSearchControls(QWidget* owner, const Setup& setup, const Calls& calls)
{
    // The search bar.
    searchBar = new QWidget(owner);
    searchGrid = new QGridLayout(searchBar);
    searchGrid->setContentsMargins(4, 4, 4, 4);
    keyword = new QLineEdit(searchBar);
    keyword->setObjectName(setup.keywordName);
    field = new QComboBox(searchBar);
    field->setObjectName(setup.fieldName);
    field->addItems(setup.fieldNames);
    // A combo box selects its first item when items are added to an empty one, so the index is set
    // to -1 afterwards to start with no choice.
    field->setCurrentIndex(-1);
    timeField = new QComboBox(searchBar);
    timeField->setObjectName(QStringLiteral("ComboBox4"));
    timeField->addItems(setup.timeFieldNames);
    timeField->setCurrentIndex(setup.timeField);
    preset = new QComboBox(searchBar);
    preset->setObjectName(QStringLiteral("ComboBox5"));
    preset->addItems(ReviewPeriod::presetNames());
    preset->setCurrentIndex(-1);
    from = new CheckedDateEdit(searchBar);
    from->setObjectName(QStringLiteral("DateTimePicker1"));
    to = new CheckedDateEdit(searchBar);
    to->setObjectName(QStringLiteral("DateTimePicker2"));
    for (CheckedDateEdit* p : {from, to}) {
        p->setDate(Clock::today());
        p->setChecked(false);
    }
    searchButton = new QPushButton(QStringLiteral("搜索"), searchBar);
    searchButton->setObjectName(setup.searchName);

    const QList<QPair<QString, QWidget*>> pairs{
        {QStringLiteral("查找关键词"), keyword}, {QStringLiteral("指定字段"), field},
        {QStringLiteral("时间字段"), timeField}, {QStringLiteral("预置时间段"), preset},
        {QStringLiteral("时间≥"), from},         {QStringLiteral("时间≤"), to}};
    // At least 1, because the grid positions below divide by it.
    const int perRow = std::max(1, setup.pairsPerRow);
    // Each pair takes two grid columns. With two pairs a row, pair 3 (预置时间段) goes to row 1, its
    // label in column 2 and its control in column 3.
    for (int i = 0; i < pairs.size(); ++i) {
        auto* label = new QLabel(pairs[i].first, searchBar);
        label->setAlignment(setup.labelAlignment);
        searchGrid->addWidget(label, i / perRow, 2 * (i % perRow));
        searchGrid->addWidget(pairs[i].second, i / perRow, 2 * (i % perRow) + 1);
    }
    // The button sits in the row of the last pair, in the column after a full row: row 2, column 4
    // for two pairs a row, or row 1, column 6 for three.
    searchGrid->addWidget(searchButton, int(pairs.size() - 1) / perRow, 2 * perRow);
    searchGrid->setColumnStretch(1, 1);

    // The view bar.
    viewBar = new QWidget(owner);
    auto* h = new QHBoxLayout(viewBar);
    h->setContentsMargins(4, 0, 4, 0);
    // A tool button does not take ownership of its menu, so the menus are given to the owner.
    filterMenu = new QMenu(owner);
    filterGroup = new QActionGroup(owner);
    filterGroup->setExclusive(true);
    const QStringList filters{QStringLiteral("显示已完成的任务"), QStringLiteral("隐藏已完成的任务"),
                              QStringLiteral("只显示已完成的任务")};
    for (int i = 0; i < filters.size(); ++i) {
        QAction* a = filterMenu->addAction(filters.at(i));
        a->setCheckable(true);
        a->setChecked(i == 0);
        filterGroup->addAction(a);
        // The position in the list is the number passed on: 0 shows completed tasks, 1 hides them,
        // 2 shows nothing else. The signal triggered comes from the user's choice and not from
        // setChecked.
        QObject::connect(a, &QAction::triggered, owner, [f = calls.filter, i] { f(i); });
    }
    filterButton = new QToolButton(viewBar);
    filterButton->setObjectName(QStringLiteral("SpTBXSubmenuItem1"));
    filterButton->setText(filters.first());
    filterButton->setMenu(filterMenu);
    filterButton->setPopupMode(QToolButton::InstantPopup);
    filterButton->setAutoRaise(true);

    groupMenu = new QMenu(owner);
    for (int k = 0; k < setup.groupNames.size(); ++k) {
        QAction* a = groupMenu->addAction(setup.groupNames.at(k));
        // The number passed on is the index in setup.groupNames, so the caller's handling must
        // follow the order of that list.
        QObject::connect(a, &QAction::triggered, owner, [g = calls.groupBy, k] { g(k); });
    }
    groupButton = new QToolButton(viewBar);
    groupButton->setObjectName(QStringLiteral("SpTBXSubmenuItem2"));
    groupButton->setText(QStringLiteral("分组查看"));
    groupButton->setMenu(groupMenu);
    groupButton->setPopupMode(QToolButton::InstantPopup);
    groupButton->setAutoRaise(true);

    listButton = new QRadioButton(QStringLiteral("列表"), viewBar);
    listButton->setObjectName(setup.listName);
    pieButton = new QRadioButton(QStringLiteral("饼形图"), viewBar);
    pieButton->setObjectName(setup.pieName);
    barButton = new QRadioButton(QStringLiteral("条形图"), viewBar);
    barButton->setObjectName(setup.barName);
    listButton->setChecked(true);
    // The group supplies the numbers that the view callback receives; they must stay in step with
    // Calls::view.
    auto* views = new QButtonGroup(owner);
    views->addButton(listButton, 0);
    views->addButton(pieButton, 1);
    views->addButton(barButton, 2);
    h->addWidget(filterButton);
    h->addWidget(groupButton);
    h->addStretch(1);
    h->addWidget(listButton);
    h->addWidget(pieButton);
    h->addWidget(barButton);

    // A std::function that is empty throws when called, so each callback in calls must be set
    // before its control is used.
    QObject::connect(searchButton, &QPushButton::clicked, owner, [s = calls.search] { s(); });
    QObject::connect(keyword, &QLineEdit::returnPressed, owner, [s = calls.search] { s(); });
    // The signal activated is sent only for a choice by the user, so setting the index to -1 below
    // does not come back here as a new preset.
    QObject::connect(preset, &QComboBox::activated, owner, [c = calls.choosePreset](int i) { c(i); });
    // A date set by hand clears the preset.
    for (CheckedDateEdit* p : {from, to})
        QObject::connect(p, &CheckedDateEdit::changed, owner, [box = preset] { box->setCurrentIndex(-1); });
    QObject::connect(views, &QButtonGroup::idClicked, owner, [v = calls.view](int id) { v(id); });
}
