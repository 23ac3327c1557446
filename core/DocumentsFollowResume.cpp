/*
 * Supplies the two steps for finishing interrupted copy updates: find needs no key, while unlock
 * obtains the key and builds the change again.
 */
#include "core/DocumentsFollowResume.h"

#include "core/DocPassword.h"
#include "core/PasswordPromptDialog.h"
#include "platform/MsgBox.h"

PendingFollow::Resume DocumentsFollowResume()
{
    PendingFollow::Resume r;
    r.what = QStringLiteral("文档密码");
    r.explanation = QStringLiteral("上次更改文档密码或加密文档后，程序没有来得及更新账户的以下备份，"
                                   "其中加密的文档仍保留原来的保护：\n%1\n\n请输入日记资料加密密码，以完成这些备份的更新。");
    r.find = [] { return DocumentsCopyChange(); };
    r.unlock = [](QWidget* parent) -> std::optional<Backup::CopyChange> {
        if (!DocumentsKey()) {
            QString entry;
            if (!PasswordPromptDialog::ask(parent, QStringLiteral("请输入日记资料加密密码"), entry)) return std::nullopt;
            if (!VerifyDocPassword(entry.trimmed())) {
                MsgBox::warn(parent, QStringLiteral("密码不正确！"));
                return std::nullopt;
            }
        }
        // A right password can still leave no key, as when the account uses the installation
        // default. DocumentsCopyChange() captures the key when called, so it is called afresh once
        // one is held.
        if (!DocumentsKey()) return std::nullopt;
        return DocumentsCopyChange();
    };
    return r;
}
