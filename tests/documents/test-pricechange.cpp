/*
 * Checks the two steps of a price change on a stored slip: who may sign it, and writing the signer
 * together with the changed lines. The signing test tries codes and passwords against three
 * employees stored by SetUp and looks at the message, the name and the field to focus. The writing
 * test passes a batch dataset to WritePriceChange and expects head and lines to be written
 * together, or neither if the slip is approved or absent.
 */
#include "documents/PriceChangeSigning.h"

#include "DocumentFixture.h"

#include "platform/security/PasswordHash.h"
#include "support/TestDatabases.h"

namespace {

struct SignerCase {
    const char* name;
    const char* code;
    const char* typed;
    const char* message;  // empty: accepted
    const char* focus;
};

class PriceChange : public doctest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        exec("insert into GG_QX(BM,ZJF,MC) values('0901','SJTZ','价格调整')");
        exec("insert into BM_YG(BM,MC,MM,QX_QT,QY_FLAG) values('010','王店长',?,?,'T')",
             {security::hashPassword("Mgr8"), "'SJ','SJTZ'"});
        // Stored with the older hash form; k9 must still pass, because the EmptyRightsList case
        // expects the missing right, not a wrong password.
        exec("insert into BM_YG(BM,MC,MM,QX_QT,QY_FLAG) values('011','赵组长',?,'','T')",
             {testsupport::olderPbkdf2Hash("k9")});
        // SJTZ is only the start of this code, so a search for the bare letters would wrongly let
        // 012 sign.
        exec("insert into BM_YG(BM,MC,MM,QX_QT,QY_FLAG) values('012','钱店员',?,?,'T')",
             {security::hashPassword("x"), "'SJTZ1'"});
    }
};

TEST_P(PriceChange, SignerNeedsHisPasswordAndTheRight)
{
    const QString noRight =
        "对不起，您没有[价格调整]！\r\r请在[系统维护->权限设置->其它]中设置！";
    const SignerCase cases[] = {
        {"NoSigner", "", "Mgr8", "请先填写[签单人]！", "QDR"},
        {"WrongPassword", "010", "mgr8", "密码错,请重新填写！", "MM"},
        {"UnknownSigner", "099", "", "密码错,请重新填写！", "MM"},
        {"EmptyRightsList", "011", "k9", "", "QDR"},
        {"RightNamedLikeIt", "012", "x", "", "QDR"},
        {"Accepted", "010", "Mgr8", nullptr, ""},
    };
    for (const SignerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Null means accepted without a message, an empty string stands for the missing-right
        // text, and other text is expected as it is.
        const QString message =
            c.message == nullptr ? QString() : (*c.message ? QString::fromUtf8(c.message) : noRight);
        if (!message.isEmpty())
            prompter().expectMessage(message, ui::Ok, "提示：");
        const documents::PriceChangeSigner signer =
            documents::CheckPriceChangeSigner(database(), c.code, c.typed);
        EXPECT_EQ(signer.accepted, message.isEmpty());
        EXPECT_EQ(signer.focusField, QString::fromUtf8(c.focus));
        if (signer.accepted) {
            EXPECT_EQ(signer.name, "王店长");
        }
        ui.verify();
    }
}

TEST_P(PriceChange, WritesTheSignerAndTheChangedLinesTogether)
{
    auto slip = saveSlip("S1", {{"G1", 2, 10, 16}});
    data::Dataset lines(database());
    lines.setSql("select * from XSD_MX where ID=? order by XH", {"S1"});
    lines.setUpdateTable("XSD_MX", {"ID", "XH"});
    // Posted edits stay pending in the dataset until WritePriceChange writes them.
    lines.setUpdateMode(data::Dataset::UpdateMode::Batch);
    lines.open();
    lines.edit();
    lines.field("DJ").setValue(8);
    lines.field("JE").setValue(16);
    lines.post();
    ASSERT_TRUE(documents::WritePriceChange(database(), "S1", "王店长", lines));
    EXPECT_EQ(stored("select QDR from XSD_ZB where ID='S1'").toString(), "王店长");
    EXPECT_DOUBLE_EQ(stored("select DJ from XSD_MX where ID='S1'").toDouble(), 8);

    // A slip approved or deleted meanwhile: nothing of it is written.
    lines.edit();
    lines.field("DJ").setValue(7);
    lines.post();
    exec("update XSD_ZB set SH='T' where ID='S1'");
    for (const char* number : {"S1", "S9"}) {
        prompter().expectMessage(
            "保存失败！原因：该单已审核通过或已删除，不能再调整价格！");
        EXPECT_FALSE(documents::WritePriceChange(database(), number, "赵组长", lines));
    }
    EXPECT_EQ(stored("select QDR from XSD_ZB where ID='S1'").toString(), "王店长");
    EXPECT_DOUBLE_EQ(stored("select DJ from XSD_MX where ID='S1'").toDouble(), 8);
    // The refusals leave the edit to 7 pending in the dataset.
    EXPECT_EQ(lines.pendingCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, PriceChange, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

}  // namespace
