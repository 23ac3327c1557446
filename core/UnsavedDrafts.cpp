/*
 * Keeps unsaved field texts as rows of a table and offers them back later. keep turns the fields
 * into JSON, then seals it when a valid key is given or strips the secret fields when not;
 * fieldsOf goes the other way. offerBack walks the stored rows and, on a yes, hands each to the
 * opener registered for its kind; a kind without one gets a new editor or, failing that, a
 * read-only window. reseal rewrites stored rows for a changed key by the same rule as keep. Keys
 * beginning with "@" carry notes inside the JSON, and fieldsOf removes them.
 */
#include "core/UnsavedDrafts.h"

#include "core/SealKey.h"
#include "core/DataModule.h"
#include "core/EditorRegistry.h"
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
// keep, fieldsOf and reseal all pass this same context, so sealing and opening must change
// together, if at all.
constexpr QByteArrayView kSealContext = "unsaveddraft";

QHash<QString, UnsavedDrafts::Opener>& openers()
{
    static QHash<QString, UnsavedDrafts::Opener> o;
    return o;
}

// sealed: the fields are sealed; sealwith: whose key seals them, or is to
// once one is held (a column accounts of earlier versions lack).
bool ensureTable(Database& db)
{
    if (!db.exec(QStringLiteral("create table if not exists unsaveddraft (id integer primary key autoincrement, "
                                "kind varchar(40), caption varchar(255), sealed integer, fields blob, keptat text, "
                                "sealwith integer)")))
        return false;
    // "create table if not exists" leaves an older table as it is, so the column is added
    // separately. Rows from before then hold null in it, which no comparison with sealwith
    // matches; reseal reaches them through legacyKind.
    return db.hasColumn(QStringLiteral("unsaveddraft"), QStringLiteral("sealwith")) ||
           db.exec(QStringLiteral("alter table unsaveddraft add column sealwith integer"));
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
    // The window is shown without waiting and outlives this function, so it must delete itself
    // when closed.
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

// Reserved keys of a draft's stored fields (no field's name begins with "@").
const QString& draftSecretListKey()
{
    static const QString k = QStringLiteral("@secret");
    return k;
}
const QString& draftLeftOutKey()
{
    static const QString k = QStringLiteral("@leftout");
    return k;
}

QVariantMap draftMapOf(const QByteArray& json, bool* ok = nullptr)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Bytes that are not a JSON object give an empty map; only ok tells that apart from a draft
    // without fields.
    if (ok) *ok = doc.isObject();
    return doc.object().toVariantMap();
}

QByteArray draftJsonOf(const QVariantMap& map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

// Drops the listed secret fields of a draft no key seals; notes that they
// were typed.
void leaveDraftSecretsOut(QVariantMap& map, const QStringList& secretKeys)
{
    // The note is set only when a listed field was really there. With pw and pin listed, {user,
    // pw} becomes {user, "@leftout": true}.
    for (const QString& k : secretKeys)
        if (map.remove(k) > 0) map.insert(draftLeftOutKey(), true);
    map.remove(draftSecretListKey());
}

// A new editor of kind (the registry's opener) holding the fields: true
// when one took them.
bool openDraftInNewEditor(QWidget* parent, const QString& kind, const QVariantMap& fields)
{
    if (!EditorRegistry::kinds().contains(kind) || EditorRegistry::runsModal(kind)) return false;
    // Taken before openNew, so that an editor the call creates can be told from those already
    // open.
    const QList<RecordEditor*> before = EditorRegistry::editors();
    if (!EditorRegistry::openNew(kind, parent)) return false;
    RecordEditor* target = nullptr;
    for (RecordEditor* e : EditorRegistry::editors()) {
        QWidget* w = e->editorWindow();
        // Modified editors are passed over, or the draft would overwrite work the user has not
        // saved.
        if (e->editorKind() != kind || !w || !w->isVisible() || e->isModified()) continue;
        // A new window first; else the kind's one window, taken anew.
        if (!before.contains(e)) {
            target = e;
            break;
        }
        target = e;
    }
    if (!target) return false;
    target->takeDraft(fields);
    return true;
}
} // namespace

// Judged by the bytes themselves, not by the table's sealed column, which all does not read.
bool UnsavedDraft::sealed() const { return SealKey::isSealedBytes(fields); }

bool UnsavedDraft::secretsLeftOut() const { return !sealed() && draftMapOf(fields).value(draftLeftOutKey()).toBool(); }

bool UnsavedDrafts::keep(const QString& kind, const QString& caption, const QVariantMap& fields,
                         const QStringList& secretKeys, const SealKey* key, UnsavedDraft::Seal sealWith)
{
    if (fields.isEmpty()) return true;
    Database& db = Db();
    if (!db.isOpen() || !ensureTable(db)) return false;
    const bool sealing = key && key->isValid();
    QVariantMap stored = fields;
    QStringList secrets;
    for (const QString& k : secretKeys)
        if (stored.contains(k)) secrets << k;
    if (sealing) {
        // The names of the secret fields travel inside the sealed JSON, so that reseal can still
        // drop those fields if the draft is later stored without a key.
        if (!secrets.isEmpty()) stored.insert(draftSecretListKey(), secrets);
    } else {
        leaveDraftSecretsOut(stored, secrets);
    }
    QByteArray bytes = draftJsonOf(stored);
    if (sealing) {
        bytes = key->sealBytes(bytes, kSealContext);
        // A failed sealing ends here, before the insert, so the text is not written unsealed in
        // its place.
        if (bytes.isEmpty()) return false;
    }
    return db.exec(
        QStringLiteral("insert into unsaveddraft (kind, caption, sealed, fields, keptat, sealwith) values (?,?,?,?,?,?)"),
        {kind, caption, sealing ? 1 : 0, bytes, Clock::now(), int(sealWith)});
}

