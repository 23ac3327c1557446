#include "documents/DocViewReader.h"

#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"

namespace {
const QString kDocViewColumns =
    QStringLiteral("select bhdoc,bhpsd,id,nodelevel,title,parentid,createdate,updatedate,nodetype,docmode from dydoc ");
} // namespace

QVector<DocViewRow> DocViewReader::rows(const QString& sql, const QVariantList& params) const
{
    QVector<DocViewRow> out;
    read(sql, params, [&out](DocViewRow& r) { out.append(std::move(r)); });
    return out;
}

void DocViewReader::read(const QString& sql, const QVariantList& params, const std::function<void(DocViewRow&)>& row,
                         bool decipherTitles) const
{
    SqlCursor c(db_, kDocViewColumns + sql, params);
    const int cFlag = c.column(QLatin1StringView("bhdoc")), cMarker = c.column(QLatin1StringView("bhpsd")),
              cId = c.column(QLatin1StringView("id")), cLevel = c.column(QLatin1StringView("nodelevel")),
              cTitle = c.column(QLatin1StringView("title")), cParent = c.column(QLatin1StringView("parentid")),
              cCreated = c.column(QLatin1StringView("createdate")), cUpdated = c.column(QLatin1StringView("updatedate")),
              cType = c.column(QLatin1StringView("nodetype")), cMode = c.column(QLatin1StringView("docmode"));
    while (c.next()) {
        DocViewRow r;
        r.id = c.integer(cId);
        if (decipherTitles) r.title = DecryptHex(c.textOr(cTitle).trimmed());
        else r.titleHex = c.textOr(cTitle).trimmed();
        r.created = c.localMoment(cCreated);
        r.updated = c.localMoment(cUpdated);
        r.level = qMax<int>(1, int(c.integerOr(cLevel, 1)));
        r.parentId = c.integerOr(cParent, 0);
        const QByteArrayView type = c.utf8(cType);
        r.group = type.trimmed() == QByteArrayView("1");
        r.flag = c.flag(cFlag);
        r.marker = c.textOr(cMarker).trimmed();
        r.docMode = int(c.integerOr(cMode, 0));
        row(r);
    }
}

namespace {
const QString kReferencesWhere = QStringLiteral("where docmode=0 order by nodelevel,nodetype,indexnum,updatedate");
const QString kDiaryWhere = QStringLiteral("where docmode=1 or docmode=2 or docmode=3 order by createdate");
} // namespace

QVector<DocViewRow> DocViewReader::references() const { return rows(kReferencesWhere, {}); }

void DocViewReader::eachReference(const std::function<void(DocViewRow&)>& row) const
{
    read(kReferencesWhere, {}, row, false);
}

void DocViewReader::eachDiaryEntry(const std::function<void(DocViewRow&)>& row) const
{
    read(kDiaryWhere, {}, row);
}

QVector<DocViewRow> DocViewReader::referenceGroups() const
{
    // nodetype is compared as the rows are read: blanks around it do not count.
    QVector<DocViewRow> out =
        rows(QStringLiteral("where docmode=0 and trim(nodetype,' '||char(9,10,11,12,13))='1' "
                            "order by nodelevel,nodetype,indexnum,updatedate"),
             {});
    out.removeIf([](const DocViewRow& r) { return !r.group; });
    return out;
}

QVector<DocViewRow> DocViewReader::diary() const { return rows(kDiaryWhere, {}); }

QVector<DocViewRow> DocViewReader::month(const QDate& day) const
{
    return rows(QStringLiteral("where nodetype='2' and substr(createdate,1,7)=?"),
                {day.toString(QStringLiteral("yyyy-MM"))});
}

QVector<DocViewRow> DocViewReader::day(const QDate& day) const
{
    return rows(QStringLiteral("where nodetype='2' and substr(createdate,1,10)=?"),
                {day.toString(QStringLiteral("yyyy-MM-dd"))});
}

QVector<DocViewRow> DocViewReader::week(const QDate& first) const
{
    return rows(QStringLiteral("where nodetype='2' and substr(createdate,1,10)>=? and substr(createdate,1,10)<=?"),
                {first.toString(QStringLiteral("yyyy-MM-dd")), first.addDays(6).toString(QStringLiteral("yyyy-MM-dd"))});
}

QVector<DocViewRow> DocViewReader::labelled(const QString& label) const
{
    return rows(QStringLiteral("where nodetype='2' and id in (select docid from doclinkplace where placename=?)"), {label});
}

QSet<QDate> DocViewReader::markedDays(const QDate& day) const
{
    QSet<QDate> out;
    SqlCursor c(db_, QStringLiteral("select createdate from dydoc where nodetype='2' and substr(createdate,1,7)=?"),
                {day.toString(QStringLiteral("yyyy-MM"))});
    while (c.next()) {
        const QDate d = c.day(0);
        if (d.isValid()) out.insert(d);
    }
    return out;
}

QVector<DocLabelCount> DocViewReader::labels() const
{
    QVector<DocLabelCount> out;
    SqlCursor c(db_,
                QStringLiteral("select p.placesname,p.indexnum,(select count(a.id) from dydoc a join doclinkplace l "
                               "on l.docid=a.id where l.placename=p.placesname) as num from docplaces p"));
    while (c.next()) {
        const QString name = c.textOr(0).trimmed();
        if (name.isEmpty()) continue;
        out.append({name, c.integerOr(1, 0), int(c.integerOr(2, 0))});
    }
    return out;
}

int DocViewReader::docModeOf(qint64 id) const
{
    SqlCursor c(db_, QStringLiteral("select docmode from dydoc where id=?"), {id});
    return c.next() ? int(c.integerOr(0, 0)) : -1;
}
