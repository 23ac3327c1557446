/*
 * Holds the values of config.ini in one object that the program shares through Settings(). load()
 * first puts the member defaults back, then builds the contact captions from the table below, then
 * lays the stored values over both. Several reads take the current member as their default, so the
 * reset has to come before them. Values derived from others (the subject hint, the start view) are
 * made right after the value they rest on.
 */
#include "core/ProgramSettings.h"

#include "core/Backup.h"
#include "core/HomePath.h"
#include "core/ModuleRegistry.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/VclColor.h"

namespace {
// Pairs of column=caption, separated by commas; their order here becomes the order of
// userFieldCaptions. A caption must not hold a comma, which would cut it in two.
const char* const kUserFields =
    "text30=姓,text44=名,uname=姓名,uxb=性别,uwkaddress=单位,ubm2=部门,uzw=职务,ulevel=重要级别,umtel=移动电话,"
    "uwtlp=办公电话,uhtlp=住宅电话,activenewtime=联系时间,field1=自定义1,field2=自定义2,uwcz=单位传真,uemail=电子邮件,"
    "text1=电子邮件2,uhtml=网页,uqq=QQ/MSN等,ugj2=国家,usf2=省份,text2=城市,ujtdz=联系地址,unc=昵称,uxz=星座,usx=属相,"
    "text3=民族,uxx=血型,glrq=阳历生日,uhsr=阴历生日,ubyyx=毕业院校,text15=专业,uhjg=籍贯,text14=工作经历,utc=兴趣爱好,"
    "ufz=备注,text45=曾居住地,urhxr=外貌特征,uzczg=职称资格,utz=健康状况,uahht=喜好话题,text5=忌讳话题,uydah=喜欢的运动,"
    "uah=休闲喜好,text7=爱好物品,uyjsh=饮酒习惯,text11=所嗜酒类,text12=吸烟习惯,text13=所嗜烟类,text4=偏爱菜式,"
    "upacs=饮食习惯,text10=近期心愿,text9=长期心愿,text8=得意的事,text16=常提起的事,field3=自定义3,field4=自定义4,"
    "field5=自定义5,field6=自定义6,text46=特殊背景,text37=父母状况,text38=父母工作,text47=婚姻状况,upo=配偶姓名,"
    "text48=配偶学历,upoxq=配偶爱好,ujhjnr=阳历婚纪念日,jnrylrq=阴历婚纪念日,ujtcy=子女姓名,text49=子女年龄,"
    "text50=子女教育,text51=子女喜好,uzgxl=最高学历,text53=所学专业,text54=毕业时间,text17=擅长运动,text20=参加社团,"
    "text21=中学名称,text57=其它教育,text56=对学历态度,ubybz=兵役兵种,utyjx=最高军衔,text55=上学时趣事,field7=自定义7,"
    "field8=自定义8,text33=客户状态,text32=客户类型,text39=客户来源,text40=客户潜力,text31=公司声誉,text36=银行账号,"
    "text18=前一个职务,text19=公司内地位,text22=客户对自己公司的态度,text23=与周围人员业务关系,text24=客户对你公司的态度,"
    "text25=周围人员对客户的了解,text26=客户管理层以何为重,text27=其核心需求/主要需求,text28=客户眼中的关键问题,"
    "text29=你最担心的问题,field9=自定义9,field10=自定义10,field11=自定义11,field12=自定义12";

// The default goes in twice: encoded, as the text for a missing key, and as it is, as the second
// argument of decode().
QColor readColor(const IniFile& ini, const QString& section, const QString& key, const QColor& def)
{
    return VclColor::decode(ini.readString(section, key, VclColor::encode(def)), def);
}
} // namespace

// Made at the first call with the member defaults; load() has to run before it holds what
// config.ini says, and the loaded flag tells whether it has.
ProgramSettings& Settings()
{
    static ProgramSettings s;
    return s;
}

QString ProgramSettings::defaultNavOrder()
{
    return QStringLiteral("1=toolbar01,2=toolbar02,3=toolbar03,4=toolbar04,5=toolbar05,6=toolbar06,7=toolbar07,8=toolbar08");
}

QString ProgramSettings::subjectHintFor(int length)
{
    return QStringLiteral("主题可不填写，默认将正文前") + QString::number(length) + QStringLiteral("字设为主题");
}

