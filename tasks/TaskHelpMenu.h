#pragma once
// The 帮助 sub-menus of the task module's pop-up menus: each item opens the
// help page of its topic (Help::ShowTopic: a web address set for the topic,
// else our own page of that title).
class QMenu;

// The tree's menu: eight topics on planning, reviewing and the tree itself.
QMenu* AddTaskTreeHelpMenu(QMenu* menu);
// The lists' menu: three topics on next actions and six-point ranks.
QMenu* AddTaskListHelpMenu(QMenu* menu);
