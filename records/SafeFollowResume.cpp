/*
 * Builds the resume record for the safe: find describes the outdated copies without any key, and
 * unlock asks the safe's question and returns a change that can seal them.
 */
#include "records/SafeFollowResume.h"

#include "core/SealKey.h"
#include "core/DataModule.h"
#include "records/SafeStore.h"
#include "records/SafeQuestionDialog.h"

PendingFollow::Resume SafeFollowResume()
{
    PendingFollow::Resume r;
    r.what = QStringLiteral("密码箱的问答");
    r.explanation = QStringLiteral("上次设置密码箱的问答后，程序没有来得及更新账户的以下备份，它们仍保留原来的保护：\n%1\n\n"
                                   "请回答密码箱的问题，以完成这些备份的更新。");
    r.find = [] { return SafeStore(Db()).copyChange(nullptr, nullptr); };
    r.unlock = [](QWidget* parent) -> std::optional<Backup::CopyChange> {
        SafeStore store(Db());
        std::shared_ptr<SealKey> key;
        // askQuestion also succeeds with a null key when no question is set.
        if (!SafeQuestionDialog::askQuestion(parent, store, &key) || !key) return std::nullopt;
        return store.copyChange(nullptr, std::move(key));
    };
    return r;
}
