/*
 * Opens real Qt windows and answers them from code, to check what the prompter and the dialog
 * runner show and hand back. Since a modal call blocks until its window closes, each test that has
 * to answer one first queues an action with onNextModal() or answerNextBox() and then makes the
 * blocking call. The small dialogs defined here end themselves through a timer instead. Tests that
 * install a runner or prompter put the previous one back before their local objects go away.
 */
#include "platform/db/Error.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/print/PrinterSetup.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Runs `act` on the modal window that the next call opens, once its event loop runs.
void onNextModal(std::function<void(QWidget*)> act)
{
    // A zero timer fires when events are next processed, which is inside the modal call's own
    // loop. This must therefore be queued before the call that opens the window; afterwards it
    // would come too late, as that call would already be waiting for an answer. A failed assertion
    // leaves just this lambda, so the window would then stay open.
    QTimer::singleShot(0, qApp, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

// What the box looked like while it was open. It is copied out because the box may be gone by the
// time the test compares it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget* parent = nullptr;
};

// Records the box the next message opens, then presses `press`, or closes it for NoButton.
std::shared_ptr<SeenBox> answerNextBox(QMessageBox::StandardButton press)
{
    // Shared with the queued lambda, which runs after this function has returned.
    auto seen = std::make_shared<SeenBox>();
    onNextModal([seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen->buttons.append(box->standardButton(button));
        // Qt lists the buttons in an order that can depend on the platform's layout, so they are
        // sorted by enum value before any comparison.
        std::sort(seen->buttons.begin(), seen->buttons.end());
        seen->defaultButton = box->standardButton(box->defaultButton());
        seen->parent = box->parentWidget();
        // Closing stands for the user dismissing the window without choosing. Everything must be
        // recorded before this point, since either branch ends the box.
        if (press == QMessageBox::NoButton)
            box->close();
        else
            box->button(press)->click();
    });
    return seen;
}

TEST(QtPrompter, ShowsTheBoxAskedForAndAnswersTheButtonPressed)
{
    using B = QMessageBox;
    // One message to show, the button to press and what must be seen and answered. NoButton in
    // press closes the box instead.
    struct Case {
        const char* name;
        ui::Message message;
        B::StandardButton press;
        B::Icon icon;
        QList<B::StandardButton> buttons;  // in Qt's order of the enum
        B::StandardButton defaultButton;
        ui::Button answer;
    };
    // The two closed cases fix the answer to a dismissed box. With Ok alone it is Ok; with Yes and
    // No it is No, although Yes is the default button there, so closing a deletion question does
    // not delete.
    const Case cases[] = {
        {"backup question",
         {"退出时备份数据吗?", "提示", ui::Icon::Question, ui::Yes | ui::No | ui::Cancel, ui::No},
         B::Cancel, B::Question, {B::Yes, B::No, B::Cancel}, B::No, ui::Cancel},
        {"yes pressed", {"您确认要退出系统吗?", "提示", ui::Icon::Question, ui::Yes | ui::No, ui::No},
         B::Yes, B::Question, {B::Yes, B::No}, B::No, ui::Yes},
        {"warning closed", {"保存失败！", "提示：", ui::Icon::Warning, ui::Ok, ui::Ok},
         B::NoButton, B::Warning, {B::Ok}, B::Ok, ui::Ok},
        {"yes/no closed", {"删除吗?", "提示", ui::Icon::Question, ui::Yes | ui::No, ui::Yes},
         B::NoButton, B::Question, {B::Yes, B::No}, B::Yes, ui::No},
        {"critical retry", {"读卡失败", "错误", ui::Icon::Critical, ui::Retry | ui::Abort, ui::Retry},
         B::Retry, B::Critical, {B::Retry, B::Abort}, B::Retry, ui::Retry},
    };
    ui::QtPrompter prompter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before message(), which does not return until the box is answered; seen is filled
        // in by then.
        const auto seen = answerNextBox(c.press);
        EXPECT_EQ(prompter.message(c.message), c.answer);
        EXPECT_EQ(seen->title, c.message.caption);
        EXPECT_EQ(seen->text, c.message.text);
        EXPECT_EQ(seen->icon, c.icon);
        auto buttons = c.buttons;
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ(seen->buttons, buttons);
        EXPECT_EQ(seen->defaultButton, c.defaultButton);
    }
}

TEST(QtPrompter, BoxBelongsToTheActiveModalWindowAndShowsLineBreaks)
{
    // The dialog is modal and shown, which makes it the active modal window at the moment the box
    // opens. The prompter is given no parent and has to find it by itself.
    QDialog window;
    window.setModal(true);
    window.show();
    ui::QtPrompter prompter;
    const auto seen = answerNextBox(QMessageBox::Ok);
    // The text separates its lines with carriage returns, and the box must hold line feeds in
    // their place: "\r\r" arrives as "\n\n".
    prompter.message({QStringLiteral("对不起，您没有[审核]！\r\r请在[系统维护]中设置！"),
                      QStringLiteral("提示"), ui::Icon::Warning, ui::Ok, ui::Ok});
    EXPECT_EQ(seen->parent, &window);
    EXPECT_EQ(seen->text, QStringLiteral("对不起，您没有[审核]！\n\n请在[系统维护]中设置！"));
}