QList<UnsavedDraft> UnsavedDrafts::all(const QString& kind)
{
    QList<UnsavedDraft> out;
    Database& db = Db();
    // Reading does not create the table. A closed account, a missing table and a failed query all
    // give an empty list.
    if (!db.isOpen() || !tableExists(db)) return out;
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select * from unsaveddraft order by id"))) return out;
    for (; !q.eof(); q.next()) {
        UnsavedDraft d;
        d.id = q.toInt64(QStringLiteral("id"));
        d.kind = q.str(QStringLiteral("kind"));
        d.caption = q.str(QStringLiteral("caption"));
        d.sealWith = q.value(QStringLiteral("sealwith")).toInt();
        d.fields = q.blob(QStringLiteral("fields"));
        d.keptAt = q.value(QStringLiteral("keptat")).toDateTime();
        if (kind.isEmpty() || d.kind == kind) out << d;
    }
    return out;
}

bool UnsavedDrafts::fieldsOf(const UnsavedDraft& draft, const SealKey* key, QVariantMap& fields)
{
    QByteArray bytes = draft.fields;
    if (draft.sealed()) {
        QByteArray plain;
        if (!key || !key->openBytes(bytes, kSealContext, plain)) return false;
        bytes = plain;
    }
    bool ok = false;
    QVariantMap map = draftMapOf(bytes, &ok);
    if (!ok) return false;
    for (auto it = map.begin(); it != map.end();) {
        if (it.key().startsWith(QLatin1Char('@'))) it = map.erase(it);
        else ++it;
    }
    // Set only on success; on each false return the caller's map is unchanged.
    fields = map;
    return true;
}

bool UnsavedDrafts::remove(qint64 id)
{
    return Db().isOpen() && Db().exec(QStringLiteral("delete from unsaveddraft where id=?"), {id});
}

bool UnsavedDrafts::reseal(Database& db, UnsavedDraft::Seal sealWith, const SealKey* from, const SealKey* to,
                           const QString& legacyKind)
{
    if (!tableExists(db)) return true;
    // The query below names sealwith, which an older table may lack.
    if (!ensureTable(db)) return false;
    struct Row {
        qint64 id;
        QByteArray fields;
    };
    // The rows are copied and the query is gone before the first update, so no update disturbs a
    // result still being read.
    QList<Row> rows;
    {
        SqlQuery q(&db);
        if (!RunSql(q, QStringLiteral("select id, fields from unsaveddraft where sealwith=? or kind=?"),
                    {int(sealWith), legacyKind}))
            return false;
        for (; !q.eof(); q.next()) rows.append({q.toInt64(QStringLiteral("id")), q.blob(QStringLiteral("fields"))});
    }
    const bool sealing = to && to->isValid();
    for (const Row& r : rows) {
        QByteArray bytes = r.fields;
        if (SealKey::isSealedBytes(bytes)) {
            QByteArray plain;
            // Sealed with a key not held here: it stays as it is.
            if (!from || !from->openBytes(bytes, kSealContext, plain)) continue;
            bytes = plain;
        }
        bool ok = false;
        QVariantMap map = draftMapOf(bytes, &ok);
        if (!ok) continue;
        if (sealing) {
            bytes = to->sealBytes(draftJsonOf(map), kSealContext);
            // Earlier rows may already be rewritten at this point; the caller has to roll back its
            // transaction on false.
            if (bytes.isEmpty()) return false;
        } else {
            leaveDraftSecretsOut(map, map.value(draftSecretListKey()).toStringList());
            bytes = draftJsonOf(map);
        }
        // sealwith is written too, so a row found only by legacyKind is found by its key from then
        // on.
        if (!db.exec(QStringLiteral("update unsaveddraft set sealed=?, fields=?, sealwith=? where id=?"),
                     {sealing ? 1 : 0, bytes, int(sealWith), r.id}))
            return false;
    }
    return true;
}

void UnsavedDrafts::setOpener(const QString& kind, Opener opener) { openers().insert(kind, std::move(opener)); }

QString UnsavedDrafts::offerText(const UnsavedDraft& draft)
{
    QString text = QStringLiteral("上次墨舟关闭时，“") + draft.caption +
                   QStringLiteral("”中输入的内容未能保存，已为您保留。\n");
    if (draft.secretsLeftOut())
        text += QStringLiteral("其中的密码等需要加密的内容没有可用来加密的答案或密码，未保留，请重新输入。\n");
    return text + QStringLiteral("选择“是”现在打开这些内容；选择“否”下次打开账户时再提示；选择“丢弃”将丢弃这些内容。");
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
        // The window holds the text now: the draft goes, once.
        bool gone = false;
        // taken may run twice, once from the opener and once after it returns true; gone makes the
        // second call do nothing. It refers to a local of this loop pass, so an opener must not
        // keep it for use after returning.
        const auto taken = [&gone, id = d.id] {
            if (gone) return;
            gone = true;
            if (!remove(id)) qWarning() << "a kept draft could not be removed";
        };
        const Opener opener = openers().value(d.kind);
        if (opener) {
            // An opener that returns false without calling taken leaves the draft stored for the
            // next offer.
            if (opener(parent, d, taken)) taken();
            continue;
        }
        QVariantMap fields;
        // No key is at hand here, so a sealed draft of a kind without an opener does not open and
        // stays in the account.
        if (!fieldsOf(d, nullptr, fields)) continue;
        if (!openDraftInNewEditor(parent, d.kind, fields)) showKeptText(parent, d, fields);
        taken();
    }
}
