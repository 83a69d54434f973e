/*
 * Gives document tests a seeded account set and short ways to fill it, save slips and read back
 * what was stored. SetUp fills the session and the master rows; a test then seeds stock with
 * setStock and calls saveSlip, which creates a document and lets fillSlip write its lines and head
 * before saving. The read helpers query the database rather than the document, so a test sees what
 * was really written. SetUp adds no stock rows, so a test seeds the ones it needs.
 */
#pragma once

#include "datamodule/QueryHelpersFixture.h"
#include "documents/SalesDocuments.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

#include <memory>
#include <mutex>
#include <vector>

namespace doctest {

// Answers every box with its default and keeps the texts; safe to call from several threads.
class CountingPrompter : public ui::Prompter {
public:
    ui::Button message(const ui::Message& message) override
    {
        std::lock_guard lock(m_mutex);
        m_texts << message.text;
        return message.defaultButton;
    }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, bool) override
    {
        return std::nullopt;
    }
    std::optional<QString> openFileName(const ui::FileRequest&) override { return {}; }
    std::optional<QString> saveFileName(const ui::FileRequest&) override { return {}; }
    std::optional<QString> folderName(const QString&, const QString&) override { return {}; }

    // Returns a copy made under the lock, so the caller can go through it while other threads
    // still add texts.
    QStringList texts()
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    QStringList m_texts;
};

// The amount is not given but worked out by fillSlip, while the cost is for the whole line: {"G1",
// 4, 15, 40} sells for 60 and costs 10 a piece.
struct SlipLine {
    QString goods;
    double quantity = 0;
    double price = 0;  // DJ
    double cost = 0;   // XSCB of the whole line
    bool gift = false;
};

struct StockRow {
    double quantity = 0;
    double amount = 0;
    // Kept as a QVariant so that a NULL cost can be told from a cost of 0.
    QVariant cost;
    bool exists = false;
};

// The administrator logged in as "管理员", prices at 2 decimals.
inline void logInAsAdministrator(dm::Session& s)
{
    s.OperatorLoginName = QStringLiteral("admin");
    s.OperatorCode = QStringLiteral("000");
    s.OperatorName = QStringLiteral("管理员");
    s.PriceDecimals = 2;
}

