/*
 * Builds the help sub-menus from fixed topic titles and returns what Help::AddTopicMenu gives
 * back. A title is more than a label: the topic's page is found by it, so rewording one here
 * changes the lookup.
 */
#include "tasks/TaskHelpMenu.h"

#include "core/Help.h"

#include <QMenu>

QMenu* AddTaskTreeHelpMenu(QMenu* menu)
{
    return Help::AddTopicMenu(menu, {QStringLiteral("任务树与待办事项的区别？"), QStringLiteral("目标多杈树"),
                                     QStringLiteral("巧妙制作工作计划"), QStringLiteral("回顾的内容和时机"),
                                     QStringLiteral("成功的关键因素：每周查阅"), QStringLiteral("每日工作的3种模式"),
                                     QStringLiteral("回顾和检查工作6个标准的模式"), QStringLiteral("任务树使用帮助")});
}

QMenu* AddTaskListHelpMenu(QMenu* menu)
{
    return Help::AddTopicMenu(menu, {QStringLiteral("管理下一步行动清单的最佳途径"), QStringLiteral("选择当前行动的4个标准"),
                                     QStringLiteral("六点优先工作制（价值2.5万美元的时间管理方法）")});
}
