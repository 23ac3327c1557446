/*
 * Exports one task as a Word document by filling the placeholders of a built-in template. The run
 * method checks the request, has values() read the task into a table of field names and texts, and
 * passes that to write(). There the template's document part is read in memory, the template is
 * copied to the target, and the part is replaced by what fill() makes of it. An empty table means
 * there is no task to export, so the target is not touched before the table is known to hold
 * something.
 */
#include "tasks/TaskWordExport.h"

#include "core/AccountState.h"
#include "core/FileRoutines.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/DbTime.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/Shell.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskListExport.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <zip.h>

namespace {

// Turns a database value into text, with null as empty text and bytes read as UTF-8. Fifteen
// significant digits hide the rounding tail of a double: 0.1 + 0.2 shows as 0.3.
QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// A stored moment as text: the day alone at midnight, else day and time;
// anything that is no moment as stored.
QString momentText(const QVariant& v)
{
    const QDateTime dt = DbTime::fromDb(v);
    if (!dt.isValid()) return valueText(v);
    if (dt.time() == QTime(0, 0)) return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Makes a value fit for the inside of a Word text element. Tabs and line feeds close that element,
// add Word's own tab or break and open a new one, so the placeholder must itself stand in such an
// element. The new element asks for its spaces to be kept, as leading ones could otherwise be
// lost. A carriage return is dropped, so a CR LF pair gives one break.
QString xmlEscaped(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        case '\t': out += QStringLiteral("</w:t><w:tab/><w:t xml:space=\"preserve\">"); break;
        case '\r': break;
        case '\n': out += QStringLiteral("</w:t><w:br/><w:t xml:space=\"preserve\">"); break;
        default:
            // Characters XML 1.0 cannot hold are left out.
            if (c.unicode() < 0x20) break;
            out += c;
        }
    }
    return out;
}

} // namespace

QString TaskWordExport::templateResource() { return QStringLiteral(":/templates/task.docx"); }

// Holds the same names that values() uses as keys, so a new field belongs in both. The spelling
// counts, Lable included: a placeholder whose name has no key stays in the document as it is.
const QStringList& TaskWordExport::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("Title"),   QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("_EndTime"),
        QStringLiteral("State"),   QStringLiteral("Progress"),  QStringLiteral("Environment"),
        QStringLiteral("TimeConsuming"), QStringLiteral("Energy"), QStringLiteral("Level"), QStringLiteral("Lable"),
        QStringLiteral("Type"),    QStringLiteral("Appoint"),   QStringLiteral("Memo"),    QStringLiteral("File"),
        QStringLiteral("Summary"), QStringLiteral("Value1"),    QStringLiteral("Value2"),  QStringLiteral("Value3"),
        QStringLiteral("Value5"),  QStringLiteral("Value6"),    QStringLiteral("Value4")};
    return names;
}

