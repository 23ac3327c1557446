#pragma once
// The web addresses the program opens: installation settings in config.ini
// [WEB], with our own defaults.
#include <QString>

class WebAddresses {
public:
    static QString home();      // 官方网站, the status line's address label
    static QString onlineHelp(); // 在线帮助
    static QString feedback();  // 反馈和建议, 我要提建议
    static QString news();      // 网上资讯
    static QString downloads(); // 网上资料
    static QString videos();    // 网上视听
    static QString updateHost(); // where "soft.txt" and the update list live
    static QString articles();  // folder of the status line's articles
    // The help pages of the contacts page.
    static QString contactRule250();   // 250法则
    static QString sixDegrees();       // 六度分隔理论
    static QString contactMethod66();  // Veskar66人脉法
    static QString contactHelp();      // 人脉使用帮助
private:
    static QString read(const char* key, const char* def);
};