// An account set on one engine with warehouse 01, goods G1, G2, G3 and G9, employee 001, the
// cash method 01 and the stored-value method 02, a walk-in customer C1 and a member M1 ("张三")
// with 30.00 on his card; the administrator logged in as "管理员" on 2026-12-21 with prices at
// 2 decimals.
class DocumentTest : public dmtest::QueryHelpersTest {
protected:
    void SetUp() override
    {
        QueryHelpersTest::SetUp();
        dm::Session& s = session();
        logInAsAdministrator(s);
        s.StationCode = QStringLiteral("01");
        s.WorkDate = QDate(2026, 12, 21);
        s.DefaultWarehouse = QStringLiteral("01");
        s.DefaultSettlementMethod = QStringLiteral("01");
        s.MachineName = QStringLiteral("TILL1");
        exec("insert into BM_CK(BM,MC,QY_FLAG) values('01','门市','T')");
        for (const char* goods : {"G1", "G2", "G3", "G9"})
            exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values(?,?,'01','T')",
                 {goods, QStringLiteral("商品") + goods});
        exec("insert into BM_YG(BM,MC,QY_FLAG) values('001','李四','T')");
        exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('01','现金',0,'T')");
        exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('02','储值卡',2,'T')");
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG,YINSYE,YINFYE,YUSYE,YUFYE,WLYE) "
             "values('C1','零散客户',3,'T',0,0,0,0,0)");
        // The 30.00 on the card stands in YUSYE, CARD_CZ and CARD_YE and, negated, in WLYE, so a
        // different starting balance means changing all four.
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG,YINSYE,YINFYE,YUSYE,YUFYE,WLYE,LJXF,LJJF,"
             "SYJF,CARD_CZ,CARD_XF,CARD_YE) "
             "values('M1','张三',2,'T',0,0,30,0,-30,0,0,0,30,0,30)");
    }
    void TearDown() override
    {
        // The fixture does not hold the sender, and the tests' lambdas capture locals by
        // reference, so it is dropped here before a later test can call it.
        documents::SetConsumptionNoticeSender({});
        QueryHelpersTest::TearDown();
    }

    ui::ScriptedPrompter& prompter() { return ui.prompter(); }

    void setStock(const QString& goods, double quantity, double amount, double cost)
    {
        // Plain insert: a test that seeds the same goods again deletes the old row first. Amount
        // and cost are stored as given, with no check that they agree.
        exec("insert into KC_KCDTB(CKBM,SPBM,KCSL,KCJE,CBJJ) values('01',?,?,?,?)",
             {goods, quantity, amount, cost});
    }
    StockRow stock(const QString& goods)
    {
        QSqlQuery q = database().exec(
            "select KCSL,KCJE,CBJJ from KC_KCDTB where CKBM='01' and SPBM=?", {goods});
        StockRow row;
        // With no row the zeros stay, so only exists tells a missing row from an empty one.
        if (q.next()) {
            row.exists = true;
            row.quantity = q.value(0).toDouble();
            row.amount = q.value(1).toDouble();
            row.cost = q.value(2);
        }
        return row;
    }
    QVariant stored(const QString& sql, const QVariantList& params = {})
    {
        return database().scalar(sql, params);
    }

    // A new slip of these lines saved silently: customer, employee, cash paid `paid` of the
    // due amount (the lines' total), the rest unsettled.
    std::unique_ptr<documents::SalesSlipDocument> saveSlip(const QString& number,
                                                           const std::vector<SlipLine>& lines,
                                                           const QString& customer = "C1",
                                                           double paid = 0, int methodKind = 0)
    {
        auto slip = std::make_unique<documents::SalesSlipDocument>(*module);
        // The number must be new, otherwise the load would not report Created.
        EXPECT_EQ(slip->load(number), documents::LoadResult::Created);
        fillSlip(*slip, lines, customer, paid, methodKind);
        EXPECT_TRUE(slip->save(true)) << prompter().shownTexts().join('|').toStdString();
        return slip;
    }
    void fillSlip(documents::DocumentModel& slip, const std::vector<SlipLine>& lines,
                  const QString& customer, double paid, int methodKind)
    {
        double total = 0;
        data::Dataset& l = slip.lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The first item goes into the row the dataset already stands on; appending is for the
            // later ones.
            if (i == 0) {
                if (!l.isEditing())
                    l.edit();
            } else {
                l.append();
            }
            const SlipLine& line = lines[i];
            const double amount = line.quantity * line.price;
            l.field("SPBM").setValue(line.goods);
            l.field("SPMC").setValue(QStringLiteral("商品") + line.goods);
            l.field("SL").setValue(line.quantity);
            l.field("DJ").setValue(line.price);
            l.field("JE").setValue(amount);
            l.field("XSCB").setValue(line.cost);
            l.field("ZP").setValue(line.gift ? "T" : "F");
            l.post();
            total += amount;
        }
        data::Dataset& h = slip.head();
        h.edit();
        h.field("DWBM").setValue(customer);
        h.field("JBRBM").setValue("001");
        // Kind 2 picks method 02 and every other kind 01, while JSFSLX takes the kind as given;
        // use 0 or 2 to keep the pair in line with BM_JSFS.
        h.field("JSFSBM").setValue(methodKind == 2 ? "02" : "01");
        h.field("JSFSLX").setValue(methodKind);
        h.field("ZJE").setValue(total);
        h.field("YJS").setValue(total);
        h.field("XJS").setValue(paid);
        h.field("EJS").setValue(paid);
        // A due of 60 with 20 paid leaves 40 here.
        h.field("WJS").setValue(total - paid);
        h.post();
    }
};

}  // namespace doctest