TEST(QtPrompter, InputBoxHidesPasswordsAndCancels)
{
    ui::QtPrompter prompter;
    // Starts as Normal, so the check for Password below fails if the dialog was never reached.
    auto echo = std::make_shared<QLineEdit::EchoMode>(QLineEdit::Normal);
    onNextModal([echo](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        *echo = dialog->textEchoMode();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("锁屏"));
        EXPECT_EQ(dialog->textValue(), QStringLiteral("old"));
        // Replaces the preset text, which shows that the returned string is what was typed and not
        // the initial value.
        dialog->setTextValue(QStringLiteral("typed"));
        dialog->accept();
    });
    EXPECT_EQ(prompter.inputText(QStringLiteral("锁屏"), QStringLiteral("密码"),
                                 QStringLiteral("old"), true),
              QStringLiteral("typed"));
    EXPECT_EQ(*echo, QLineEdit::Password);

    // Cancelling gives nullopt and not an empty string, so callers can tell it from a user who
    // accepted an empty input.
    onNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(prompter.inputText({}, QStringLiteral("数量"), {}, false), std::nullopt);
}

TEST(QtPrompter, SaveDialogTakesTheOriginalsFilterAndSuffix)
{
    QTemporaryDir folder;
    ui::QtPrompter prompter;
    auto filters = std::make_shared<QStringList>();
    // The filter string is made of pairs split by bars, a caption and then its pattern. The
    // pattern inside the first caption, *.xls, gives way to the real one, *.xlsx, and *.* becomes
    // a plain * so that names without a dot match too.
    onNextModal([filters](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        *filters = dialog->nameFilters();
        // QFileDialog keeps accept() protected, but it is public and virtual in QDialog. The cast
        // makes the call possible and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();  // as the save button does
    });
    const auto chosen = prompter.saveFileName({QStringLiteral("导出"), folder.path(),
                                               QStringLiteral("Excel (*.xls)|*.xlsx|All|*.*"),
                                               QStringLiteral("xlsx"), QStringLiteral("库存")});
    EXPECT_EQ(*filters, (QStringList{"Excel (*.xlsx)", "All (*)"}));
    // The suggested name has no extension, so the default suffix is added: 库存 becomes 库存.xlsx in
    // the given folder.
    EXPECT_EQ(chosen, folder.filePath(QStringLiteral("库存.xlsx")));
}

// A window of some area: takes its arguments in, hands values back, ends with a code.
class EchoDialog : public QDialog, public ui::DialogOutputs {
public:
    // The arguments steer the window: code is what it ends with, text is handed back, and
    // deleteOnClose makes Qt free it on closing. The timer ends it as soon as its event loop runs,
    // so no queued action is needed.
    EchoDialog(QWidget* owner, const QVariantMap& arguments)
        : QDialog(owner), m_arguments(arguments)
    {
        ++alive;
        if (arguments.value("deleteOnClose").toBool())
            setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(0, this, [this] { done(m_arguments.value("code").toInt()); });
    }
    ~EchoDialog() override { --alive; }

    // Reads the window's own state, so the runner has to call it while the window still exists.
    QVariantMap outputs() const override
    {
        return {{"echo", m_arguments.value("text")}, {"hadOwner", parentWidget() != nullptr}};
    }

    // Windows made and not yet destroyed. A value above 0 after a run is a leak, and one below 0
    // would mean a window was destroyed twice.
    static inline int alive = 0;

private:
    QVariantMap m_arguments;
};

