// The column mapping page of the import wizards and its column map dialog
// "请选择": mapping, ticking, 全选/清空, cancelling, and the chosen entry
// scrolled into sight.
#include "support/MsgBoxAnswerer.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "exchange/Exchange.h"
#include "exchange/ColumnMapDialog.h"

#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTreeView>

class TestColumnMap : public QObject {
    Q_OBJECT

    static QStringList manyEntries(int n)
    {
        QStringList out;
        for (int i = 1; i <= n; ++i) out << QStringLiteral("col%1=字段%1").arg(i);
        return out;
    }
    // 映射 on row, choosing column (empty: 取消).
    static bool mapWith(ColumnMapPage& page, int row, const QString& column, QString* preselected = nullptr)
    {
        WhenShown<ColumnMapDialog> dialog([&](ColumnMapDialog* d) {
            if (preselected) *preselected = d->chosenColumn();
            if (column.isEmpty()) {
                TestWidgets::clickButton(d, QStringLiteral("取消"));
                return;
            }
            for (QRadioButton* b : d->buttons())
                if (b->objectName() == column) b->setChecked(true);
            TestWidgets::clickButton(d, QStringLiteral("确定"));
        });
        page.view->setCurrentIndex(page.view->model()->index(row, 0));
        TestWidgets::clickButton(&page, QStringLiteral("映射"));
        return dialog.fired();
    }

private Q_SLOTS:
    void mapsTicksAndCancels()
    {
        ColumnMapPage page(QStringLiteral("墨舟中的字段"));
        page.setMapping({QStringLiteral("text30=姓"), QStringLiteral("text44=名"), QStringLiteral("uname=姓名")});
        page.setSources({QStringLiteral("Name"), QStringLiteral("Full"), QStringLiteral("Other")});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.view->currentIndex().row(), 0);
        // The column of the target's name stays out of sight.
        QCOMPARE(page.view->header()->sectionSize(2), 1);
        // 全选 with nothing mapped ticks nothing.
        TestWidgets::clickButton(&page, QStringLiteral("全选"));
        QCOMPARE(page.tickedTargets(), (QStringList{"", "", ""}));
        // Two rows may map to the same target.
        QVERIFY(mapWith(page, 0, QStringLiteral("uname")));
        QVERIFY(mapWith(page, 1, QStringLiteral("uname")));
        QCOMPARE(page.tickedTargets(), (QStringList{"uname", "uname", ""}));
        QCOMPARE(page.captionOf(1), QStringLiteral("姓名"));
        // Cancelling a mapped row keeps it; the dialog opens on its target.
        QString pre;
        QVERIFY(mapWith(page, 1, QString(), &pre));
        QCOMPARE(pre, QStringLiteral("uname"));
        QVERIFY(page.isTicked(1));
        // Ticking an unmapped row asks at once; cancelling unticks it.
        {
            WhenShown<ColumnMapDialog> dialog([](ColumnMapDialog* d) { TestWidgets::clickButton(d, QStringLiteral("取消")); });
            auto* model = static_cast<QStandardItemModel*>(page.view->model());
            model->item(2, 0)->setCheckState(Qt::Checked);
            QVERIFY(dialog.fired());
            QVERIFY(!page.isTicked(2));
        }
        TestWidgets::clickButton(&page, QStringLiteral("清空"));
        QCOMPARE(page.tickedTargets(), (QStringList{"", "", ""}));
        TestWidgets::clickButton(&page, QStringLiteral("全选"));
        QCOMPARE(page.tickedTargets(), (QStringList{"uname", "uname", ""}));
    }

    void mapsByCaption()
    {
        ColumnMapPage page(QStringLiteral("墨舟中的字段"));
        page.setMapping({QStringLiteral("xmname=收支项目"), QStringLiteral("money=金额")});
        page.setSources({QStringLiteral("金额"), QStringLiteral("备注"), QStringLiteral("收支项目")});
        page.mapByCaption();
        QCOMPARE(page.tickedTargets(), (QStringList{"money", "", "xmname"}));
    }

    void chosenEntryIsScrolledIntoSight()
    {
        ColumnMapDialog d;
        d.resize(300, 200);
        d.setChoices(manyEntries(17), QStringLiteral("col17"));
        QCOMPARE(d.buttons().size(), 17);
        QCOMPARE(d.buttons().last()->y(), 6 + 20 * 16);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QRadioButton* last = d.findChild<QRadioButton*>(QStringLiteral("col17"));
        QVERIFY(last->isChecked());
        const int top = last->y() - d.scrollBox->verticalScrollBar()->value();
        QVERIFY(top >= 0);
        QVERIFY(top + last->height() <= d.scrollBox->viewport()->height());
        QCOMPARE(d.chosenCaption(), QStringLiteral("字段17"));
        // Setting the same choices again adds no second button.
        d.setChoices(manyEntries(17), QString());
        QCOMPARE(d.buttons().size(), 17);
    }
};

QM_TEST_MAIN(TestColumnMap)
#include "tst_columnmap.moc"