// The case of the column does not matter, so "Text30" finds text30; a column outside the table
// gives a null string.
QString ProgramSettings::userFieldCaption(const QString& column) const
{
    for (const auto& p : userFieldCaptions)
        if (p.first.compare(column, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

// Can be called again: whatever was changed in memory since the last call is dropped, because the
// whole object is replaced by a fresh one before the reading starts.
void ProgramSettings::load()
{
    // Paths an earlier version wrote, once, before any is read.
    HomePath::upgradeSettings();
    *this = ProgramSettings();
    userFieldCaptions.clear();
    for (const QString& pair : QString::fromUtf8(kUserFields).split(QLatin1Char(','))) {
        // Cut at the first equals sign: "text30=姓" has it at 6, which gives the column text30 and
        // the caption 姓.
        const int eq = pair.indexOf(QLatin1Char('='));
        userFieldCaptions.append({pair.left(eq), pair.mid(eq + 1)});
    }
    backupDir = AppDir() + QStringLiteral("data/backup/");
    // Has to be set before the ToolBarPos read below, which hands navOrder in as its own default.
    navOrder = defaultNavOrder();

    IniFile ini(ConfigIniPath());
    const QString sys = QStringLiteral("SYS");
    rowHeight = ini.readInteger(sys, QStringLiteral("ROWH"), 20);
    rowFontSize = ini.readInteger(sys, QStringLiteral("ROWFS"), 9);
    // The keys count from 1 and the array from 0: navVisible[0] is ToolBar01, navVisible[7] is
    // ToolBar08.
    for (int i = 0; i < 8; ++i)
        navVisible[i] = ini.readBool(QStringLiteral("FormMain"), QStringLiteral("ToolBar0%1").arg(i + 1), true);
    navOrder = ini.readString(QStringLiteral("FormMain"), QStringLiteral("ToolBarPos"), navOrder);
    todoDoneFontColor = readColor(ini, QStringLiteral("TASK"), QStringLiteral("TodoEndFontColor"), todoDoneFontColor);
    doneFontColor = readColor(ini, QStringLiteral("TASK"), QStringLiteral("EndFontColor"), doneFontColor);
    mainFormState = ini.readString(QStringLiteral("FormMain"), QStringLiteral("FormMainState"), QStringLiteral("Normal"));
    sysPsdOff = ini.readBool(sys, QStringLiteral("SysPsdOff"), false);
    // The spelling of the key is part of the file format: with another spelling here, a height
    // stored under this one would be passed over for 660.
    formHeight = ini.readInteger(QStringLiteral("FormMain"), QStringLiteral("FormMainHieght"), 660);
    formWidth = ini.readInteger(QStringLiteral("FormMain"), QStringLiteral("FormMainWidth"), 900);
    formTop = ini.readInteger(QStringLiteral("FormMain"), QStringLiteral("FormMainTop"), 70);
    formLeft = ini.readInteger(QStringLiteral("FormMain"), QStringLiteral("FormMainLeft"), 70);
    showStatusInfo = ini.readBool(sys, QStringLiteral("ShowStatusInfo"), true);
    currentDbFile = HomePath::fromStored(ini.readString(sys, QStringLiteral("dbfile")));
    backupDir = Backup::backupFolderFor(ini.readString(sys, QStringLiteral("BakPath")));
    listBgColor = readColor(ini, sys, QStringLiteral("ListbgColor"), listBgColor);
    navBarColor = readColor(ini, sys, QStringLiteral("LeftBarColor"), navBarColor);
    // Kept within 10 to 100: a missing key reads as 2 and becomes 10, a stored 250 becomes 100.
    // The hint below is made from the bounded value, so the number it shows is the one in force.
    subjectLength = qBound(10, ini.readInteger(sys, QStringLiteral("XFontSzie"), 2), 100);
    subjectHint = subjectHintFor(subjectLength);
    openPsd = ini.readBool(sys, QStringLiteral("OpenPsd"), false);
    showModeIndex = ini.readInteger(sys, QStringLiteral("ShowModeIndex"), 0);
    backupMinutes = ini.readInteger(sys, QStringLiteral("BakTime"), 30);
    backupKeepCount = ini.readInteger(sys, QStringLiteral("BakCount"), 3);
    autoBackupOn = ini.readBool(sys, QStringLiteral("AUTOBak"), true);
    showTopCollector = ini.readBool(sys, QStringLiteral("showTopfrm"), true);
    exitOnClose = ini.readBool(sys, QStringLiteral("ExitSoft"), true);
    showHolidays = ini.readBool(sys, QStringLiteral("show1"), true);
    showContactDates = ini.readBool(sys, QStringLiteral("show2"), true);
    winViewIndex = ini.readInteger(QStringLiteral("MainWindow"), QStringLiteral("WinViewIndex"), 0);
    startView = ModuleRegistry::startViewOfNumber(winViewIndex);
    reminderSoundFile = HomePath::fromStored(ini.readString(QStringLiteral("USERSET"), QStringLiteral("vidfilename"),
                                                         QStringLiteral("res/sound/DefaultAlarm.wav")));
    // The user's own captions replace those of the table, so this has to run after the table is
    // filled. Blanks are taken out: a stored "客户 等级" under mylab3 becomes the caption 客户等级 of
    // field3. A number whose column is not in the table changes nothing.
    for (int n = 1; n <= 17; ++n) {
        QString caption = ini.readString(QStringLiteral("USERLABLE"), QStringLiteral("mylab%1").arg(n),
                                         QStringLiteral("自定义%1").arg(n));
        caption.remove(QLatin1Char(' '));
        const QString column = QStringLiteral("field%1").arg(n);
        for (auto& p : userFieldCaptions)
            if (p.first == column) p.second = caption;
    }
    minimizeToTray = ini.readBool(sys, QStringLiteral("mintoico"), true);
    // Set last, when the values above are in place.
    loaded = true;
}
