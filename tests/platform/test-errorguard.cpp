/*
 * Checks how a failure becomes a message for the user, both when work is run through runGuarded()
 * and when an exception leaves a button's click handler. The expected message is scripted first,
 * then the failure is raised, and verify() follows. The text joins a purpose and a reason, and the
 * first test's table covers how the two are chosen.
 */
#include "platform/db/Error.h"
#include "platform/prompts/ErrorGuard.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

TEST(ErrorGuard, TheBoxNamesThePurposeAndTheReason)
{
    // A db::Error brings its own purpose. It leads the reason if it differs from the caller's, as
    // with 登录 and 读取服务器时间, is not repeated if it is the same, and stands in when the caller gives
    // none. A Refusal adds its text alone. With no purpose from either side the message says 操作,
    // and a thrown int gets a general reason.
    const struct {
        const char* purpose;
        std::function<void()> work;
        const char* message;
    } cases[] = {
        {"登录", [] { throw db::Error("读取服务器时间", "server closed the connection"); },
         "登录失败！原因：读取服务器时间：server closed the connection"},
        {"", [] { throw db::Error("保存商品", "disk I/O error"); },
         "保存商品失败！原因：disk I/O error"},
        {"保存", [] { throw db::Error("保存", "disk I/O error"); },
         "保存失败！原因：disk I/O error"},
        {"保存", [] { throw db::Refusal("该编码已存在!"); }, "保存失败！原因：该编码已存在!"},
        {"", [] { throw std::runtime_error("内存不足"); }, "操作失败！原因：内存不足"},
        {"打印", [] { throw 42; }, "打印失败！原因：程序内部错误"},
    };
    test::ScriptedUi ui;
    for (const auto& c : cases) {
        ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok);
        EXPECT_FALSE(ui::runGuarded(QString::fromUtf8(c.purpose), c.work)) << c.message;
        // Verified inside the loop, so that a missing box is charged to its own case.
        ui.verify();
    }
    bool ran = false;
    EXPECT_TRUE(ui::runGuarded("保存", [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(ErrorGuard, AnExceptionEscapingAWindowIsToldAndTheProgramGoesOn)
{
    QPushButton button("保存[&S]");
    int clicks = 0;
    // The first click throws and the second does not, so the count of 2 shows that the button
    // still works after the error.
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1)
            throw db::Error("保存商品", "database is locked");
    });
    button.show();
    test::ScriptedUi ui;
    ui.prompter().expectMessage("保存商品失败！原因：database is locked", ui::Ok);
    QTest::mouseClick(&button, Qt::LeftButton);
    ui.verify();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(button.isDown());
}

}  // namespace
