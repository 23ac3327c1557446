// The template store, headless, on a small store of its own: the seed
// store, listing order and what is never listed, the files a template
// opens with, new groups, renames, deletes and moves with their thumbnails
// and "_files" folders, the name rule that keeps every operation inside the
// store, the default-template setting and fitting thumbnails.
#include "support/TestMain.h"

#include "documents/TemplateStore.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Creates or overwrites a file, making its missing parent folders first, so a test lays out a
// whole store just by naming files. It has to return void, because QVERIFY leaves the enclosing
// function with a plain return.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    // QFile does not create folders, so without this the open below would fail for a path such as
    // "g/t.htm" in a fresh store.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open marks the running test as failed but leaves just this helper; the calling test
    // carries on with its next line.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that is missing or cannot be opened reads as a null string, which QString compares equal
// to an empty one. Comparing the result with non-empty text therefore proves both that the file
// exists and what it holds.
QString bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Captions of a listing, groups marked with "/" and their contents in [].
QString shape(const QList<TemplateEntry>& entries)
{
    // Recursion through the children makes nesting visible in one string: group 张三 holding
    // subgroup 深 and two templates becomes "张三/[深/[x],a,b]". Captions carry no extension, so a.htm
    // and a.html both print as "a".
    QStringList out;
    for (const TemplateEntry& e : entries)
        out << (e.group ? e.caption + QStringLiteral("/[") + shape(e.children) + QLatin1Char(']') : e.caption);
    return out.join(QLatin1Char(','));
}

} // namespace

// QTest runs the private slots as tests, apart from init() and the slots ending in "_data". The
// two paths are the state the tests share; what a test puts on disk is its own, and it is put
// there before the TemplateStore is built unless seeding is what is being tested.
class TestTemplateStore : public QObject {
    Q_OBJECT
    QString root_;
    // Mirrors the group folders of root_, with pictures in place of templates. Both paths end in a
    // slash, so tests append relative names directly.
    QString thumbs_;

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row. It sets the paths
    // but creates no folder, which leaves a test free to choose between an existing store and
    // none.
    void init()
    {
        TestHome::reset();
        root_ = AppDir() + QStringLiteral("res/template/模板/");
        thumbs_ = AppDir() + QStringLiteral("res/template/模板缩略图/");
    }

    // With no store yet, the seed store is copied out once: groups before
    // the ungrouped template, pictures beside their template, thumbnails.
    void seedStoreIsCopiedOutWhenThereIsNone()
    {
        // Has to come before the store is built, since afterwards the seed would be there. It also
        // checks that the reset in init() really left no store behind.
        QVERIFY(!QFileInfo::exists(root_));
        TemplateStore store;
        QCOMPARE(store.root(), root_);
        QCOMPARE(shape(store.list()), QStringLiteral("工作/[会议记录,周报],生活/[旅行日记],读书笔记"));
        QVERIFY(QFileInfo(root_ + QStringLiteral("生活/旅行日记_files/scene.png")).isFile());
        QVERIFY(!store.thumbnail({QStringLiteral("生活")}, QStringLiteral("旅行日记")).isEmpty());
        QVERIFY(!store.thumbnail({}, QStringLiteral("读书笔记")).isEmpty());
        // Read as raw bytes and decoded explicitly: the searched text holds Chinese characters, so
        // the match fails if the page was written in another encoding such as UTF-8.
        QFile seeded(root_ + QStringLiteral("生活/旅行日记.htm"));
        QVERIFY(seeded.open(QIODevice::ReadOnly));
        QVERIFY(Gbk::decode(seeded.readAll()).contains(QStringLiteral("旅行日记_files/scene.png"))); // stored in code page 936
        // An existing store is the user's: nothing comes back.
        QVERIFY(QFile::remove(root_ + QStringLiteral("读书笔记.htm")));
        // A second object on the same folder stands for a later start of the program. The deleted
        // template must stay away although its seed copy still exists.
        TemplateStore again;
        QCOMPARE(shape(again.list()), QStringLiteral("工作/[会议记录,周报],生活/[旅行日记]"));
    }

