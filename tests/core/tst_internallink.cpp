// Internal links: the clipboard text, parsing and opening through the
// registered opener of each kind.
#include "support/TestMain.h"

#include "core/InternalLink.h"
#include "core/SharedServices.h"

// Checks internal links from the text put on the clipboard to the call of an opener. Each test
// that opens links creates its own SharedServices and registers a lambda for one kind;
// openInternalLink parses the text and passes the number after the underscore to it. A link that
// cannot be parsed or has no opener is ignored silently, so the tests look at what the lambda
// recorded.
class TestInternalLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clipboardText()
    {
        QCOMPARE(InternalLink::clipboardText("任务", "A", "Task", 12), QStringLiteral("\r\n{任务}A \\\\Quillmarch:Task_12\r\n "));
    }

    void opening_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("task any case") << "\\\\QUILLMARCH:task_12" << "task 12";
        QTest::newRow("task") << "  \\\\Quillmarch:Task_7 " << "task 7";
        QTest::newRow("unknown kind") << "\\\\Quillmarch:Memo_3" << "";
        QTest::newRow("no underscore") << "\\\\Quillmarch:Task12" << "";
        // An underscore exists here, but before the colon, so there is no number after a kind.
        QTest::newRow("underscore first") << "a_b:Task" << "";
        QTest::newRow("not a number") << "\\\\Quillmarch:Task_12a" << "";
        QTest::newRow("no id") << "\\\\Quillmarch:Task_" << "";
        QTest::newRow("negative") << "\\\\Quillmarch:Task_-1" << "";
        QTest::newRow("blank") << "   " << "";
    }
    void opening()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        SharedServices services;
        QString got;
        // "got" stays empty unless the opener runs, which is how the rejected rows are recognised.
        services.setLinkOpener("Task", [&](qint64 id) { got = QStringLiteral("task %1").arg(id); });
        services.openInternalLink(link);
        QCOMPARE(got, opened);
    }

    void anOpenerThatFailsIsSwallowed()
    {
        SharedServices services;
        int tries = 0;
        // Registered as "goal" but linked as "Goal": the kind matches whatever its case.
        services.setLinkOpener("goal", [&](qint64 id) {
            ++tries;
            if (id == 1) throw std::runtime_error("gone");
        });
        // The failure goes no further than the opener...
        bool escaped = false;
        try {
            services.openInternalLink("\\\\Quillmarch:Goal_1");
        } catch (...) {
            escaped = true;
        }
        QVERIFY(!escaped);
        QCOMPARE(tries, 1);
        // ...and the next link opens as usual.
        services.openInternalLink("\\\\Quillmarch:Goal_2");
        QCOMPARE(tries, 2);
    }
};

QM_TEST_MAIN(TestInternalLink)
#include "tst_internallink.moc"
