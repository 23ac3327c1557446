#pragma once
// The save dialogs of the task module's exports. Tests replace the picker
// with one that answers without a window.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct ExportFileDialogs {
    // A save dialog with a title and filters ("name (*.ext)"); filterIndex
    // (1-based) is the filter shown first and, afterwards, the one chosen.
    // confirmOverwrite: the dialog itself asks before naming an existing
    // file. An empty name means the dialog was cancelled.
    using PickSave = std::function<QString(QWidget* parent, const QString& title, const QStringList& filters,
                                           int* filterIndex, bool confirmOverwrite)>;
    static PickSave save;
    static void reset();
};
