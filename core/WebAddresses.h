#pragma once
// The web addresses the program opens: installation settings in config.ini
// [WEB]. None is set by default: a command whose address is empty is not
// offered (or opens our own help instead), and the update check does nothing.
#include <QString>

class WebAddresses {
public:
    static QString home();      // 官方网站, the status line's address label
    static QString onlineHelp(); // 在线帮助
    static QString feedback();  // 反馈和建议, 我要提建议
    static QString news();      // 网上资讯
    static QString downloads(); // 网上资料
    static QString videos();    // 网上视听
    static QString updateHost(); // where "soft.txt" lives
    // The update program's: the root of "UpdateList.xml" and of every file it
    // names ([WEB] UpdateRoot, by default the update host), and its two pages.
    static QString updateRoot();
    static QString manualDownload(); // 手动下载最新安装版
    static QString releaseNotes();   // 查看最新版升级说明
    static QString articles();  // folder of the status line's articles
    static QString stopwatchHelp(); // the stopwatch's 帮助
    static QString todayHelp();  // the today page's 帮助 (the dream board's picture menu)
    static QString safeHelp();   // the password safe's 帮助
private:
    static QString read(const char* key);
};
