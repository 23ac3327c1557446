#pragma once
// 文件 › 导入 › 人脉 › vCard(名片) of the running main window with a file, as
// the user picks it and goes through the dialog's pages.
#include "exchange/ExportMenu.h"
#include "exchange/VcardImportDialog.h"

#include <QPushButton>

inline void runVcardImport(MainWindow* main, const QString& path)
{
    VcardImportDialog::pickOpen = [path](QWidget*, const QString&, const QString&) { return path; };
    runFileMenuCommand(main, QStringLiteral("importContactsVCard"), [](QDialog* w) {
        auto* d = qobject_cast<VcardImportDialog*>(w);
        QVERIFY(d);
        QTest::mouseClick(d->fileButton, Qt::LeftButton);
        d->nextButton->click();
        d->nextButton->click();
    });
}
