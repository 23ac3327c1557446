// A template's source edited in 模板管理 (reached from the documents page's
// tool bar in the real main window) through the ways out: saved into its
// file where its name is its own, else kept and offered back into 模板管理
// at the next opening, its source there again.
#include "../shell/WindowSweep.h"
#include "support/TestMain.h"

#include "core/LinkTextEdit.h"
#include "documents/HtmlEditControl.h"
#include "documents/TemplateManagerWindow.h"
#include "documents/TemplateTreeModel.h"
#include "platform/Gbk.h"

#include <QTabWidget>

using namespace waysout;

namespace {

// The template manager's web views share the application's GL contexts: set
// before the application object is made.
const bool kTemplateShareGl = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

const char* const kTemplateName = "读书笔记";

QString templateFile()
{
    return AppDir() + QStringLiteral("res/template/模板/") + QString::fromUtf8(kTemplateName) + ".htm";
}

// 读书笔记 in the store, then 模板管理 from the documents page's tool bar,
// the template chosen in the tree, its 源码 shown and word typed at its end.
TemplateManagerWindow* editTemplateSource(MainWindow& main, const QString& word, bool clearName)
{
    const QString file = templateFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return nullptr;
    f.write(Gbk::encode(QStringLiteral("<html><head></head><body><p>读书</p></body></html>")));
    f.close();
    if (!main.showView(ViewKind::Document)) return nullptr;
    QAction* open = main.view(ViewKind::Document)->findChild<QAction*>(QStringLiteral("templateManagerAction"));
    if (!open) return nullptr;
    open->trigger();
    TemplateManagerWindow* m = TemplateManagerWindow::existing();
    if (!m || !m->isVisible()) return nullptr;
    const QModelIndex node = m->nodeOf({QString::fromUtf8(kTemplateName)});
    if (!node.isValid()) return nullptr;
    m->templateTree->scrollTo(node);
    QTest::mouseClick(m->templateTree->viewport(), Qt::LeftButton, {}, m->templateTree->visualRect(node).center());
    if (!m->htmlEdit->waitLoaded()) return nullptr;
    m->pageTabs->setCurrentIndex(2);
    m->sourceEdit->setFocus();
    QTest::keyClick(m->sourceEdit, Qt::Key_End, Qt::ControlModifier);
    TestWidgets::typeText(m->sourceEdit, word);
    if (clearName) {
        m->dytitle->setFocus();
        m->dytitle->selectAll();
        QTest::keyClick(m->dytitle, Qt::Key_Delete);
    }
    return m;
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? Gbk::decode(f.readAll()) : QString();
}

} // namespace

class TestTemplateWaysOut : public QObject {
    Q_OBJECT

    QByteArray account_; // the account of the ways-out sweeps

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithSafeQuestion();
        QVERIFY(!account_.isEmpty());
    }

    // A template's source edited: saved into its file on every way out (its
    // name is its own); with its name cleared it cannot be saved as it
    // stands, so where no one is asked it is kept and offered back into
    // 模板管理, its source there again.
    void templateSource_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("clearName");
        QTest::newRow("退出") << int(WayOut::Quit) << false;
        QTest::newRow("SIGTERM") << int(WayOut::Signal) << false;
        QTest::newRow("account switch") << int(WayOut::Switch) << false;
        QTest::newRow("SIGTERM, no name") << int(WayOut::Signal) << true;
        QTest::newRow("account switch, no name") << int(WayOut::Switch) << true;
    }
    void templateSource()
    {
        QFETCH(int, way);
        QFETCH(bool, clearName);
        Sweep s;
        s.prepare(account_);
        const QString other = AccountService::pathForName(QStringLiteral("另一个"));
        if (WayOut(way) == WayOut::Switch) QVERIFY(AccountService::createAccountFile(other));
        QVERIFY(s.start());
        const QString word = QStringLiteral("TPLWORD%1").arg(way);
        QVERIFY(editTemplateSource(*s.main, word, clearName));
        QVERIFY(leaveBy(s, WayOut(way), other));
        if (!clearName) {
            QVERIFY2(fileText(templateFile()).contains(word), "the source is not in the template's file");
            return;
        }
        QVERIFY(!fileText(templateFile()).contains(word));
        openAgain(s, WayOut(way));
        QCOMPARE(s.offers.size(), 1);
        TemplateManagerWindow* m = TemplateManagerWindow::existing();
        QVERIFY(m && m->isVisible());
        QVERIFY2(m->htmlEdit->outerHtml().contains(word), "the kept source is not back in 模板管理");
        QVERIFY(m->isModified());
    }
};

QM_TEST_MAIN(TestTemplateWaysOut)
#include "tst_templatewaysout.moc"