    // Groups before templates, each kind in code page 936 byte order (pinyin
    // for level-1 characters); "_files" folders, hidden names and other
    // files never show; .htm and .html of one name are two entries.
    void listingOrderAndWhatIsNeverListed()
    {
        // a.htm and A.Htm are separate files only on a file system that distinguishes case, and
        // the expected "A,a,a" below depends on that.
        for (const char* f : {"张三/b.htm", "张三/a.HTML", "张三/深/x.htm", "李四/c.htm", "z.htm", "a.htm", "a.html", "A.Htm",
                              "a_files/p.png", ".hidden/q.htm", ".h.htm", "note.txt", "b.htm.bak", "李.htm"})
            touch(root_ + QString::fromUtf8(f));
        TemplateStore store;
        // 李四 comes before 张三 by pinyin (li, zhang), whereas Unicode order would reverse them, 张
        // being U+5F20 and 李 U+674E. Among the templates, A (0x41) precedes a (0x61) and z, and 李
        // comes last because its first byte in code page 936 lies above the ASCII range.
        QCOMPARE(shape(store.list()), QStringLiteral("李四/[c],张三/[深/[x],a,b],A,a,a,z,李"));
        // Top-level groups only: the nested 深 is missing although list() shows it inside 张三.
        QCOMPARE(store.groupNames(), (QStringList{QStringLiteral("李四"), QStringLiteral("张三")}));
        // An empty group name means the root. Unlike captions, these names keep their extension,
        // spelled as on disk.
        QCOMPARE(store.templateFileNames(QString()),
                 (QStringList{QStringLiteral("A.Htm"), QStringLiteral("a.htm"), QStringLiteral("a.html"),
                              QStringLiteral("z.htm"), QStringLiteral("李.htm")}));
        // The contents of a subgroup are not mixed in: x.htm of 深 does not appear.
        QCOMPARE(store.templateFileNames(QStringLiteral("张三")), (QStringList{QStringLiteral("a.HTML"), QStringLiteral("b.htm")}));
        // The group flag outranks the names, so group "z" sorts before template "a"; the next line
        // checks the opposite direction.
        QVERIFY(TemplateStore::lessThan(true, QStringLiteral("z"), false, QStringLiteral("a")));
        QVERIFY(!TemplateStore::lessThan(false, QStringLiteral("a"), true, QStringLiteral("z")));
    }