// Gives an empty table when the query fails or the task has no row. Once the row is found every
// field gets an entry, if only an empty one, so callers can take an empty table as no task.
QHash<QString, QString> TaskWordExport::values(Database& db, int taskId)
{
    QHash<QString, QString> v;
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select * from mytask where id=?"), {taskId}) || q.eof()) return v;
    v[QStringLiteral("Title")] = q.str(QStringLiteral("rctitle"));
    v[QStringLiteral("StartTime")] = momentText(q.value(QStringLiteral("startdtime")));
    v[QStringLiteral("EndTime")] = momentText(q.value(QStringLiteral("enddtime")));
    const QDateTime done = DbTime::fromDb(q.value(QStringLiteral("Achievetime")));
    // Other moments that cannot be read are shown as stored; this one is left empty.
    v[QStringLiteral("_EndTime")] = done.isValid() ? momentText(q.value(QStringLiteral("Achievetime"))) : QString();
    v[QStringLiteral("State")] = q.str(QStringLiteral("txxxmsg"));
    v[QStringLiteral("Progress")] = QString::number(q.toInt(QStringLiteral("progress"))) + QLatin1Char('%');
    v[QStringLiteral("Environment")] = q.str(QStringLiteral("gzhj"));
    v[QStringLiteral("TimeConsuming")] = q.str(QStringLiteral("sytime"));
    v[QStringLiteral("Energy")] = q.str(QStringLiteral("xqjl"));
    v[QStringLiteral("Level")] =
        q.isNull(QStringLiteral("tasklevel")) ? QString() : TaskRowRules::importanceName(q.toInt(QStringLiteral("tasklevel"), -1));
    // INT_MIN stands for no style, so a null cannot pick a style with an ordinary id such as 0.
    // The type stays empty when no style matches.
    const int style = q.isNull(QStringLiteral("styletype")) ? INT_MIN : q.toInt(QStringLiteral("styletype"));
    QString type;
    for (const CalendarType& s : Account().calendarStyles)
        if (s.id == style) {
            type = s.name;
            break;
        }
    v[QStringLiteral("Type")] = type;
    v[QStringLiteral("Memo")] = q.str(QStringLiteral("remarck"));
    v[QStringLiteral("Summary")] = q.str(QStringLiteral("text5"));
    v[QStringLiteral("Value1")] = q.str(QStringLiteral("title"));
    v[QStringLiteral("Value2")] = q.str(QStringLiteral("text1"));
    v[QStringLiteral("Value3")] = q.str(QStringLiteral("text2"));
    v[QStringLiteral("Value4")] = valueText(q.value(QStringLiteral("sxqd")));
    v[QStringLiteral("Value5")] = q.str(QStringLiteral("text3"));
    v[QStringLiteral("Value6")] = q.str(QStringLiteral("text4"));

    // The query object is used again from here on, so all columns of the task's row have to be
    // read above. If one of these further queries fails, its field is just empty.
    QString labels;
    if (RunSql(q, QStringLiteral("select placename from tasklinkplace where taskid=?"), {taskId}))
        for (; !q.eof(); q.next()) labels += q.str(QStringLiteral("placename")).trimmed() + QLatin1Char(' ');
    v[QStringLiteral("Lable")] = labels;

    QString delegates;
    // The id is matched together with the type text, which keeps to entries of tasks. An entry
    // whose user has no row in userinfo is left out by the join.
    if (RunSql(q, QStringLiteral("select u.uname, u.kzfield2 from useraction a, userinfo u "
                                 "where a.typestr=? and a.linkid=? and a.useruid=u.keyid order by a.id"),
               {QStringLiteral("任务"), taskId}))
        for (; !q.eof(); q.next())
            delegates += CryptContactField(q.str(QStringLiteral("uname")), QStringLiteral("uname"),
                                           q.str(QStringLiteral("kzfield2")), true) +
                         QLatin1Char(' ');
    v[QStringLiteral("Appoint")] = delegates;

    QString files;
    // Each name ends with a line feed, which xmlEscaped turns into a Word break, so the files
    // stand one below another.
    if (RunSql(q, QStringLiteral("select filename from doc where dbid=? and dbtype=1 order by id"), {taskId}))
        for (; !q.eof(); q.next()) files += q.str(QStringLiteral("filename")) + QLatin1Char('\n');
    v[QStringLiteral("File")] = files;
    return v;
}

// Looks for names between an escaped less-than sign with a hash and an escaped greater-than sign,
// and puts in the escaped values. Names match in any case. A name must stand unbroken in the XML;
// if markup splits it, no key matches and the text stays.
QByteArray TaskWordExport::fill(const QByteArray& documentXml, const QHash<QString, QString>& values)
{
    // One pass over the text, so a value that looks like a placeholder is
    // never replaced again.
    QHash<QString, QString> byName;
    for (auto it = values.cbegin(); it != values.cend(); ++it) byName.insert(it.key().toLower(), it.value());
    const QString xml = QString::fromUtf8(documentXml);
    const QString open = QStringLiteral("&lt;#"), close = QStringLiteral("&gt;");
    QString out;
    out.reserve(xml.size());
    qsizetype at = 0;
    while (true) {
        const qsizetype start = xml.indexOf(open, at);
        if (start < 0) break;
        const qsizetype end = xml.indexOf(close, start + open.size());
        // An opening without any closing after it ends the search, and the rest is copied
        // unchanged below.
        if (end < 0) break;
        const QString name = xml.mid(start + open.size(), end - start - open.size());
        out += QStringView(xml).mid(at, start - at);
        const auto it = byName.constFind(name.toLower());
        if (it != byName.cend()) {
            out += xmlEscaped(*it);
            at = end + close.size();
        } else {
            out += open;
            // For an unknown name only the opening is copied and the search goes on right behind
            // it. A stray opening before a true Title placeholder thus does not swallow it: the
            // first try reads a name that reaches across both, the second finds Title.
            at = start + open.size();
        }
    }
    out += QStringView(xml).mid(at);
    return out.toUtf8();
}

