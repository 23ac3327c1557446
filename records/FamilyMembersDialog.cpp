#include "records/Tfrmmoneyjtcy.h"

#include "core/ChangeNotices.h"

#include <QPointer>

Tfrmmoneyjtcy::Tfrmmoneyjtcy(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmmoneyjtcy"))
{
    setWindowTitle(QStringLiteral("设置家庭成员"));
    loadFamily(LabelStore::Family::Members, QString(), QString());
}

Tfrmmoneyjtcy::~Tfrmmoneyjtcy() = default;

void Tfrmmoneyjtcy::run(QWidget* parent)
{
    QPointer<Tfrmmoneyjtcy> dialog = new Tfrmmoneyjtcy(parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->exec();
    delete dialog.data();
}

void Tfrmmoneyjtcy::labelsChanged()
{
    // The records' member names may have changed.
    ChangeNotices::announce(RecordKind::AccountBook, 0, ChangeKind::Updated);
}
