#include "exchange/FieldMaps.h"

#include "core/ProgramSettings.h"
#include "exchange/CsvImport.h"

#include <algorithm>

const char* FieldMaps::taskText()
{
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
    return {};
}

QVector<QPair<QString, QString>> FieldMaps::headingSynonyms(ImportMode mode)
{
    // column:heading|heading|... ; blanks and the case of Latin letters do
    // not count when a heading is compared.
    static const char* const contacts[] = {
        "uname:全名|联系人|联系人姓名|Name|Full Name",
        "text30:姓氏|Last Name|Family Name|Surname",
        "text44:First Name|Given Name",
        "umtel:手机|手机号|手机号码|移动电话号码|Mobile|Mobile Phone|Cell|Cell Phone",
        "uwtlp:工作电话|单位电话|公司电话|Business Phone|Work Phone",
        "uhtlp:家庭电话|Home Phone",
        "uemail:邮箱|电子邮箱|邮件地址|Email|E-mail|E-mail Address|Email Address",
        "text1:E-mail 2 Address|Email 2",
        "uwkaddress:公司|公司名称|工作单位|Company|Organization",
        "ubm2:Department",
        "uzw:职位|Job Title",
        "uwcz:传真|Fax|Business Fax",
        "uhtml:网址|主页|Web Page|Website",
        "ujtdz:地址|住址|通讯地址|Address",
        "unc:Nickname",
        "glrq:生日|Birthday",
        "ufz:说明|Notes",
        "uxb:Gender",
        "uqq:QQ|MSN",
        "text2:City",
        "usf2:省|Province|State",
        "ugj2:国家/地区|Country|Country/Region",
    };
    static const char* const tasks[] = {
        "rctitle:标题|任务|任务名称|Subject",
        "remarck:备注|Notes",
        "startdtime:开始时间|Start Date",
        "enddtime:结束时间|截止日期|到期日|Due Date",
        "progress:进度|% Complete",
        "tasklevel:优先级|Priority",
        "isalarm:Reminder On/Off",
        "alarmdate:Reminder Date",
        "alarmtime:Reminder Time",
        "txxxmsg:Status",
    };
    static const char* const schedule[] = {
        "rctitle:标题|日程|Subject",
        "startdate:Start Date",
        "starttime:Start Time",
        "enddate:End Date",
        "endtime:End Time",
        "isqtsj:全天|All day event",
        "isalarm:Reminder On/Off",
        "alarmdate:Reminder Date",
        "alarmtime:Reminder Time",
        "qvtext2:优先级|Priority",
        "qvtext4:备注|Description",
    };
    QVector<QPair<QString, QString>> out;
    auto add = [&out](const auto& rows) {
        for (const char* row : rows) {
            const QString text = QString::fromUtf8(row);
            const QString column = text.section(QLatin1Char(':'), 0, 0);
            for (const QString& heading : text.section(QLatin1Char(':'), 1).split(QLatin1Char('|'))) out.append({heading, column});
        }
    };
    switch (mode) {
    case ImportMode::Contacts: add(contacts); break;
    case ImportMode::Tasks: add(tasks); break;
    case ImportMode::Schedule: add(schedule); break;
    }
    return out;
}

QStringList FieldMaps::contactFields()
{
    QStringList out;
    for (const auto& f : Settings().UserFieldCaptions) out << f.first + QLatin1Char('=') + f.second;
    return out;
}

QVector<QPair<QString, QString>> FieldMaps::pairs(const QStringList& entries)
{
    QVector<QPair<QString, QString>> out;
    out.reserve(entries.size());
    for (const QString& e : entries) out.append({e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1)});
    return out;
}

QString FieldMaps::progressText(int progress)
{
    const int p = std::clamp(progress, 0, 100);
    if (p == 100) return QStringLiteral("1.0");
    if (p < 10) return QStringLiteral("0.0") + QString::number(p);
    return QStringLiteral("0.") + QString::number(p);
}
