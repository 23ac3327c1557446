// The contacts page of a large account: 10 000 and 100 000 contacts in 40
// groups (some nested), one group holding 2 000 of them, every contact with
// a dozen filled fields and a tenth of them older enciphered rows.
//
// Lines, each paired in one run with its yardstick, the raw sqlite3_step
// read of the same rows and columns on the same connection:
// - the tree reader (ContactTreeReader::load) against the raw read of the
//   tree's columns, each row's texts made strings and kept;
// - the list reader (ContactListReader::fill) of every contact (the 全部
//   button) and of the largest group, against the raw read of the same
//   select touching every column;
// - the page's first open through the real main window (created, loaded,
//   painted) against the raw read of the rows it shows (the tree's);
// - the page's fixed cost: its first open on an empty account.
#include "bench/BenchTreePage.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactTreeReader.h"
#include "contacts/ContactViewLayout.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QRandomGenerator>
#include <vector>

namespace {

const char* const kFamily = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
const char* const kGiven = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平";

struct ContactsGrowth {
    QVector<qint64> groups;
    int contacts = 0;
    QRandomGenerator rng{20240601};
};

// Adds contacts until the open account holds count (the groups first).
void GrowContacts(ContactsGrowth& g, int count)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    for (int i = int(g.groups.size()); i < 40; ++i) {
        const qint64 parent = i >= 30 ? g.groups[i - 30] : 0;
        RunSql(q, "insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield2) "
                  "values (1, ?, ?, ?, ?, '2')",
               {parent, parent ? 2 : 1, i, QStringLiteral("分组%1").arg(i)});
        g.groups << db.lastInsertId();
    }
    const QString family = QString::fromUtf8(kFamily);
    const QString given = QString::fromUtf8(kGiven);
    QRandomGenerator& rng = g.rng;
    for (int i = g.contacts; i < count; ++i) {
        const qint64 parent = i < 2000 ? g.groups[3] : g.groups[rng.bounded(int(g.groups.size()))];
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
                field(QStringLiteral("139%1").arg(10000000 + i), "umtel"),
                field(QStringLiteral("010-6%1").arg(1000000 + i), "uwtlp"),
                field(QStringLiteral("c%1@example.com").arg(i), "uemail"),
                field(QStringLiteral("墨舟公司%1部").arg(i % 30), "uwkaddress"), field(QStringLiteral("经理"), "uzw"),
                QStringLiteral("19%1-0%2-1%3 00:00:00").arg(60 + i % 40).arg(1 + i % 9).arg(i % 9),
                i % 3 ? QStringLiteral("阳历") : QStringLiteral("阴历"), QStringLiteral("%1-%2").arg(1 + i % 12).arg(1 + i % 28),
                field(QStringLiteral("备注 %1").arg(i), "ufz"), QStringLiteral("北京"), QStringLiteral("北京市")});
    }
    g.contacts = std::max(g.contacts, count);
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    ContactsGrowth growth;
    bench::TreePageBench b{QStringLiteral("contacts"), ViewKind::Contact,
                           [&](int count) { GrowContacts(growth, count); }, bench::readContactTree, {}};
    b.lines = [&](sqlite3* h, const QString& n, int reps) {
        const QStringList columns = ContactViewLayout::defaultColumns();
        bench::compare(QStringLiteral("ContactTreeReader::load, %1").arg(n),
                       [] { volatile size_t k = ContactTreeReader(Db()).load()->children.size(); (void)k; },
                       [h] { volatile size_t k = bench::readContactTree(h); (void)k; }, reps);
        const QString all = ContactListReader::allContactsSql();
        const QByteArray allUtf8 = all.toUtf8();
        bench::compare(QStringLiteral("ContactListReader::fill all, %1").arg(n),
                       [&] {
                           QVector<ContactListRow> rows;
                           ContactListReader(Db()).fill(all, {}, columns, rows);
                           volatile qsizetype k = rows.size();
                           (void)k;
                       },
                       [&] { volatile int k = bench::stepAll(h, allUtf8.constData()); (void)k; }, reps);
        const QString members = ContactListReader::groupMembersSql(false);
        const QByteArray membersUtf8 = members.toUtf8();
        const qint64 big = growth.groups[3];
        bench::compare(QStringLiteral("ContactListReader::fill group 2000, %1").arg(n),
                       [&] {
                           QVector<ContactListRow> rows;
                           ContactListReader(Db()).fill(members, {big}, columns, rows);
                           volatile qsizetype k = rows.size();
                           (void)k;
                       },
                       [&] { volatile int k = bench::stepAll(h, membersUtf8.constData(), {big}); (void)k; }, reps);
    };
    return bench::runTreePageBench(argc, argv, b);
}
