#pragma once
// 导出当前窗口内容 of the in-basket page: the listed items as a CSV file in
// code page 936, lines ending CR LF, the header "内容,创建日期" and one line
// per item: its text and its creation day ("yyyy-mm-dd"). A text holding a
// comma, a quote or a line break is quoted, its quotes doubled.
#include "gtd/InBasketRow.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class QWidget;

class InBasketCsvExport {
public:
    // One field as the file writes it.
    static QString field(const QString& text);
    // The file's bytes for the items (headers, KeyId 0, are left out).
    static QByteArray content(const QVector<InBasketRow>& rows);
    // The same, telling step the items done; nothing when it answers false.
    static std::optional<QByteArray> content(const QVector<InBasketRow>& rows, const std::function<bool(int done)>& step);
    // The command: asks for the file ("文件(*.csv)|*.csv"; ".csv" appended
    // unless the name ends in "csv"), asks before replacing one, then
    // gathers the items (gather) and writes them under a progress dialog
    // with 取消 (nothing written when cancelled or when there are none);
    // "导出失败!" when it cannot. True when the file was written. rows: how
    // many items gather will give (counted before: a long list shows its
    // progress from the start).
    static bool run(QWidget* parent, int rows, const std::function<QVector<InBasketRow>()>& gather);

    // The save dialog; tests answer it without a window. Empty: cancelled.
    using PickFile = std::function<QString(QWidget* parent)>;
    static PickFile& pickFile();
};
