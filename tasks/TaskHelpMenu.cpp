#include "tasks/TaskHelpMenu.h"

#include "core/Help.h"

#include <QMenu>

namespace {
QMenu* addTaskHelpTopics(QMenu* menu, std::initializer_list<const char*> topics)
{
    QMenu* help = menu->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("helpMenu"));
    for (const char* t : topics) {
        const QString topic = QString::fromUtf8(t);
        help->addAction(topic, menu, [topic, menu] { Help::ShowTopic(topic, menu->parentWidget()); });
    }
    return help;
}
} // namespace

QMenu* AddTaskTreeHelpMenu(QMenu* menu)
{
    return addTaskHelpTopics(menu, {"任务树与待办事项的区别？", "目标多杈树", "巧妙制作工作计划", "回顾的内容和时机",
                                    "成功的关键因素：每周查阅", "每日工作的3种模式", "回顾和检查工作6个标准的模式",
                                    "任务树使用帮助"});
}

QMenu* AddTaskListHelpMenu(QMenu* menu)
{
    return addTaskHelpTopics(menu, {"管理下一步行动清单的最佳途径", "选择当前行动的4个标准",
                                    "六点优先工作制（价值2.5万美元的时间管理方法）"});
}
