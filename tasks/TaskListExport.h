#pragma once
// "另存为...": the rows a list shows, with its shown columns, written as
// HTML, UTF-16 text, RTF, CSV or plain text; the sixth choice is the Word
// export of the focused task.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class QTreeView;
class QWidget;

struct ExportTable {
    QStringList headers;
    QVector<int> widths;            // pixels, per column
    QVector<QStringList> rows;      // cell texts
    QVector<int> levels;            // level of each row in its list
    QVector<bool> groupRows;        // group header rows (bold)
};

class TaskListExport {
public:
    enum Format { Html = 1, Unicode, Rtf, Csv, Text, Word };

    // The filters of the save dialog, in the order of Format.
    static const QStringList& filters();

    // The rows the view shows (rows inside collapsed ones are not shown),
    // in tree order, with the shown columns in their screen order. Cells
    // are the models' cell texts (icon columns give their hint texts).
    static ExportTable tableOf(const QTreeView* view);
    // The same, telling progress before each row how many top-level rows
    // are done; nothing when progress returned false.
    static std::optional<ExportTable> tableOf(const QTreeView* view, const std::function<bool(int topDone)>& progress);

    // The name written for a chosen name and format: HTML appends ".html"
    // when the name has no dot; UTF-16, RTF, CSV and text replace the
    // extension; Word appends ".docx" unless it ends so.
    static QString targetName(const QString& chosen, int format);

    static QByteArray html(const ExportTable& table);
    static QByteArray unicode(const ExportTable& table);   // UTF-16LE, no byte-order mark
    static QByteArray rtf(const ExportTable& table);
    static QByteArray csv(const ExportTable& table);       // code page 936
    static QByteArray text(const ExportTable& table);      // code page 936, tabs

    static QByteArray encode(const ExportTable& table, int format);

    // The same encodings, telling progress before each row how many rows
    // are done; nothing when progress returned false.
    using RowProgress = std::function<bool(int rowsDone)>;
    static std::optional<QByteArray> html(const ExportTable& table, const RowProgress& progress);
    static std::optional<QByteArray> unicode(const ExportTable& table, const RowProgress& progress);
    static std::optional<QByteArray> rtf(const ExportTable& table, const RowProgress& progress);
    static std::optional<QByteArray> csv(const ExportTable& table, const RowProgress& progress);
    static std::optional<QByteArray> text(const ExportTable& table, const RowProgress& progress);
    static std::optional<QByteArray> encode(const ExportTable& table, int format, const RowProgress& progress);
    // The same bytes handed to sink piece by piece as they are made (each
    // piece ends with a row); false when progress or sink returned false.
    using Sink = std::function<bool(const QByteArray& piece)>;
    static bool encode(const ExportTable& table, int format, const RowProgress& progress, const Sink& sink);

    // The whole command on a list's view; focusedTaskId is the task of the
    // focused row (0 none) for the Word choice. A failed write says
    // "导出失败!". A long list is written under a progress with 取消
    // (core/LongWork), piece by piece; a cancelled export writes nothing
    // and leaves a file of that name as it was.
    static void saveAs(QWidget* parent, const QTreeView* view, int focusedTaskId);
};
