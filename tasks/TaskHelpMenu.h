#pragma once
// The 帮助 sub-menus of the task module's menus: each item opens a page of
// the online help in the browser ([WEB] keys TaskTreeHelp1.. and
// TaskListHelp1.., with our own defaults).
class QMenu;

enum class TaskHelpTopics {
    Tree, // the tree's menu
    List, // the to-do, delegated and review lists' menu
};

// Appends the 帮助 sub-menu for the topics to menu and returns it.
QMenu* AddTaskHelpMenu(QMenu* menu, TaskHelpTopics topics);
