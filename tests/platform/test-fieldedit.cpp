#include "platform/data/Dataset.h"
#include "platform/ui/FieldEdit.h"

#include <gtest/gtest.h>

#include <QTest>

using data::Dataset;
using data::FieldKind;

namespace {

class FieldEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rows.addField(QStringLiteral("BM"), FieldKind::Text, 4);
        rows.addField(QStringLiteral("MC"), FieldKind::Text, 10);
        rows.createDataset();
        rows.appendRecord({"01", "苹果"});
        rows.appendRecord({"02", "香蕉"});
        rows.first();
        // The entry rule: names are stored upper-cased, "x" is refused.
        rows.field(QStringLiteral("MC")).setOnSetText([](data::Field& field, const QString& text) {
            if (text != QLatin1String("x"))
                field.setAsString(text.toUpper());
        });
    }
    void typeInto(ui::FieldEdit& edit, const QString& text)
    {
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, Qt::Key_Return);
    }

    Dataset rows;
};

TEST_F(FieldEditTest, ShowsTheCurrentRowAndEntersThroughTheFieldsRule)
{
    ui::FieldEdit edit(rows, QStringLiteral("mc"));
    edit.show();
    EXPECT_EQ(edit.text(), "苹果");
    EXPECT_EQ(edit.maxLength(), 10);
    rows.next();
    EXPECT_EQ(edit.text(), "香蕉");

    typeInto(edit, QStringLiteral("pear"));
    EXPECT_TRUE(rows.isEditing());
    EXPECT_EQ(rows.field(QStringLiteral("MC")).asString(), "PEAR");
    EXPECT_EQ(edit.text(), "PEAR");  // what was stored, not what was typed

    typeInto(edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), "PEAR");  // a refused entry shows the old value again

    rows.field(QStringLiteral("MC")).setAsString(QStringLiteral("梨"));  // changed elsewhere
    EXPECT_EQ(edit.text(), "梨");
}

// Ten characters fit the name; the last is one outside the basic plane, two UTF-16 units.
TEST_F(FieldEditTest, TextsAreCutAtTheWidthInWholeCharacters)
{
    const QString nine = QStringLiteral("一二三四五六七八九");
    const QString rare = QString::fromUtf8("\xF0\xA0\x80\x80");  // U+20000
    data::Field& name = rows.field(QStringLiteral("MC"));

    ui::FieldEdit edit(rows, QStringLiteral("MC"));
    edit.show();
    edit.selectAll();
    edit.insert(nine + rare);  // the edit's length in units leaves half of the last character
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(name.asString(), nine);

    rows.next();
    ui::FieldMemo memo(rows, QStringLiteral("MC"));
    memo.setPlainText(nine + rare + QStringLiteral("十"));
    EXPECT_EQ(name.asString(), nine + rare);
    memo.setPlainText(nine + QStringLiteral("十") + rare);
    EXPECT_EQ(name.asString(), nine + QStringLiteral("十"));
}

TEST_F(FieldEditTest, IsDisabledWithoutARow)
{
    ui::FieldEdit edit(rows, QStringLiteral("MC"));
    EXPECT_TRUE(edit.isEnabled());
    rows.emptyDataset();
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_TRUE(edit.text().isEmpty());
}

}  // namespace