// Returns false with the reason in error, which may be null. The template is read and checked in
// memory first, so a broken template is noticed before the target is written.
bool TaskWordExport::write(const QString& fileName, const QHash<QString, QString>& values, QString* error)
{
    // Once the file was written, a failure removes it again.
    bool written = false;
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        if (written) QFile::remove(fileName);
        return false;
    };
    QByteArray package;
    if (!LoadResourceStream(templateResource(), package)) {
        if (error) *error = QStringLiteral("the template is missing");
        return false;
    }

    // Read the document part from the template in memory.
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 leaves the bytes with package, which therefore has to live until the archive is
    // closed.
    zip_source_t* src = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &zerr);
    if (!src) return fail(QString::fromUtf8(zip_error_strerror(&zerr)));
    zip_t* tpl = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    if (!tpl) {
        // A failed open does not take over the source, so it is freed here; after a successful one
        // the archive owns it.
        zip_source_free(src);
        return fail(QString::fromUtf8(zip_error_strerror(&zerr)));
    }
    QByteArray documentXml;
    const zip_int64_t index = zip_name_locate(tpl, "word/document.xml", 0);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(tpl, zip_uint64_t(index), 0, &st) != 0) {
        zip_close(tpl);
        return fail(QStringLiteral("the template has no document"));
    }
    if (zip_file_t* f = zip_fopen_index(tpl, zip_uint64_t(index), 0)) {
        documentXml.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(f, documentXml.data(), st.size);
        zip_fclose(f);
        // A short read counts as no document, and so does a part that cannot be opened; both end
        // in the empty check below.
        if (got != zip_int64_t(st.size)) documentXml.clear();
    }
    zip_close(tpl);
    if (documentXml.isEmpty()) return fail(QStringLiteral("the template's document cannot be read"));

    // The template goes over the file, then its document is replaced.
    if (!SaveResourceToFile(templateResource(), fileName)) return fail(QStringLiteral("the file cannot be written"));
    // From here on fail() deletes the target, so no unfilled template is left behind.
    written = true;
    // Libzip reads these bytes only when the archive is closed, so filled has to stay alive and
    // unchanged until then.
    const QByteArray filled = fill(documentXml, values);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(fileName).constData(), 0, &code);
    if (!z) return fail(QStringLiteral("the file cannot be opened"));
    zip_source_t* part = zip_source_buffer(z, filled.constData(), zip_uint64_t(filled.size()), 0);
    const zip_int64_t at = zip_name_locate(z, "word/document.xml", 0);
    if (!part || at < 0 || zip_file_replace(z, zip_uint64_t(at), part, ZIP_FL_ENC_UTF_8) != 0) {
        // The text is copied first, since it belongs to the archive that zip_discard frees. The
        // part is freed by hand because only a successful replace hands it to the archive.
        const QString why = QString::fromUtf8(zip_strerror(z));
        if (part) zip_source_free(part);
        zip_discard(z);
        return fail(why);
    }
    // The new content is written to disk here. On failure the archive stays open and must be
    // discarded.
    if (zip_close(z) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        return fail(why);
    }
    return true;
}

TaskWordExport::Result TaskWordExport::run(QWidget* parent, int taskId, const QString& chosenName)
{
    if (taskId <= 0) {
        MsgBox::show(parent, QStringLiteral("请选择任务！"), QMessageBox::Information, QMessageBox::Yes);
        return Result::NoTask;
    }
    if (chosenName.isEmpty()) return Result::Cancelled;
    // The overwrite question is asked about this final name, which may differ from the chosen one.
    const QString name = TaskListExport::targetName(chosenName, TaskListExport::Word);
    if (QFileInfo::exists(name) &&
        MsgBox::show(parent, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return Result::Cancelled;
    // The task is read before the file is touched, so a task that is gone
    // leaves an existing file as it was.
    DataModule* data = DataModule::instance();
    // Without a database connection the table is empty too, so the user gets the same message as
    // for a task that is gone.
    const QHash<QString, QString> v = data && data->isConnected() ? values(Db(), taskId) : QHash<QString, QString>();
    if (v.isEmpty()) {
        MsgBox::show(parent, QStringLiteral("选择任务数据已经不存在！"), QMessageBox::Information, QMessageBox::Yes);
        return Result::TaskGone;
    }
    if (!write(name, v)) {
        MsgBox::show(parent, QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return Result::Failed;
    }
    // Whether the document opens is not looked at; the export counts as done once it is written.
    ShellOpen(name);
    MsgBox::show(parent, QStringLiteral("导出完成！"), QMessageBox::Information, QMessageBox::Ok);
    return Result::Done;
}
