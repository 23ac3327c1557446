// The reports of the GTD pages (and the contacts list) are made row by row under their progress: the
// maker tells each row it makes in order, makes the same report as without
// a progress, and stops at the row where the progress answers false.
#include "support/TestMain.h"

#include "contacts/ContactPrint.h"
#include "gtd/GoalPrint.h"
#include "gtd/InBasketPrint.h"
#include "gtd/TodayPrint.h"

#include <functional>

namespace {

enum class Maker { Inbox, Goal, Today, Contacts };

constexpr int kPrintRows = 250;

QString makeHtml(Maker maker, const std::function<bool(int)>& step)
{
    switch (maker) {
    case Maker::Inbox: {
        QVector<InBasketRow> rows;
        for (int i = 0; i < kPrintRows; ++i) {
            InBasketRow r;
            r.keyId = i % 10 == 0 ? 0 : i;
            r.level = r.keyId == 0 ? 0 : 1;
            r.title = QStringLiteral("想法 <%1>").arg(i);
            r.createDate = LocalMoment(QDateTime(QDate(2024, 12, 1).addDays(i), QTime(9, 0)));
            rows << r;
        }
        return InBasketPrint::report(rows, step).html();
    }
    case Maker::Goal: {
        QVector<GoalNode> rows;
        for (int i = 0; i < kPrintRows; ++i) {
            GoalNode g;
            g.tagname = QStringLiteral("目标 %1").arg(i);
            g.level = i % 3;
            g.enddate = LocalMoment(QDateTime(QDate(2025, 1, 1).addDays(i), QTime(0, 0)));
            g.tagstate = QStringLiteral("进行中");
            g.tagjd = i % 100;
            rows << g;
        }
        return GoalPrint::report(rows, QStringLiteral("标题"), step).html();
    }
    case Maker::Today: {
        QStringList schedule, tasks, inbox;
        for (int i = 0; i < kPrintRows; ++i) (i % 3 == 0 ? schedule : i % 3 == 1 ? tasks : inbox) << QStringLiteral("第%1条").arg(i);
        return TodayPrint::report(QStringLiteral("今日"), schedule, tasks, inbox, step).html();
    }
    case Maker::Contacts: {
        QVector<QStringList> rows;
        for (int i = 0; i < kPrintRows; ++i) rows << QStringList{QStringLiteral("客户%1").arg(i), QStringLiteral("139%1").arg(i)};
        return ContactPrint::listReport({{QStringLiteral("姓名"), 80}, {QStringLiteral("手机"), 90}}, rows, 12, step).html();
    }
    }
    return {};
}

// The lines of the report's table (its header included).
int lineCount(const QString& html) { return int(html.count(QStringLiteral("<tr"))); }

} // namespace

Q_DECLARE_METATYPE(Maker)

class TestPrintSteps : public QObject {
    Q_OBJECT

private slots:
    void makersStepAndStop_data()
    {
        QTest::addColumn<Maker>("maker");
        QTest::newRow("工作篮") << Maker::Inbox;
        QTest::newRow("目标") << Maker::Goal;
        QTest::newRow("今天") << Maker::Today;
        QTest::newRow("人脉") << Maker::Contacts;
    }
    void makersStepAndStop()
    {
        QFETCH(Maker, maker);
        const QString plain = makeHtml(maker, {});
        QVERIFY(lineCount(plain) >= kPrintRows);

        // Every row is told before it is made, in order; the report is the
        // one made without a progress.
        QList<int> told;
        const QString stepped = makeHtml(maker, [&told](int done) {
            told << done;
            return true;
        });
        QCOMPARE(stepped, plain);
        QVERIFY(told.size() >= kPrintRows);
        for (int i = 1; i < told.size(); ++i) QVERIFY(told[i] > told[i - 1]);

        // A stop ends the making at that row.
        const int stopAt = 40;
        const QString stopped = makeHtml(maker, [stopAt](int done) { return done < stopAt; });
        // The header line and at most one section line besides the rows.
        QVERIFY(lineCount(stopped) <= stopAt + 2);
        QVERIFY(lineCount(stopped) > 0);
    }
};

QM_TEST_MAIN(TestPrintSteps)
#include "tst_printsteps.moc"
