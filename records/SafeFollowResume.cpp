#include "records/SafeFollowResume.h"

#include "core/SealKey.h"
#include "core/TCustomerData.h"
#include "platform/MsgBox.h"
#include "records/SafeStore.h"
#include "records/Tfrmsetpsd.h"

#include <QDir>

PendingFollow::Resume SafeFollowResume()
{
    PendingFollow::Resume r;
    r.what = QStringLiteral("密码箱的问答");
    r.find = [] { return SafeStore(Db()).copyChange(nullptr, nullptr); };
    r.unlock = [](QWidget* parent, const QStringList& copies) -> std::optional<Backup::CopyChange> {
        QStringList names;
        for (const QString& c : copies) names << QDir::toNativeSeparators(c);
        MsgBox::info(parent, QStringLiteral("上次设置密码箱的问答后，程序没有来得及更新账户的以下备份，"
                                            "它们仍保留原来的保护：\n") +
                                 names.join(QLatin1Char('\n')) +
                                 QStringLiteral("\n\n请回答密码箱的问题，以完成这些备份的更新。"));
        SafeStore store(Db());
        std::shared_ptr<SealKey> key;
        if (!Tfrmsetpsd::askQuestion(parent, store, &key) || !key) return std::nullopt;
        return store.copyChange(nullptr, std::move(key));
    };
    return r;
}
