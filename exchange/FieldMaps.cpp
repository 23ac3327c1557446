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
