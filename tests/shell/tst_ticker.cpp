// The status-line ticker: its entries, the steps through them and the click
// that opens the entry on show.
#include "support/TestMain.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "shell/StatusTicker.h"
#include "core/WebAddresses.h"

#include <QLabel>
#include <QSet>
#include <QUrl>

// Checks the ticker on a bare QLabel: the tests build a StatusTicker on one, move it with direct
// tick() calls instead of waiting for its timer, and compare the label's text, tooltip and cursor
// with the list from StatusTicker::entries(). Clicks end in a Shell handler that notes the address
// in opened_ and opens nothing. Tests that need addresses write them to the ini file first, before
// they read the entries or build the ticker. The home is reset before each test, because other
// tests count on no address being set.
class TestTicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        opened_.clear();
        Shell::setHandler([this](const QUrl& url) {
            opened_ << url.toString();
            return true;
        });
    }
    // The handler captures this, so it must not outlive the test object; init() installs a new one
    // for the next test.
    void cleanup() { Shell::setHandler(nullptr); }

    void entries()
    {
        setAddresses();
        const QVector<TickerEntry> list = StatusTicker::entries();
        QCOMPARE(list.size(), 27);
        QCOMPARE(list.last().title, QStringLiteral("墨舟，好，请告诉您的朋友；不好，请告诉我们，谢谢！"));
        QCOMPARE(list.last().address, WebAddresses::feedback());
        QSet<QString> titles, addresses;
        // Only the first 26 entries are articles; the 27th is the feedback line, which has an
        // address of its own.
        for (int i = 0; i < 26; ++i) {
            QVERIFY(!list[i].title.isEmpty());
            QVERIFY(list[i].address.startsWith(WebAddresses::articles()));
            titles.insert(list[i].title);
            addresses.insert(list[i].address);
        }
        // A set drops duplicates, so 26 members after 26 inserts mean that no title occurs twice.
        QCOMPARE(titles.size(), 26);
        QCOMPARE(addresses.size(), 26);
    }

    // No address is set by default: the titles are tips that lead nowhere.
    void withoutAddressesNothingIsOpened()
    {
        for (const TickerEntry& e : StatusTicker::entries()) QVERIFY(e.address.isEmpty());
        QLabel label;
        label.resize(300, 20);
        label.show();
        StatusTicker ticker(&label);
        QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(&label, Qt::LeftButton);
        // The clicks before and after this step cover both kinds of entry: the feedback line
        // first, then a tip.
        ticker.tick();
        QTest::mouseClick(&label, Qt::LeftButton);
        QVERIFY(opened_.isEmpty());
    }

    void addressesFollowTheSettings()
    {
        setAddresses();
        const QVector<TickerEntry> list = StatusTicker::entries();
        // The article's file name is appended to the Articles value, while the Feedback value is
        // used as it stands.
        QCOMPARE(list.first().address, QStringLiteral("https://example.org/read/01.html"));
        QCOMPARE(list.last().address, QStringLiteral("https://example.org/tell-us"));
    }

    void steps()
    {
        QLabel label;
        StatusTicker ticker(&label);
        const QVector<TickerEntry> list = StatusTicker::entries();
        // Before the first step: the feedback line.
        QCOMPARE(label.text(), "    " + list.last().title);
        QCOMPARE(label.toolTip(), list.last().address);
        // Step n shows entry n - 1: step 1 shows list[0], and step 27 shows list[26], the feedback
        // line the label began with.
        for (int step = 1; step <= 27; ++step) {
            ticker.tick();
            QCOMPARE(label.text(), "    " + list[step - 1].title);
            QCOMPARE(label.toolTip(), list[step - 1].address);
        }
        ticker.tick(); // 28th
        QCOMPARE(label.text(), "    " + list[0].title);
        ticker.tick(); // 29th
        QCOMPARE(label.text(), "    " + list[1].title);
        // The index is one ahead of the entry on show: list[1] is in the label and 2 comes next.
        QCOMPARE(ticker.index(), 2);
    }

    void timer()
    {
        QLabel label;
        StatusTicker ticker(&label);
        QCOMPARE(ticker.tickTimer.interval(), 10000);
        QVERIFY(!ticker.isRunning());
        ticker.setRunning(true);
        QVERIFY(ticker.isRunning());
        ticker.setRunning(false);
        QVERIFY(!ticker.isRunning());
    }

    void clickOpensTheEntryOnShow()
    {
        setAddresses();
        QLabel label;
        label.resize(300, 20);
        label.show();
        StatusTicker ticker(&label);
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&label, Qt::LeftButton);
        ticker.tick();
        ticker.tick();
        QTest::mouseClick(&label, Qt::LeftButton);
        QTest::mouseClick(&label, Qt::RightButton);
        const QVector<TickerEntry> list = StatusTicker::entries();
        // The first click came before any step, so it opened the feedback line; two steps later
        // list[1] was on show. The right click added nothing.
        QCOMPARE(opened_, (QStringList{list.last().address, list[1].address}));
    }

private:
    static void setAddresses()
    {
        IniFile ini(ConfigIniPath());
        // The value ends in a slash because the file name follows it directly, as in read/ and
        // 01.html.
        ini.writeString("WEB", "Articles", "https://example.org/read/");
        ini.writeString("WEB", "Feedback", "https://example.org/tell-us");
    }
    QStringList opened_;
};

QM_TEST_MAIN(TestTicker)
#include "tst_ticker.moc"
