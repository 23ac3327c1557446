#pragma once
// 文件 › 导入 › 人脉 › vCard(名片) of the running main window with a file, as
// the user picks it and goes through the dialog's pages.
#include "exchange/ExportMenu.h"
#include "exchange/Tfrmimport.h"

#include <QPushButton>

inline void runVcardImport(Tfrmmain* main, const QString& path)
{
    Tfrmimport::pickOpen = [path](QWidget*, const QString&, const QString&) { return path; };
    runFileMenuCommand(main, QStringLiteral("importContactsVCard"), [](QDialog* w) {
        auto* d = qobject_cast<Tfrmimport*>(w);
        QVERIFY(d);
        QTest::mouseClick(d->BitBtn4, Qt::LeftButton);
        d->BitBtn2->click();
        d->BitBtn2->click();
    });
}
