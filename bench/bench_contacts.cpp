// The contacts page of a large account: 10 000 contacts in 40 groups (some
// nested), one group holding 2 000 of them, every contact with a dozen
// filled fields and a tenth of them older enciphered rows.
#include "contacts/ContactListModel.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactSearch.h"
#include "contacts/ContactTreeReader.h"
#include "contacts/ContactViewLayout.h"
#include "contacts/Contacts.h"
#include "contacts/Tfuserfrm.h"
#include "contacts/ContactTreeModel.h"
#include "core/AccountService.h"
#include "core/TCustomerData.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>

namespace {

class QuietContactsUi : public AccountUi {
public:
    bool askPassword(const QString&, QString&) override { return false; }
};

const char* const kFamily = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
const char* const kGiven = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平";

qint64 g_bigGroup = 0;

void GenerateContacts(int count)
{
    Database& db = Db();
    Transaction t(db);
    QRandomGenerator rng(20240601);
    const QString family = QString::fromUtf8(kFamily);
    const QString given = QString::fromUtf8(kGiven);
    SqlQuery q(&db);
    QVector<qint64> groups;
    for (int g = 0; g < 40; ++g) {
        const qint64 parent = g >= 30 ? groups[g - 30] : 0;
        RunSql(q, "insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield2) "
                  "values (1, ?, ?, ?, ?, '2')",
               {parent, parent ? 2 : 1, g, QStringLiteral("分组%1").arg(g)});
        groups << db.lastInsertId();
    }
    g_bigGroup = groups[3];
    for (int i = 0; i < count; ++i) {
        const qint64 parent = i < 2000 ? g_bigGroup : groups[rng.bounded(int(groups.size()))];
        const QString name = QString(family[rng.bounded(int(family.size()))]) + given[rng.bounded(int(given.size()))] +
                             given[rng.bounded(int(given.size()))];
        const bool legacy = i % 10 == 0;
        auto field = [legacy](const QString& value, const char* column) {
            return legacy ? CryptContactField(value, QLatin1String(column), QString(), false) : value;
        };
        RunSql(q,
               "insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield1, kzfield2, uxb, "
               "ulevel, umtel, uwtlp, uemail, uwkaddress, uzw, glrq, udtfmt, uhsr, ufz, text2, usf2) "
               "values (2, ?, 2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {parent, i, legacy ? EncryptHex(name) : name, PinyinInitials(name), legacy ? "1" : "2",
                field(i % 2 ? QStringLiteral("男") : QStringLiteral("女"), "uxb"), int(rng.bounded(5)),
                field(QStringLiteral("139%1").arg(10000000 + i), "umtel"), field(QStringLiteral("010-6%1").arg(1000000 + i), "uwtlp"),
                field(QStringLiteral("c%1@example.com").arg(i), "uemail"), field(QStringLiteral("墨舟公司%1部").arg(i % 30), "uwkaddress"),
                field(QStringLiteral("经理"), "uzw"), QStringLiteral("19%1-0%2-1%3 00:00:00").arg(60 + i % 40).arg(1 + i % 9).arg(i % 9),
                i % 3 ? QStringLiteral("阳历") : QStringLiteral("阴历"), QStringLiteral("%1-%2").arg(1 + i % 12).arg(1 + i % 28),
                field(QStringLiteral("备注 %1").arg(i), "ufz"), QStringLiteral("北京"), QStringLiteral("北京市")});
    }
    t.commit();
}

struct ContactsAccount {
    ContactsAccount()
    {
        qputenv("QUILLMARCH_HOME", home.path().toUtf8());
        ResetAppDir();
        data = new TCustomerData;
        const QString path = AccountService::PathForName("contacts");
        AccountService::CreateAccountFile(path);
        AccountService::OpenAccount(path, true, ui);
        GenerateContacts(10000);
    }
    QTemporaryDir home;
    QuietContactsUi ui;
    TCustomerData* data = nullptr;
};

ContactsAccount& contactsAccount()
{
    static ContactsAccount a;
    return a;
}

void BM_ReadContactTree(benchmark::State& state)
{
    contactsAccount();
    for (auto _ : state) {
        auto root = ContactTreeReader(Db()).load();
        benchmark::DoNotOptimize(root->children.size());
    }
}
BENCHMARK(BM_ReadContactTree)->Unit(benchmark::kMillisecond);

// What the user waits for when the page opens: the tree read into the view
// and painted.
void BM_LoadAndShowContactTree(benchmark::State& state)
{
    contactsAccount();
    std::unique_ptr<ModuleView> view(Contacts::CreateContactView(nullptr));
    view->resize(1200, 800);
    view->show();
    auto* page = static_cast<Tfuserfrm*>(view.get());
    for (auto _ : state) {
        page->LoadGroupTree();
        page->tree()->expandAll();
        QPixmap shot = view->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_LoadAndShowContactTree)->Unit(benchmark::kMillisecond);

// Choosing the group of 2 000 members: the rows read with every column,
// the cells made, the list sorted and painted.
void BM_ListLargeGroup(benchmark::State& state)
{
    contactsAccount();
    std::unique_ptr<ModuleView> view(Contacts::CreateContactView(nullptr));
    view->resize(1200, 800);
    view->show();
    auto* page = static_cast<Tfuserfrm*>(view.get());
    page->LoadGroupTree();
    const QModelIndex group = page->treeModel()->indexOfKey(g_bigGroup);
    for (auto _ : state) {
        page->treeNodeChosen(group, false);
        QPixmap shot = view->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    state.counters["rows"] = page->listModel()->rowCount();
}
BENCHMARK(BM_ListLargeGroup)->Unit(benchmark::kMillisecond);

// Reading every column of every contact, which the field searches start with.
void BM_ReadAllContactRows(benchmark::State& state)
{
    contactsAccount();
    for (auto _ : state) {
        SqlQuery q(&Db());
        RunSql(q, ContactListReader::allContactsSql());
        benchmark::DoNotOptimize(q.recordCount());
    }
}
BENCHMARK(BM_ReadAllContactRows)->Unit(benchmark::kMillisecond);

// The quick search's heavier scopes over all 10 000 contacts.
void BM_SearchAllFields(benchmark::State& state)
{
    contactsAccount();
    const QStringList columns = ContactViewLayout::defaultColumns();
    for (auto _ : state) {
        QVector<ContactListRow> rows;
        ContactSearch(Db()).searchAllFields(QStringLiteral("备注 99"), columns, rows);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_SearchAllFields)->Unit(benchmark::kMillisecond);

void BM_SearchBasicFieldSet(benchmark::State& state)
{
    contactsAccount();
    const QStringList columns = ContactViewLayout::defaultColumns();
    for (auto _ : state) {
        QVector<ContactListRow> rows;
        ContactSearch(Db()).searchFieldSet(ContactSearchScope::Basic, QStringLiteral("wl"), columns, rows);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_SearchBasicFieldSet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
