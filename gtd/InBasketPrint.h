#pragma once
// Printing the in-basket list: the collected rows (headers at level 0, items
// at level 1) as a report on A4 with 10 mm margins, a page header of two
// framed cells "主题" and "创建日期" repeated on every page and one framed
// line per row; header lines print in bold.
#include "gtd/InBasketRow.h"
#include "platform/Report.h"

#include <QVector>
#include <functional>

class QPrintPreviewDialog;
class QWidget;

class InBasketPrint {
public:
    // The 主题 cell: one blank, then two per level, then the row's Title.
    static QString titleText(const InBasketRow& row);
    // The 创建日期 cell: the item's creation day; empty for a header.
    static QString dateText(const InBasketRow& row);
    // The report as one long table, laid out a page at a time; step, when
    // given, is told the rows made so far and stops the making when it
    // answers false.
    static Report::Table table(const QVector<InBasketRow>& rows, const std::function<bool(int done)>& step = {});
    static Report report(const QVector<InBasketRow>& rows, const std::function<bool(int done)>& step = {});
    // The preview of the rows, window-modal above parent.
    static QPrintPreviewDialog* preview(QWidget* parent, const QVector<InBasketRow>& rows);
};
