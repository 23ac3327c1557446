/*
 * Supplies the column lists of the exchange and the headings an import recognises, built anew from
 * constant text on each call, except that the contacts' captions come from the settings. Both
 * kinds of text begin with the column, but the results run opposite ways: pairs() gives (column,
 * caption), headingSynonyms() gives (heading, column). Names that begin with # are import targets
 * added for contacts alone, and they are spelled out in headingSynonyms(), csvImportFields() and
 * repeatable(), which have to agree.
 */
#include "exchange/FieldMaps.h"

#include "core/ProgramSettings.h"
#include "exchange/CsvImport.h"

#include <algorithm>

const char* FieldMaps::taskText()
{
    // taskFields() cuts this text at each comma and pairs() cuts an entry at its first '=', so a
    // caption must hold no comma and a column name neither sign. The order of the entries is the
    // order of the resulting list.
    return "rctitle=主题,remarck=行动备注,text5=总结,title=目标,text1=任务成果,text2=量化标准,text3=可利用资源,"
           "text4=需采取行动,activelevel=级别,progress=完成百分比,tasklevel=轻重缓急,startdtime=开始日期,"
           "enddtime=结束日期,isalarm=提醒开关,alarmdate=提醒日期,alarmtime=提醒时间,txxxmsg=状态";
}

const char* FieldMaps::scheduleText()
{
    return "rctitle=主题,startdate=开始日期,starttime=开始时间,enddate=结束日期,endtime=结束时间,isalarm=提醒开关,"
           "alarmdate=提醒日期,alarmtime=提醒时间,rwjindw=进度,qvtext2=轻重缓急,qvtext4=行动备注,qvtext5=总结,"
           "isqtsj=全天事件,qvtext3=类型";
}

QStringList FieldMaps::taskFields() { return QString::fromUtf8(taskText()).split(QLatin1Char(',')); }

QStringList FieldMaps::scheduleFields() { return QString::fromUtf8(scheduleText()).split(QLatin1Char(',')); }

QStringList FieldMaps::fieldsOf(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Contacts: return contactFields();
    case ImportMode::Tasks: return taskFields();
    case ImportMode::Schedule: return scheduleFields();
    }
    // Reached only by a value outside the three kinds, which gets an empty list.
    return {};
}

