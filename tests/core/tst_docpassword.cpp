// The documents password: the forms an account may keep it in, and a change
// that marks the protected documents anew and takes their drafts along.
#include "support/MsgBoxAnswerer.h"
#include "support/SecretFinder.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/AccountState.h"
#include "core/DocPassword.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/SealKey.h"
#include "core/UnsavedDrafts.h"
#include "core/DataModule.h"
#include "platform/RunSql.h"

// Checks the documents password through its effects on the account row, the marked documents and
// the stored drafts. Most slots create a test account, write rows or drafts directly, call
// ChangeDocPassword() and then read back both the database and the state held in memory. The key
// from DocumentsKey() follows the current password, so it has to be fetched again after a change.
class TestDocPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each slot and each data row, so accounts and drafts of an earlier
    // run do not carry over.
    void init() { TestHome::reset(); }

    void storedForms_data()
    {
        QTest::addColumn<QString>("docdefpsd"); // as the account keeps it
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("wrong");
        QTest::newRow("none: the installation default") << "" << DefaultDocPassword() << "123";
        // Three spaces count as no password: the default opens the documents, and the spaces
        // themselves are refused.
        QTest::newRow("blank: the installation default") << "   " << DefaultDocPassword() << "   ";
        // The comparison is case-sensitive, for plain text here and for a digest in the next row.
        QTest::newRow("plain text of an earlier version") << "Abc 1" << "Abc 1" << "abc 1";
        QTest::newRow("digest") << MakePasswordDigest("z9") << "z9" << "Z9";
    }
    void storedForms()
    {
        QFETCH(QString, docdefpsd);
        QFETCH(QString, right);
        QFETCH(QString, wrong);
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        // The value goes straight into the table, past ChangeDocPassword(), which would store a
        // digest; opening the account afterwards makes the check work from this form.
        QVERIFY(Db().exec("update usermsg set docdefpsd=?", {docdefpsd}));
        QVERIFY(acc.open());
        QVERIFY(VerifyDocPassword(right));
        QVERIFY(!VerifyDocPassword(wrong));
        // A null password is refused in every row, also where nothing is stored and the default
        // applies.
        QVERIFY(!VerifyDocPassword(QString()));
        // The marker is never the password itself.
        const QString marker = DocProtectionMarker();
        // This holds for the plain text row as well: the marker is a digest whatever form the
        // account keeps, and it is checked with VerifyPassword(), not by comparing strings.
        QVERIFY(IsPasswordDigest(marker));
        QVERIFY(VerifyPassword(right, marker));
    }

    void changeMarksProtectedDocuments()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        // Without the row an update alone would change nothing, so the new password must be
        // inserted.
        QVERIFY(Db().exec("delete from usermsg"));
        // Document 1 has a non-blank bhpsd and counts as protected; document 2 has only spaces and
        // must keep them.
        QVERIFY(Db().exec("insert into dydoc (id, title, bhpsd) values (1, 'a', '0A1B')"));
        QVERIFY(Db().exec("insert into dydoc (id, title, bhpsd) values (2, 'b', '  ')"));
        QVERIFY(ChangeDocPassword("p4ss"));
        // The row was missing: it is made.
        const QString stored = Db().scalar("select docdefpsd from usermsg").toString();
        // The copy in memory and the row must hold the same text, and document 1 below must carry
        // that very digest too.
        QCOMPARE(Account().docPassword, stored);
        QVERIFY(VerifyPassword("p4ss", stored));
        QCOMPARE(Db().scalar("select bhpsd from dydoc where id=1").toString(), stored);
        QCOMPARE(Db().scalar("select bhpsd from dydoc where id=2").toString(), QStringLiteral("  "));
        QVERIFY(VerifyDocPassword("p4ss"));
        QVERIFY(!VerifyDocPassword(DefaultDocPassword()));
    }

    // A protected page kept as a draft goes with the documents password:
    // a new password reseals it in the same step (the old key no longer opens
    // it), and the installation's default again leaves the page out of it.
    void draftsFollowThePassword()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        QVERIFY(ChangeDocPassword("first-1"));
        std::shared_ptr<const SealKey> first = DocumentsKey();
        QVERIFY(first);
        const QVariantMap typed{{"dytitle", "周报"}, {"page", "<p>secret-page-1</p>"}};
        // The list {"page"} names the fields to seal with the key; dytitle stays readable. The
        // memo draft next has no such fields and no key.
        QVERIFY(UnsavedDrafts::keep("document", "日记资料", typed, {"page"}, first.get(), UnsavedDraft::DocumentsPassword));
        QVERIFY(UnsavedDrafts::keep("memo", "备忘录", {{"Edit1", "买菜"}}, {}));

        // Receives the key that was in force before the change, so the test can show that it no
        // longer opens the resealed draft.
        std::shared_ptr<const SealKey> replaced;
        QVERIFY(ChangeDocPassword("second-2", &replaced));
        const std::shared_ptr<const SealKey> second = DocumentsKey();
        QVERIFY(second);
        QList<UnsavedDraft> drafts = UnsavedDrafts::all("document");
        QCOMPARE(drafts.size(), 1);
        QVariantMap fields;
        QVERIFY(!UnsavedDrafts::fieldsOf(drafts.first(), replaced.get(), fields));
        QVERIFY(UnsavedDrafts::fieldsOf(drafts.first(), second.get(), fields));
        QCOMPARE(fields, typed);
        // Searches the files under the test home for the page's plain text, which must not be left
        // there by the resealing; the same search follows the next change.
        QCOMPARE(SecretFinder::find(TestHome::path(), "secret-page-1"), QStringList());

        // The default password gives no key to seal with. Of the two typed fields only dytitle
        // remains, the draft is marked as having secrets left out, and it opens with a null key.
        QVERIFY(ChangeDocPassword(DefaultDocPassword()));
        drafts = UnsavedDrafts::all("document");
        QCOMPARE(drafts.size(), 1);
        QVERIFY(!drafts.first().sealed());
        QVERIFY(drafts.first().secretsLeftOut());
        QVERIFY(UnsavedDrafts::fieldsOf(drafts.first(), nullptr, fields));
        QCOMPARE(fields, (QVariantMap{{"dytitle", "周报"}}));
        QVERIFY(UnsavedDrafts::offerText(drafts.first()).contains("其中的密码等需要加密的内容没有可用来加密的答案或密码，未保留"));
        // Drafts of other windows stay as they were.
        QVERIFY(UnsavedDrafts::fieldsOf(UnsavedDrafts::all("memo").first(), nullptr, fields));
        QCOMPARE(fields, (QVariantMap{{"Edit1", "买菜"}}));
        QCOMPARE(SecretFinder::find(TestHome::path(), "secret-page-1"), QStringList());
    }

    void nothingChangesWithoutAnAccount()
    {
        // No account is opened in this slot. With the value in memory cleared, both changes report
        // failure, while verification still falls back to the installation default.
        Account().docPassword.clear();
        QVERIFY(!ChangeDocPassword("x"));
        QVERIFY(!StoreDocNeedsPassword(true));
        QVERIFY(VerifyDocPassword(DefaultDocPassword()));
    }
};

QM_TEST_MAIN(TestDocPassword)
#include "tst_docpassword.moc"
