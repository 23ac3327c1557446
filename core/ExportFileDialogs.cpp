#include "core/ExportFileDialogs.h"

#include <QFileDialog>

namespace {

QString pickSave(QWidget* parent, const QString& title, const QStringList& filters, int* filterIndex,
                 bool confirmOverwrite)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (parent) dialog.setWindowModality(Qt::WindowModal);
    const int first = filterIndex ? *filterIndex : 1;
    if (first >= 1 && first <= filters.size()) dialog.selectNameFilter(filters[first - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    if (filterIndex) *filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}

} // namespace

ExportFileDialogs::PickSave ExportFileDialogs::save = pickSave;

void ExportFileDialogs::reset() { save = pickSave; }