QVector<QPair<QString, QString>> FieldMaps::headingSynonyms(ImportMode mode)
{
    // column:heading|heading|... ; the case of Latin letters does not count
    // when a heading is compared, and blanks part its words. These are the
    // headings the address books, calendars and task lists users come from
    // write (in English and Chinese), each to the field it means.
    static const char* const contacts[] = {
        "uname:全名|联系人|联系人姓名|显示名称|Name|Full Name|Display Name",
        "text30:姓氏|Last Name|Family Name|Surname",
        "text44:名字|First Name|Given Name",
        "umtel:手机|手机号|手机号码|移动电话号码|Mobile|Mobile Phone|Mobile Number|Cell|Cell Phone",
        "uwtlp:工作电话|单位电话|公司电话|商务电话|Business Phone|Work Phone",
        "uhtlp:家庭电话|住宅电话|Home Phone",
        "uemail:邮箱|电子邮箱|邮件地址|电子邮件地址|Email|E-mail|E-mail Address|Email Address|Primary Email",
        "text1:电子邮件 2 地址|E-mail 2 Address|Email 2|Secondary Email",
        "uwkaddress:公司|公司名称|工作单位|Company|Organization|Organization Name|Organization 1 - Name",
        "ubm2:Department|Organization Department|Organization 1 - Department",
        "uzw:职位|Job Title|Organization Title|Organization 1 - Title",
        "uwcz:传真|商务传真|Fax|Business Fax|Fax Number",
        "uhtml:网址|主页|Web Page|Website|Web Page 1",
        "ujtdz:地址|住址|通讯地址|住宅地址 街道|Address|Home Street|Home Address",
        "unc:Nickname",
        "glrq:生日|Birthday",
        "ufz:说明|附注|Notes",
        "uxb:Gender",
        "uqq:QQ|MSN",
        "text2:住宅地址 市/县|City|Home City|Address 1 - City",
        "usf2:省|住宅地址 省/市/自治区|Province|State|Home State|Address 1 - Region",
        "ugj2:国家/地区|住宅地址 国家/地区|Country|Country/Region|Home Country|Home Country/Region|Address 1 - Country",
        "upo:配偶|Spouse",
        "ujhjnr:纪念日|Anniversary",
        "ujtcy:子女|Children",
        "utc:爱好|Hobby",
        "field1:用户 1|User 1|Custom 1",
        "field2:用户 2|User 2|Custom 2",
        "field3:用户 3|User 3|Custom 3",
        "field4:用户 4|User 4|Custom 4",
        "#byear:Birth Year",
        "#bmonth:Birth Month",
        "#bday:Birth Day",
    };
    static const char* const tasks[] = {
        "rctitle:标题|任务|任务名称|Subject",
        "remarck:备注|附注|Notes",
        "startdtime:开始时间|Start Date",
        "enddtime:结束时间|截止日期|到期日|Due Date",
        "progress:进度|完成率|% Complete",
        "tasklevel:优先级|Priority",
        "isalarm:提醒开/关|Reminder On/Off",
        "alarmdate:Reminder Date",
        "alarmtime:Reminder Time",
        "txxxmsg:Status",
    };
    // The kinds need lists of their own because one heading can mean different columns: "Priority"
    // is tasklevel for a task but qvtext2 here, and 备注 is remarck there but qvtext4 here.
    static const char* const schedule[] = {
        "rctitle:标题|日程|Subject",
        "startdate:Start Date",
        "starttime:Start Time",
        "enddate:End Date",
        "endtime:End Time",
        "isqtsj:全天|All day event",
        "isalarm:提醒开/关|Reminder On/Off",
        "alarmdate:Reminder Date",
        "alarmtime:Reminder Time",
        "qvtext2:优先级|Priority",
        "qvtext4:备注|说明|Description",
    };
    QVector<QPair<QString, QString>> out;
    // The three arrays differ in length; taking them by reference to a deduced type keeps the
    // length, which the loop over the rows needs.
    auto add = [&out](const auto& rows) {
        for (const char* row : rows) {
            const QString text = QString::fromUtf8(row);
            const QString column = text.section(QLatin1Char(':'), 0, 0);
            // Only the first ':' ends the column, so a heading may contain one, but never a '|'.
            // The row "glrq:生日|Birthday" becomes (生日, glrq) and (Birthday, glrq).
            for (const QString& heading : text.section(QLatin1Char(':'), 1).split(QLatin1Char('|'))) out.append({heading, column});
        }
    };
    switch (mode) {
    case ImportMode::Contacts:
        add(contacts);
        // The numbered many-valued columns ("Phone 2 - Value" beside its
        // "Phone 2 - Type", or "- Label" as the newer files name it): each
        // value goes to a field by its type in each row.
        for (int n = 1; n <= kNumberedColumns; ++n) {
            static const struct {
                const char* kind;
                const char* column;
                const char* value;
            } numbered[] = {{"Phone", "#phone", "Value"},
                            {"E-mail", "#email", "Value"},
                            {"Website", "#web", "Value"},
                            {"Address", "#address", "Formatted"}};
            for (const auto& k : numbered) {
                // For Phone and n = 2 the stem is "Phone 2 - ", which gives "Phone 2 - Value" for
                // #phone, and "Phone 2 - Type" and "Phone 2 - Label" for #type. Four kinds with
                // three headings each make 12 pairs a number, 108 for the nine numbers.
                const QString stem = QStringLiteral("%1 %2 - ").arg(QLatin1String(k.kind)).arg(n);
                out.append({stem + QLatin1String(k.value), QLatin1String(k.column)});
                // All four kinds share the one target #type, so only the heading still tells which
                // kind and number a type column belongs to.
                out.append({stem + QStringLiteral("Type"), QStringLiteral("#type")});
                out.append({stem + QStringLiteral("Label"), QStringLiteral("#type")});
            }
        }
        break;
    case ImportMode::Tasks: add(tasks); break;
    case ImportMode::Schedule: add(schedule); break;
    }
    return out;
}

QStringList FieldMaps::csvImportFields(ImportMode mode)
{
    QStringList out = fieldsOf(mode);
    // Contacts: what the many-valued columns and a birthday in parts go to.
    if (mode == ImportMode::Contacts)
        out << QStringLiteral("#phone=电话（按类型）") << QStringLiteral("#email=电子邮件（按类型）")
            << QStringLiteral("#web=网页（按类型）") << QStringLiteral("#address=地址（按类型）")
            << QStringLiteral("#type=值的类型") << QStringLiteral("#byear=出生年份") << QStringLiteral("#bmonth=出生月份")
            << QStringLiteral("#bday=出生日");
    return out;
}

bool FieldMaps::repeatable(const QString& column)
{
    return column == QLatin1String("#phone") || column == QLatin1String("#email") || column == QLatin1String("#web") ||
           column == QLatin1String("#address") || column == QLatin1String("#type");
}

QStringList FieldMaps::contactFields()
{
    QStringList out;
    // The captions are the user's own text. A comma in one does no harm, since this list is never
    // joined and split again as the constant ones are.
    for (const auto& f : Settings().userFieldCaptions) out << f.first + QLatin1Char('=') + f.second;
    return out;
}

QVector<QPair<QString, QString>> FieldMaps::pairs(const QStringList& entries)
{
    QVector<QPair<QString, QString>> out;
    out.reserve(entries.size());
    // The second part runs from the first '=' to the end, so "uname=a=b" gives the caption "a=b".
    // An entry without '=' gives its whole text as the column and an empty caption.
    for (const QString& e : entries) out.append({e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1)});
    return out;
}

QString FieldMaps::progressText(int progress)
{
    // Values out of range are drawn to the nearest end: -5 is written as "0.00" and 150 as "1.0".
    const int p = std::clamp(progress, 0, 100);
    if (p == 100) return QStringLiteral("1.0");
    // The text is put together from digits, so the decimal sign is a point in any locale. Without
    // the extra zero, 7 would become "0.7" and read as 70 percent.
    if (p < 10) return QStringLiteral("0.0") + QString::number(p);
    return QStringLiteral("0.") + QString::number(p);
}
