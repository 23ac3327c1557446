#pragma once
// A Yes/No question under a title of its own rather than the program's
// caption (the contacts tree's "确认信息"). Answered like every message box
// of the program while a test's answerer is installed.
#include <QString>

class QWidget;

// True for Yes.
bool AskTitledQuestion(QWidget* parent, const QString& text, const QString& title);
