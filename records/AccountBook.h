#pragma once
// Entry points of the household account book for the rest of the program.
#include <QString>

class QWidget;

namespace Records {

// 工具 › 墨舟记帐本 and the status line's 墨舟记账本: asks the book's password
// when one is set ("密码错误!" when it is wrong), then shows the one book
// window, made when missing. False when nothing was shown.
bool OpenAccountBook(QWidget* parent);
// The book window while it is open, else null.
QWidget* AccountBookWindow();
// Closes the book window (another account is about to open).
void CloseAccountBook();
// The record editor "收支记录", modal above parent: record id when above 0,
// else a new record filed under the goal. True when a record was saved.
bool EditMoneyRecord(QWidget* parent, qint64 id, qint64 goalId, const QString& goalText);
// The book's 新增收支项目: the book opens (its password first), then a new item.
void NewMoneyItem(QWidget* parent);

} // namespace Records
