#pragma once
// Safe entries of a bank account, numbered: long, distinct texts that never
// turn up by chance in random bytes, for the tests that look for them in the
// stored columns of an account or its copies.
#include "records/SafeStore.h"

inline SafeEntry bankEntry(int n)
{
    SafeEntry e;
    e.title = QStringLiteral("网上银行账号%1").arg(n);
    e.user = QStringLiteral("holder%1@bank.example").arg(n);
    e.password = QStringLiteral("Pa55-银行-%1").arg(n);
    e.confirm = e.password;
    e.password2 = QStringLiteral("第二密码%1").arg(n);
    e.url = QStringLiteral("https://bank%1.example.com").arg(n);
    e.remark = QStringLiteral("柜台备注%1").arg(n);
    return e;
}

// The texts of an entry that must not be read without the answer.
inline QStringList bankSecrets(const SafeEntry& e) { return {e.title, e.user, e.password, e.password2, e.url, e.remark}; }
