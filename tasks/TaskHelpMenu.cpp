#include "tasks/TaskHelpMenu.h"

#include "platform/Shell.h"
#include "shell/WebAddresses.h"

#include <QMenu>

QMenu* AddTaskHelpMenu(QMenu* menu, TaskHelpTopics topics)
{
    static const char* const treeTopics[] = {
        "任务树与待办事项的区别？", "目标多杈树",       "巧妙制作工作计划",      "回顾的内容和时机",
        "成功的关键因素：每周查阅", "每日工作的3种模式", "回顾和检查工作6个标准的模式", "任务树使用帮助",
    };
    static const char* const listTopics[] = {
        "管理下一步行动清单的最佳途径",
        "选择当前行动的4个标准",
        "六点优先工作制（价值2.5万美元的时间管理方法）",
    };
    const bool tree = topics == TaskHelpTopics::Tree;
    const char* const* captions = tree ? treeTopics : listTopics;
    const int count = tree ? int(std::size(treeTopics)) : int(std::size(listTopics));
    const QString prefix = tree ? QStringLiteral("TaskTreeHelp") : QStringLiteral("TaskListHelp");
    const QString folder = tree ? QStringLiteral("tasks/tree-") : QStringLiteral("tasks/list-");

    QMenu* help = menu->addMenu(QStringLiteral("帮助"));
    help->setObjectName(tree ? QStringLiteral("treeHelpMenu") : QStringLiteral("listHelpMenu"));
    for (int i = 0; i < count; ++i) {
        const QString key = prefix + QString::number(i + 1);
        const QString page = folder + QString::number(i + 1) + QStringLiteral(".html");
        help->addAction(QString::fromUtf8(captions[i]), menu, [key, page] { OpenUrl(WebAddresses::helpPage(key, page)); });
    }
    return help;
}