    // The manager opens a.html when both exist, the wizard a.htm; the
    // manager's thumbnail is the first of .jpg, .jpeg, .bmp, the wizard's
    // .jpg or .bmp.
    void filesAndThumbnailsATemplateOpensWith()
    {
        touch(root_ + QStringLiteral("a.htm"));
        touch(root_ + QStringLiteral("a.html"));
        touch(root_ + QStringLiteral("g/b.htm"));
        touch(thumbs_ + QStringLiteral("a.bmp"));
        touch(thumbs_ + QStringLiteral("a.jpeg"));
        touch(thumbs_ + QStringLiteral("g/b.jpeg"));
        TemplateStore store;
        QCOMPARE(store.templateFile({}, QStringLiteral("a")), root_ + QStringLiteral("a.html"));
        QCOMPARE(store.templateFile({QStringLiteral("g")}, QStringLiteral("b")), root_ + QStringLiteral("g/b.htm"));
        // No such template exists, yet a path ending in .htm comes back, so a result from
        // templateFile() does not prove that there is a file. wizardFile() returns an empty string
        // in that case.
        QCOMPARE(store.templateFile({QStringLiteral("g")}, QStringLiteral("new")), root_ + QStringLiteral("g/new.htm"));
        QCOMPARE(store.wizardFile(QString(), QStringLiteral("a")), root_ + QStringLiteral("a.htm"));
        QCOMPARE(store.wizardFile(QStringLiteral("g"), QStringLiteral("none")), QString());
        // With a.bmp and a.jpeg present, the manager picks the .jpeg while the wizard passes over
        // it and takes the .bmp. For g/b, which has just a .jpeg, the wizard finds nothing.
        QCOMPARE(store.thumbnail({}, QStringLiteral("a")), thumbs_ + QStringLiteral("a.jpeg"));
        QCOMPARE(store.wizardThumbnail(QString(), QStringLiteral("a")), thumbs_ + QStringLiteral("a.bmp"));
        QCOMPARE(store.wizardThumbnail(QStringLiteral("g"), QStringLiteral("b")), QString());
        // Added while the store object is alive: both lookups must now change their answer, so
        // neither may keep an earlier result.
        touch(thumbs_ + QStringLiteral("a.jpg"));
        QCOMPARE(store.thumbnail({}, QStringLiteral("a")), thumbs_ + QStringLiteral("a.jpg"));
        QCOMPARE(store.wizardThumbnail(QString(), QStringLiteral("a")), thumbs_ + QStringLiteral("a.jpg"));
        QVERIFY(store.nameTaken({}, QStringLiteral("a")));
        // The check covers the given folder alone: b exists in group g but is still free in the
        // root.
        QVERIFY(!store.nameTaken({}, QStringLiteral("b")));
        // Extensions in any letter case.
        touch(root_ + QStringLiteral("g/c.HTML"));
        touch(thumbs_ + QStringLiteral("g/c.JPG"));
        // The path must carry the spelling found on disk. One put together from the name and a
        // lower-case extension would miss the file where case matters.
        QCOMPARE(store.templateFile({QStringLiteral("g")}, QStringLiteral("c")), root_ + QStringLiteral("g/c.HTML"));
        QCOMPARE(store.wizardFile(QStringLiteral("g"), QStringLiteral("c")), root_ + QStringLiteral("g/c.HTML"));
        QCOMPARE(store.thumbnail({QStringLiteral("g")}, QStringLiteral("c")), thumbs_ + QStringLiteral("g/c.JPG"));
        QCOMPARE(store.wizardThumbnail(QStringLiteral("g"), QStringLiteral("c")), thumbs_ + QStringLiteral("g/c.JPG"));
        QVERIFY(store.nameTaken({QStringLiteral("g")}, QStringLiteral("c")));
        QCOMPARE(store.filesNamed({QStringLiteral("g")}, QStringLiteral("c")), QStringList{root_ + QStringLiteral("g/c.HTML")});
        // Moving and deleting have to find the same mixed-case files as the lookups, and the move
        // keeps the spelling "HTML" and "JPG".
        QCOMPARE(store.moveTemplate(QStringLiteral("g"), QStringLiteral("c"), QString()), TemplateStore::Result::Done);
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("c.HTML")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("c.JPG")));
        QVERIFY(store.deleteTemplate({}, QStringLiteral("c")));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("c.HTML")));
    }

    // The first group gets the bare name and later ones a number counting from 1. newGroup()
    // creates the folder as well as returning its name, which is why the second call already finds
    // the first name taken.
    void newGroupsTakeTheNextFreeName()
    {
        QDir().mkpath(root_);
        TemplateStore store;
        QCOMPARE(store.newGroup(), QStringLiteral("新建文件夹"));
        QCOMPARE(store.newGroup(), QStringLiteral("新建文件夹1"));
        QCOMPARE(store.newGroup(), QStringLiteral("新建文件夹2"));
        for (const char* g : {"新建文件夹", "新建文件夹1", "新建文件夹2"}) QVERIFY(QFileInfo(root_ + QString::fromUtf8(g)).isDir());
    }

    // A rename onto a taken name (.htm or .html) changes nothing; otherwise
    // the file keeps its extension and its .jpg and .bmp thumbnails follow,
    // while a .jpeg thumbnail and the "_files" folder stay.
    void renamingATemplate()
    {
        // The distinct content "page" shows after the rename that the new file is the old one and
        // not a fresh page.
        touch(root_ + QStringLiteral("g/old.html"), "page");
        touch(root_ + QStringLiteral("g/old_files/p.png"));
        touch(root_ + QStringLiteral("g/taken.htm"));
        touch(root_ + QStringLiteral("g/other.html"));
        for (const char* t : {"old.jpg", "old.bmp", "old.jpeg"}) touch(thumbs_ + QStringLiteral("g/") + QLatin1String(t));
        TemplateStore store;
        const QStringList g{QStringLiteral("g")};
        // The clash is judged on the name without extension: old.html is refused both by taken.htm
        // and by other.html.
        QCOMPARE(store.renameTemplate(g, QStringLiteral("old"), QStringLiteral("taken")), TemplateStore::Result::Exists);
        QCOMPARE(store.renameTemplate(g, QStringLiteral("old"), QStringLiteral("other")), TemplateStore::Result::Exists);
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("g/old.html")));
        // The template's own file holds this name, so the comparison with the old name has to win
        // over the check for a taken one; otherwise the answer would be Exists.
        QCOMPARE(store.renameTemplate(g, QStringLiteral("old"), QStringLiteral("old")), TemplateStore::Result::Unchanged);
        QCOMPARE(store.renameTemplate(g, QStringLiteral("old"), QStringLiteral("新名")), TemplateStore::Result::Done);
        QCOMPARE(bytesOf(root_ + QStringLiteral("g/新名.html")), QStringLiteral("page"));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("g/old.html")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("g/新名.jpg")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("g/新名.bmp")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("g/old.jpeg")));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("g/old_files/p.png")));
    }

    // A group is a folder in the store and one of the same name among the thumbnails. A successful
    // rename has to move both, or the pictures would no longer be found under the new name; a
    // refused one leaves the templates where they were.
    void renamingAGroup()
    {
        touch(root_ + QStringLiteral("g/t.htm"));
        touch(root_ + QStringLiteral("h/u.htm"));
        touch(thumbs_ + QStringLiteral("g/t.jpg"));
        TemplateStore store;
        QCOMPARE(store.renameGroup(QStringLiteral("g"), QStringLiteral("h")), TemplateStore::Result::Exists);
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("g/t.htm")));
        QCOMPARE(store.renameGroup(QStringLiteral("g"), QStringLiteral("工作")), TemplateStore::Result::Done);
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("工作/t.htm")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("工作/t.jpg")));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("g")));
        // A "_files" name would hide the group.
        QCOMPARE(store.renameGroup(QStringLiteral("工作"), QStringLiteral("x_files")), TemplateStore::Result::Invalid);
    }

    // A template goes with its .htm, .html, .bmp and .jpg; a group with its
    // whole folder, while its thumbnail folder stays.
    void deletingTemplatesAndGroups()
    {
        // t exists with both extensions to show that one call removes both files, and keep.htm
        // shows that its neighbour is spared.
        for (const char* f : {"g/t.htm", "g/t.html", "g/t_files/p.png", "g/keep.htm", "h/x.htm", "h/x_files/p.png"})
            touch(root_ + QString::fromUtf8(f));
        for (const char* f : {"g/t.jpg", "g/t.bmp", "g/t.jpeg", "h/x.jpg"}) touch(thumbs_ + QString::fromUtf8(f));
        TemplateStore store;
        QVERIFY(store.deleteTemplate({QStringLiteral("g")}, QStringLiteral("t")));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("g/t.htm")));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("g/t.html")));
        QVERIFY(!QFileInfo::exists(thumbs_ + QStringLiteral("g/t.jpg")));
        QVERIFY(!QFileInfo::exists(thumbs_ + QStringLiteral("g/t.bmp")));
        // The .jpeg and the "_files" folder outlive the template, the same two things that a
        // rename leaves behind.
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("g/t.jpeg")));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("g/t_files/p.png")));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("g/keep.htm")));
        QVERIFY(store.deleteGroup(QStringLiteral("h")));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("h")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("h/x.jpg")));
    }

    // A move takes the file, its "_files" folder and its thumbnail (.jpg,
    // else .bmp); onto its own group it does nothing; onto a group holding
    // that file name it is refused and nothing moves.
    void movingATemplate()
    {
        // Each file holds its own relative path, so the two files named t.htm can be told apart
        // after a refused or completed move.
        for (const char* f : {"t.htm", "t_files/p.png", "g/t.htm", "h/other.htm"}) touch(root_ + QString::fromUtf8(f), f);
        touch(thumbs_ + QStringLiteral("t.bmp"));
        TemplateStore store;
        // An empty group name is the root, so this moves from the root to the root. Unchanged must
        // be decided before the check for an existing file, which would find t.htm itself.
        QCOMPARE(store.moveTemplate(QString(), QStringLiteral("t"), QString()), TemplateStore::Result::Unchanged);
        QCOMPARE(store.moveTemplate(QString(), QStringLiteral("t"), QStringLiteral("g")), TemplateStore::Result::Exists);
        // The content still names g/t.htm, so the refused move has not overwritten it.
        QCOMPARE(bytesOf(root_ + QStringLiteral("g/t.htm")), QStringLiteral("g/t.htm"));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("t.htm")));
        QCOMPARE(store.moveTemplate(QString(), QStringLiteral("t"), QStringLiteral("h")), TemplateStore::Result::Done);
        QCOMPARE(bytesOf(root_ + QStringLiteral("h/t.htm")), QStringLiteral("t.htm"));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("h/t_files/p.png")));
        // No thumbnail folder for h was laid out above, so the move has to create it.
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("h/t.bmp")));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("t.htm")));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("t_files")));
        // And back to the root.
        QCOMPARE(store.moveTemplate(QStringLiteral("h"), QStringLiteral("t"), QString()), TemplateStore::Result::Done);
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("t.htm")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("t.bmp")));
    }

    // names() runs once for each row. A plain string literal streamed into a row is stored as a
    // QString decoded from UTF-8, which suits the QString column and the Chinese row.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dotdot") << ".." << false;
        // Names with a leading dot are not listed, so such a template or group would vanish from
        // view.
        QTest::newRow("hidden") << ".x" << false;
        QTest::newRow("slash") << "a/b" << false;
        // The default-template setting separates group and name by a backslash, so a name holding
        // one would read back as a template inside a group.
        QTest::newRow("backslash") << "..\\x" << false;
        // This row and the ones down to the bar use characters that Windows does not allow in file
        // names.
        QTest::newRow("colon") << "c:" << false;
        QTest::newRow("star") << "a*" << false;
        QTest::newRow("question") << "a?" << false;
        QTest::newRow("quote") << "a\"" << false;
        QTest::newRow("angles") << "<a>" << false;
        QTest::newRow("bar") << "a|b" << false;
        QTest::newRow("chinese") << "周报" << true;
        // A dot is refused at the start of a name, not inside it.
        QTest::newRow("inner dot") << "a.b" << true;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(TemplateStore::validName(name), valid);
    }

    // No operation reaches outside the store, whatever the names.
    void nothingOutsideTheStoreIsTouched()
    {
        // Seen from root_, "../victim.htm" and "../../victim" lead to real files placed here, so
        // an operation that followed such a name would visibly damage them.
        const QString outside = AppDir() + QStringLiteral("res/template/");
        touch(outside + QStringLiteral("victim.htm"), "keep");
        touch(outside + QStringLiteral("victim.jpg"), "keep");
        touch(AppDir() + QStringLiteral("res/victim/v.htm"), "keep");
        // A real template, so that the renames and moves with a bad target below are refused for
        // the name and not for lack of a source.
        touch(root_ + QStringLiteral("t.htm"));
        TemplateStore store;
        for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../.."), QStringLiteral(".x")}) {
            QVERIFY(!store.deleteGroup(bad));
            // A list holding one empty name is not the same as an empty list: the latter means the
            // root, the former is a bad group and must be refused.
            QVERIFY(!store.deleteTemplate({bad}, QStringLiteral("victim")));
            QCOMPARE(store.renameGroup(bad, QStringLiteral("x")), TemplateStore::Result::Invalid);
            QCOMPARE(store.renameGroup(QStringLiteral("x"), bad), TemplateStore::Result::Invalid);
            QCOMPARE(store.renameTemplate({}, QStringLiteral("t"), bad), TemplateStore::Result::Invalid);
            if (!bad.isEmpty()) { // an empty group is the root
                QCOMPARE(store.moveTemplate(bad, QStringLiteral("victim"), QString()), TemplateStore::Result::Invalid);
                QCOMPARE(store.moveTemplate(QString(), QStringLiteral("t"), bad), TemplateStore::Result::Invalid);
            }
            QVERIFY(!store.copyThumbnail({bad}, QStringLiteral("victim"), root_ + QStringLiteral("t.htm")));
            QVERIFY(store.templateFolder({bad}).isEmpty());
        }
        // Here the path sits in the template name while the group is valid, so the name needs its
        // own check.
        QVERIFY(!store.deleteTemplate({}, QStringLiteral("../victim")));
        QVERIFY(!store.deleteGroup(QStringLiteral("../../victim")));
        QCOMPARE(bytesOf(outside + QStringLiteral("victim.htm")), QStringLiteral("keep"));
        QCOMPARE(bytesOf(outside + QStringLiteral("victim.jpg")), QStringLiteral("keep"));
        QCOMPARE(bytesOf(AppDir() + QStringLiteral("res/victim/v.htm")), QStringLiteral("keep"));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("t.htm")));
        QVERIFY(store.inside(root_ + QStringLiteral("t.htm")));
        // This path begins with the text of root_ but leads out of it, so comparing prefixes
        // without resolving ".." would wrongly accept it. The root folder itself does not count as
        // inside either.
        QVERIFY(!store.inside(root_ + QStringLiteral("../victim.htm")));
        QVERIFY(!store.inside(root_));
    }

    // The setting of a default template: "group\name.htm", read back to the
    // file in the store; nothing outside it.
    void defaultTemplateSetting()
    {
        QDir().mkpath(root_);
        TemplateStore store;
        // The setting is built from names alone and joined with a backslash, while settingFile()
        // turns it back into a path with slashes. Neither file is created in this test, so a
        // returned path does not promise that the file exists.
        QCOMPARE(TemplateStore::settingName({QStringLiteral("工作")}, QStringLiteral("周报")), QStringLiteral("工作\\周报.htm"));
        QCOMPARE(TemplateStore::settingName({}, QStringLiteral("a")), QStringLiteral("a.htm"));
        QCOMPARE(store.settingFile(QStringLiteral("工作\\周报.htm")), root_ + QStringLiteral("工作/周报.htm"));
        QCOMPARE(store.settingFile(QStringLiteral("a.htm")), root_ + QStringLiteral("a.htm"));
        // Once the backslashes are read as separators this climbs out of the store, so the answer
        // is empty, as it is for an empty setting.
        QCOMPARE(store.settingFile(QStringLiteral("..\\..\\x.htm")), QString());
        QCOMPARE(store.settingFile(QString()), QString());
    }

    // The box is 78 by 48. A smaller picture is centred without enlarging: 50 by 30 leaves
    // (78-50)/2 = 14 and (48-30)/2 = 9. A larger one shrinks in proportion: 156 by 48 halves to 78
    // by 24, with 12 above. For 39 by 96, half the width is 19.5, cut to 19, and the left edge
    // 29.5 is cut to 29, giving a right edge of 48.
    void fittingAPicture_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("rect"); // left, top, right, bottom as a QRect of those corners
        QTest::newRow("empty") << QSize(0, 30) << QRect();
        QTest::newRow("smaller") << QSize(50, 30) << QRect(QPoint(14, 9), QPoint(64, 39));
        QTest::newRow("too wide") << QSize(156, 48) << QRect(QPoint(0, 12), QPoint(78, 36));
        QTest::newRow("too high") << QSize(39, 96) << QRect(QPoint(29, 0), QPoint(48, 48));
        QTest::newRow("exact") << QSize(78, 48) << QRect(QPoint(0, 0), QPoint(78, 48));
    }
    void fittingAPicture()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, rect);
        const QRect r = TemplateStore::fitPictureRect(picture.width(), picture.height(), 78, 48);
        // Needs its own branch: a null result passed through the corner conversion below would
        // become a rectangle from (0,0) to (0,0), which QRect counts as one pixel in size and not
        // as null.
        if (rect.isNull()) {
            QVERIFY(r.isNull());
            return;
        }
        // right and bottom lie one past the last pixel.
        QCOMPARE(QRect(QPoint(r.left(), r.top()), QPoint(r.left() + r.width(), r.top() + r.height())), rect);
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output is included after it; QTest finds
// the test slots through that meta-object.
QM_TEST_MAIN(TestTemplateStore)
#include "tst_templatestore.moc"
