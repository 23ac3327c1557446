// Pasting into the collector opened from the main window, with Ctrl+V and
// with its 粘贴 button: the text box takes the clipboard's text exactly as
// it is (never a Markdown or HTML reading of it), a list of files as their
// addresses, and a clipboard that holds no text at all (its owner gone or
// changed while it was read, an image) leaves the text as it was.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Typing.h"

#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/CollectorDocker.h"
#include "gtd/InBasketStore.h"
#include "gtd/CollectorWindow.h"
#include "shell/MainWindow.h"

#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace {
using TestWidgets::menuEntry;
using TestWidgets::typeText;
// Markdown and HTML marks that a reading of the text would take away.
const QString kMarkedText = QStringLiteral("**重要** 见 [说明](http://example.org/a)\n# 标题 <b>粗</b>\n- 第一项");

// The clipboard as the rows name it; the clipboard owns the data.
void fillClipboard(const QString& kind)
{
    auto* m = new QMimeData;
    if (kind == QLatin1String("plain")) {
        m->setText(kMarkedText);
    } else if (kind == QLatin1String("markdown")) {
        // Markdown offered first, as editors that write Markdown offer it.
        m->setData(QStringLiteral("text/markdown"), kMarkedText.toUtf8());
        m->setText(kMarkedText);
    } else if (kind == QLatin1String("html")) {
        m->setHtml(QStringLiteral("<p><i>另一种</i>写法</p>"));
        m->setText(kMarkedText);
    } else if (kind == QLatin1String("richtext")) {
        m->setData(QStringLiteral("application/x-qrichtext"), QByteArrayLiteral("<p>另一种写法</p>"));
        m->setText(kMarkedText);
    } else if (kind == QLatin1String("image")) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::red);
        m->setImageData(img);
    } else if (kind == QLatin1String("files")) {
        m->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    }
    // "no formats": what the X clipboard offers once its owner has gone.
    QApplication::clipboard()->setMimeData(m);
}

void paste(CollectorWindow* c, const QString& how)
{
    if (how == QLatin1String("Ctrl+V")) {
        c->notetext->setFocus();
        QTest::keyClick(c->notetext, Qt::Key_V, Qt::ControlModifier);
    } else {
        auto* button = c->findChild<QToolButton*>(QStringLiteral("SpTBXItem12"));
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->toolTip(), QStringLiteral("粘贴"));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}
} // namespace

class TestCollectorPaste : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<MainWindow> main_;

    // 操作 › 新信息 in the main window.
    CollectorWindow* openCollector()
    {
        QAction* newMessage = menuEntry(main_->operationMenu(), QStringLiteral("新信息"));
        if (!newMessage) return nullptr;
        newMessage->trigger();
        CollectorWindow* c = CollectorWindow::first();
        if (c) QApplication::setActiveWindow(c);
        return c;
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        CollectorDocker::setCursorSource([] { return std::optional<QPoint>(); });
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("paste");
        main_->show();
    }
    void cleanup()
    {
        for (CollectorWindow* w : CollectorWindow::all()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QApplication::clipboard()->clear();
        CollectorDocker::setCursorSource(nullptr);
    }

    void pasteTakesTheTextAsItIs_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("kind");
        for (const char* how : {"Ctrl+V", "粘贴"})
            for (const char* kind : {"plain", "markdown", "html", "richtext"})
                QTest::addRow("%s, %s", how, kind) << QString::fromUtf8(how) << QString::fromLatin1(kind);
    }
    void pasteTakesTheTextAsItIs()
    {
        QFETCH(QString, how);
        QFETCH(QString, kind);
        CollectorWindow* c = openCollector();
        QVERIFY(c && c->isVisible());
        fillClipboard(kind);
        paste(c, how);
        QCOMPARE(c->notetext->toPlainText(), kMarkedText);
        QCOMPARE(c->notetext->links().size(), 1);
        QCOMPARE(c->notetext->links().first().text, QStringLiteral("http://example.org/a"));
        QVERIFY(c->isChanged());
        // Stored as pasted.
        QTest::keyClick(c, Qt::Key_S, Qt::AltModifier);
        const qint64 key = c->itemKey().toLongLong();
        QVERIFY(key > 0);
        const std::optional<InBasketItem> item = InBasketStore(Db()).load(key);
        QVERIFY(item);
        QCOMPARE(item->text, kMarkedText);
    }

    // No text: nothing changes. Files: their addresses, as links.
    void pasteOfDataThatIsNotText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("added");
        QTest::addColumn<int>("links");
        for (const char* how : {"Ctrl+V", "粘贴"}) {
            const QString h = QString::fromUtf8(how);
            QTest::addRow("%s, no formats", how) << h << "no formats" << QString() << 0;
            QTest::addRow("%s, image", how) << h << "image" << QString() << 0;
            QTest::addRow("%s, files", how) << h << "files" << "file:///tmp/a.txt\nfile:///tmp/b.txt\n" << 2;
        }
    }
    void pasteOfDataThatIsNotText()
    {
        QFETCH(QString, how);
        QFETCH(QString, kind);
        QFETCH(QString, added);
        QFETCH(int, links);
        CollectorWindow* c = openCollector();
        QVERIFY(c && c->isVisible());
        typeText(c->notetext, QStringLiteral("已写的字"));
        QTest::keyClick(c, Qt::Key_S, Qt::AltModifier);
        QVERIFY(!c->isChanged());
        fillClipboard(kind);
        paste(c, how);
        QCOMPARE(c->notetext->toPlainText(), QStringLiteral("已写的字") + added);
        QCOMPARE(c->notetext->links().size(), links);
        QCOMPARE(c->isChanged(), !added.isEmpty());
        // The box goes on taking what the user types and pastes.
        c->notetext->moveCursor(QTextCursor::End);
        typeText(c->notetext, QStringLiteral("，再写"));
        QApplication::clipboard()->setText(QStringLiteral(" www.example.org"));
        paste(c, how);
        QCOMPARE(c->notetext->toPlainText(), QStringLiteral("已写的字") + added + QStringLiteral("，再写 www.example.org"));
        QCOMPARE(c->notetext->links().size(), links + 1);
        QVERIFY(c->isChanged());
    }
};

QM_TEST_MAIN(TestCollectorPaste)
#include "tst_collectorpaste.moc"