// A window without arguments or outputs.
class PlainDialog : public QDialog {
public:
    explicit PlainDialog(QWidget* owner) : QDialog(owner)
    {
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// Code 6 is neither Accepted nor Rejected and must come through unchanged. A dialog without
// DialogOutputs still runs and gives an empty value map, and an unregistered name throws
// std::logic_error.
TEST(QtDialogRunner, RunsRegisteredWindowsWithArgumentsAndResults)
{
    ui::QtDialogRunner runner;
    runner.registerDialog<EchoDialog>("TFormEcho");
    runner.registerDialog<PlainDialog>("TFormPlain");
    EXPECT_EQ(runner.registeredNames(), (QStringList{"TFormEcho", "TFormPlain"}));

    QWidget owner;
    const auto result =
        runner.run("TFormEcho", &owner, {{"code", 6}, {"text", QStringLiteral("书")}});
    EXPECT_EQ(result.code, 6);
    EXPECT_EQ(result.values.value("echo").toString(), QStringLiteral("书"));
    EXPECT_TRUE(result.values.value("hadOwner").toBool());
    EXPECT_EQ(EchoDialog::alive, 0);

    // A window that frees itself on close is freed once.
    const auto self = runner.run("TFormEcho", nullptr, {{"code", 1}, {"deleteOnClose", true}});
    EXPECT_TRUE(self.accepted());
    EXPECT_EQ(EchoDialog::alive, 0);

    const auto plain = runner.run("TFormPlain", nullptr);
    EXPECT_TRUE(plain.accepted());
    EXPECT_TRUE(plain.values.isEmpty());

    EXPECT_THROW(runner.run("TFormMissing", nullptr), std::logic_error);
}

TEST(QtDialogRunner, InstalledRunnerServesRunDialog)
{
    ui::QtDialogRunner runner;
    // A factory builds the window itself, where registerDialog() is given just a type. The pointer
    // has to be converted to the base type, because the lambda must return a unique_ptr<QDialog>.
    runner.registerFactory("TFormMade", [](QWidget* owner, const QVariantMap& arguments) {
        auto dialog = std::make_unique<EchoDialog>(owner, arguments);
        dialog->setObjectName("made");
        return std::unique_ptr<QDialog>(std::move(dialog));
    });
    // install() returns the runner that was in place. It is put back before the local runner is
    // destroyed, or later calls would reach a dead object.
    ui::DialogRunner* previous = ui::DialogRunner::install(&runner);
    const auto result = ui::runDialog("TFormMade", nullptr, {{"code", 3}});
    ui::DialogRunner::install(previous);
    EXPECT_EQ(result.code, 3);
}

// Only a window nobody registered is "not there yet"; a window that is there and fails while it
// is made or run says what failed, whatever exception it raises, and the program goes on.
TEST(QtDialogRunner, OnlyAMissingWindowSaysItIsNotProvidedOtherFailuresAreTold)
{
    // One attempt to open a window, with the one message it may cause and the code it must end
    // with.
    struct Case {
        const char* name;
        std::function<void()> failure;  // raised while the window is made; none: it runs
        bool registered;
        QString message;  // the one box shown; empty: none
        int code;
    };
    const std::vector<Case> cases = {
        {"missing", nullptr, false, QStringLiteral("该功能尚未提供"), ui::Rejected},
        {"logic error inside",
         [] { throw std::logic_error("no field named JE in the lines"); }, true,
         QStringLiteral("操作失败！原因：no field named JE in the lines"), ui::Rejected},
        {"database error inside", [] { throw db::Error(QStringLiteral("读取单据"), QStringLiteral("表已锁定")); },
         true, QStringLiteral("读取单据失败！原因：表已锁定"), ui::Rejected},
        {"anything else inside", [] { throw 7; }, true,
         QStringLiteral("操作失败！原因：程序内部错误"), ui::Rejected},
        {"runs", nullptr, true, QString(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::QtDialogRunner runner;
        if (c.registered) {
            // The factory holds a reference to the case, which outlives the runner made in this
            // pass of the loop. An empty failure is skipped, since calling an empty std::function
            // would itself throw.
            runner.registerFactory("TFormThere", [&c](QWidget* owner, const QVariantMap& arguments) {
                if (c.failure)
                    c.failure();
                return std::unique_ptr<QDialog>(std::make_unique<EchoDialog>(owner, arguments));
            });
        }
        ui::ScriptedPrompter prompter;
        // When no message is expected nothing is scripted, and a box shown anyway is caught by the
        // check of failures().
        if (!c.message.isEmpty())
            prompter.expectMessage(c.message);
        ui::Prompter* previousPrompter = ui::Prompter::install(&prompter);
        ui::DialogRunner* previous = ui::DialogRunner::install(&runner);
        ui::DialogResult result;
        // Even the thrown int must not get out. For the four failing cases the result carries
        // Rejected, and for the last it carries the 5 passed in as an argument.
        EXPECT_NO_THROW(result = ui::runDialogIfProvided("TFormThere", nullptr, {{"code", 5}}));
        ui::DialogRunner::install(previous);
        ui::Prompter::install(previousPrompter);
        EXPECT_EQ(result.code, c.code);
        // Two different mistakes are looked for: a scripted message that was not shown stays in
        // remaining(), while one that does not fit the script ends up in failures().
        EXPECT_TRUE(prompter.remaining().isEmpty()) << "nothing was told";
        EXPECT_TRUE(prompter.failures().isEmpty()) << prompter.failures().join('\n').toStdString();
    }
}

TEST(PrinterSetup, QtsPrinterDialogHandsTheChoiceBack)
{
    ui::QtDialogRunner runner;
    print::registerPrinterSetup(runner);
    QTemporaryDir dir;
    // The choice travels as a value map both ways: toValues() makes the dialog's arguments and
    // fromValues() reads its results. Accepting without touching anything must give back the same
    // file and grayscale setting.
    print::PrinterChoice given;
    given.outputFile = dir.filePath("选择.pdf");
    given.grayscale = true;
    QString title;
    onNextModal([&title](QWidget* window) {
        title = window->windowTitle();
        static_cast<QDialog*>(window)->accept();
    });
    const ui::DialogResult result = runner.run("PrinterSetup", nullptr, given.toValues());
    EXPECT_EQ(title, "打印设置");
    ASSERT_TRUE(result.accepted());
    const print::PrinterChoice chosen = print::PrinterChoice::fromValues(result.values);
    EXPECT_EQ(chosen.outputFile, given.outputFile);
    EXPECT_TRUE(chosen.grayscale);
}

}  // namespace
