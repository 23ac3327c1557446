#include "core/UnsavedDrafts.h"

#include "core/SealKey.h"
#include "core/DataModule.h"
#include "core/TypedFields.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"

#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
constexpr QByteArrayView kSealContext = "unsaveddraft";

QHash<QString, UnsavedDrafts::Opener>& openers()
{
    static QHash<QString, UnsavedDrafts::Opener> o;
    return o;
}

bool ensureTable(Database& db)
{
    return db.exec(QStringLiteral("create table if not exists unsaveddraft (id integer primary key autoincrement, "
                                  "kind varchar(40), caption varchar(255), sealed integer, fields blob, keptat text)"));
}

bool tableExists(Database& db)
{
    SqlQuery q(&db);
    return RunSql(q, QStringLiteral("select name from sqlite_master where type='table' and name='unsaveddraft'")) &&
           !q.eof();
}

// The text of a draft without an opener of its own, to copy from.
void showKeptText(QWidget* parent, const UnsavedDraft& draft, const QVariantMap& fields)
{
    auto* dlg = new QDialog(parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setObjectName(QStringLiteral("keptTextWindow"));
    dlg->setWindowTitle(QStringLiteral("未保存的内容：") + draft.caption);
    auto* text = new QPlainTextEdit(dlg);
    text->setObjectName(QStringLiteral("keptText"));
    text->setReadOnly(true);
    text->setPlainText(TypedFields::readable(fields));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dlg->resize(480, 320);
    dlg->show();
}
} // namespace

bool UnsavedDrafts::keep(const QString& kind, const QString& caption, const QVariantMap& fields, const SealKey* key)
{
    if (fields.isEmpty()) return true;
    Database& db = Db();
    if (!db.isOpen() || !ensureTable(db)) return false;
    QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(fields)).toJson(QJsonDocument::Compact);
    if (key) {
        bytes = key->sealBytes(bytes, kSealContext);
        if (bytes.isEmpty()) return false;
    }
    return db.exec(QStringLiteral("insert into unsaveddraft (kind, caption, sealed, fields, keptat) values (?,?,?,?,?)"),
                   {kind, caption, key ? 1 : 0, bytes, Clock::now()});
}

QList<UnsavedDraft> UnsavedDrafts::all(const QString& kind)
{
    QList<UnsavedDraft> out;
    Database& db = Db();
    if (!db.isOpen() || !tableExists(db)) return out;
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select id, kind, caption, sealed, fields, keptat from unsaveddraft order by id")))
        return out;
    for (; !q.eof(); q.next()) {
        UnsavedDraft d;
        d.id = q.toInt64(QStringLiteral("id"));
        d.kind = q.str(QStringLiteral("kind"));
        d.caption = q.str(QStringLiteral("caption"));
        d.sealed = q.toBool(QStringLiteral("sealed"));
        d.fields = q.blob(QStringLiteral("fields"));
        d.keptAt = q.value(QStringLiteral("keptat")).toDateTime();
        if (kind.isEmpty() || d.kind == kind) out << d;
    }
    return out;
}

bool UnsavedDrafts::fieldsOf(const UnsavedDraft& draft, const SealKey* key, QVariantMap& fields)
{
    QByteArray bytes = draft.fields;
    if (draft.sealed) {
        QByteArray plain;
        if (!key || !key->openBytes(bytes, kSealContext, plain)) return false;
        bytes = plain;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject()) return false;
    fields = doc.object().toVariantMap();
    return true;
}

bool UnsavedDrafts::remove(qint64 id)
{
    return Db().isOpen() && Db().exec(QStringLiteral("delete from unsaveddraft where id=?"), {id});
}

void UnsavedDrafts::setOpener(const QString& kind, Opener opener) { openers().insert(kind, std::move(opener)); }

QString UnsavedDrafts::offerText(const UnsavedDraft& draft)
{
    return QStringLiteral("上次墨舟关闭时，“") + draft.caption +
           QStringLiteral("”中输入的内容未能保存，已为您保留。\n"
                          "选择“是”现在打开这些内容；选择“否”下次打开账户时再提示；选择“丢弃”将丢弃这些内容。");
}

void UnsavedDrafts::offerBack(QWidget* parent)
{
    for (const UnsavedDraft& d : all()) {
        const auto answer = MsgBox::show(parent, offerText(d), QMessageBox::Question,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard, QMessageBox::Yes);
        if (answer == QMessageBox::Discard) {
            if (!remove(d.id)) qWarning() << "a kept draft could not be removed";
            continue;
        }
        if (answer != QMessageBox::Yes) continue;
        const Opener opener = openers().value(d.kind);
        if (opener) {
            if (opener(parent, d)) remove(d.id);
            continue;
        }
        QVariantMap fields;
        if (!fieldsOf(d, nullptr, fields)) continue;
        showKeptText(parent, d, fields);
        remove(d.id);
    }
}
