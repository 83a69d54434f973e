/*
 * Maintains one operator's list of goods labels in SP_TMDY and prints it. open() comes first: it
 * loads the lines and installs the handlers that number new lines and react to typed codes,
 * barcodes and quantities. Lines are filled from typed or picked goods, from the stock of
 * m_warehouse or from a receipt, and stay pending in m_lines until save() rewrites the operator's
 * rows. print() saves first, then expands each line into one record per label for the report.
 */
#include "masterdata/LabelList.h"

#include "datamodule/Choosers.h"
#include "datamodule/PrintFormats.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/db/Database.h"
#include "platform/db/LikePattern.h"
#include "platform/print/DatasetReportData.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/print/ReportOutput.h"

#include <algorithm>
#include <cmath>

namespace masterdata {

namespace {

// The extraction queries put a quantity column SL between these two lists. BM_SP must have the
// alias S there, and together the lists must name every source column that copyGoodsFields()
// reads.
const QString GoodsColumns = QStringLiteral("S.BM,S.TM,S.MC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW");
const QString PriceColumns = QStringLiteral("S.PRICE,S.PFJ,S.LSJ,S.HYJ");

// This text describes the rule of inStoreBarcode() and checkDigit() to the user, so a change there
// must be made here too.
const QString GenerateQuestion = QStringLiteral(
    "条码生成规则：\r\r    1.条码由“20+商品编码+校验码”构成，共13位。\r\r    "
    "2.“商品编码”不足10位时，从右侧以“0”补齐；超过10位时，从左侧截取10位。\r\r    "
    "3.“商品编码”必须由数字构成，中间不能有除0-9以外的字符，否则自动以该[商品编码]作为条码。\r\r"
    "    4.“校验码”共1位，是由软件依据相关算法生成。\r\r您确信要依据该规则生成条码吗?");

// The stock or received quantity as a number of labels; a count beyond what a print holds
// stays just beyond it, so a huge stock never overflows the count.
int wholeNumber(double quantity)
{
    // The clamp comes before the conversion, as a double outside the range of int has no defined
    // result. One above MaxLabels is enough for the later comparisons to see the excess. Halves
    // round away from zero: 2.5 gives 3.
    const double bound = double(LabelList::MaxLabels) + 1;
    return int(std::llround(std::clamp(quantity, -bound, bound)));
}

// Writes the goods item at once, apart from the pending changes of the lines, so giving up the
// list does not take the barcode back.
void setBarcode(db::Database& database, const QString& goodsCode, const QString& barcode)
{
    database.execute(QStringLiteral("update BM_SP set TM=? where BM=?"), {barcode, goodsCode},
                     QStringLiteral("写入商品条码"));
}

// The goods fields of a label line from a row of BM_SP (or a query naming its columns alike).
void copyGoodsFields(const data::Dataset& goods, data::Dataset& lines)
{
    // Each pair names the field of the label line first and the column of the goods row second.
    static const QList<std::pair<QString, QString>> copied{
        {QStringLiteral("SPBM"), QStringLiteral("BM")},
        {QStringLiteral("SPTM"), QStringLiteral("TM")},
        {QStringLiteral("SPMC"), QStringLiteral("MC")},
        {QStringLiteral("SX01"), QStringLiteral("SX01")},
        {QStringLiteral("SX02"), QStringLiteral("SX02")},
        {QStringLiteral("SX03"), QStringLiteral("SX03")},
        {QStringLiteral("SX04"), QStringLiteral("SX04")},
        {QStringLiteral("JLDW"), QStringLiteral("JLDW")},
        {QStringLiteral("PRICE"), QStringLiteral("PRICE")},
        {QStringLiteral("PFJ"), QStringLiteral("PFJ")},
        {QStringLiteral("LSJ"), QStringLiteral("LSJ")},
        {QStringLiteral("HYJ"), QStringLiteral("HYJ")}};
    // The line must already be in edit or append state; the callers see to that.
    for (const auto& [line, source] : copied)
        lines.field(line).setValue(goods.field(source).value());
}

}  // namespace

LabelList::LabelList(dm::TFormDM& module) : m_module(module), m_lines(module.MainConnection)
{
    // Batch mode keeps edits in memory until save(), which writes them with its own statements.
    m_lines.setUpdateMode(data::Dataset::UpdateMode::Batch);
    m_lines.setUpdateTable(QStringLiteral("SP_TMDY"), {QStringLiteral("ID"), QStringLiteral("XH")});
}

// The check digit of an EAN-13 barcode, or an empty string unless the text is exactly twelve
// digits 0-9. For 201234500000 the first, third and further odd places add up to 11 and the even
// places to 6; 11 + 3 * 6 = 29, so the digit is 1.
QString LabelList::checkDigit(const QString& twelveDigits)
{
    if (twelveDigits.size() != 12)
        return {};
    int odd = 0;
    int even = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = twelveDigits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
        (i % 2 == 0 ? odd : even) += c.unicode() - '0';
    }
    // The outer remainder turns 10 into 0 when the weighted sum is a multiple of ten.
    return QString::number((10 - (odd + even * 3) % 10) % 10);
}

// Code 12345 is filled up to 1234500000, becomes 201234500000 with the prefix and 2012345000001
// with its check digit. A code such as A12 yields no check digit and is returned unchanged as its
// own barcode.
QString LabelList::inStoreBarcode(const QString& goodsCode)
{
    const QString body = (goodsCode + QStringLiteral("0000000000")).left(10);
    const QString text = QStringLiteral("20") + body;
    const QString digit = checkDigit(text);
    return digit.isEmpty() ? goodsCode : text + digit;
}

void LabelList::open()
{
    m_lines.close();
    m_lines.setSql(QStringLiteral("select * from SP_TMDY where ID=? order by XH"),
                   {m_module.session().OperatorCode});
    m_lines.open();
    // The formats and handlers are set after the load, when the fields of the select exist.
    for (const char* name : {"PRICE", "PFJ", "LSJ", "HYJ"})
        m_lines.field(QString::fromLatin1(name)).setDisplayFormat(QStringLiteral("0.00"));
    m_lines.field(QStringLiteral("SL")).setDisplayFormat(QStringLiteral("0"));
    // XH is provisional here: a line inserted in second place among four others gets 5. save()
    // numbers the lines by position.
    m_lines.setOnNewRecord([this](data::Dataset& lines) {
        lines.field(QStringLiteral("ID")).setAsString(m_module.session().OperatorCode);
        lines.field(QStringLiteral("XH")).setAsInt(lines.recordCount());  // the new line counts
    });
    hookFields();
}

void LabelList::hookFields()
{
    // The typed text itself is not stored. SPBM changes through fillFromGoods() once a goods item
    // is taken, so a code without a match leaves the line as it was.
    m_lines.field(QStringLiteral("SPBM")).setOnSetText([this](data::Field&, const QString& text) {
        goodsCodeTyped(text.trimmed());
    });
    m_lines.field(QStringLiteral("SPTM"))
        .setOnSetText([this](data::Field& field, const QString& text) {
            // A line without a goods code has no row of BM_SP to update, so its barcode stays in
            // the line alone.
            const QString goods = m_lines.field(QStringLiteral("SPBM")).asString();
            if (!goods.isEmpty())
                setBarcode(m_module.MainConnection, goods, text);
            field.setAsString(text);
        });
    m_lines.field(QStringLiteral("SL")).setOnSetText([](data::Field& field, const QString& text) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        // Refused input returns before the field is set, so the old quantity stays. An emptied box
        // passes as 0, which prints no label; exactly MaxLabels is still accepted.
        if (!ok && !text.trimmed().isEmpty()) {
            ui::warn(QStringLiteral("[打印数量]的值[%1]不是合法的数字！").arg(text),
                     QStringLiteral("提示"));
            return;
        }
        if (value > MaxLabels) {
            ui::warn(QStringLiteral("[打印数量]的值[%1]超过了%2！").arg(text).arg(MaxLabels),
                     QStringLiteral("提示"));
            return;
        }
        field.setAsInt(wholeNumber(value));
    });
}

// Answers true, after the warning, when the caller has to stop because no warehouse is set.
bool LabelList::needsWarehouse() const
{
    if (!m_warehouse.isEmpty())
        return false;
    ui::warn(QStringLiteral("请先填写[仓库]！"));
    return true;
}

void LabelList::appendLine()
{
    m_lines.append();
}

// Without stock rows the sum is null, which reads as 0.
double LabelList::stockOf(const QString& goodsCode)
{
    return m_module.MainConnection
        .scalar(QStringLiteral("select sum(KCSL) from KC_KCDTB where CKBM=? and SPBM=?"),
                {m_warehouse, goodsCode}, QStringLiteral("读取库存"))
        .toDouble();
}

void LabelList::fillFromGoods(const data::Dataset& goods)
{
    if (!m_lines.isEditing())
        m_lines.edit();
    copyGoodsFields(goods, m_lines);
    const int stock = wholeNumber(stockOf(goods.field(QStringLiteral("BM")).asString()));
    // A goods item entered by hand gets at least one label: a stock of 0 or -3 gives 1, a stock of
    // 12 gives 12.
    m_lines.field(QStringLiteral("SL")).setAsInt(stock < 1 ? 1 : stock);
}

void LabelList::goodsCodeTyped(const QString& text)
{
    if (text.isEmpty() || needsWarehouse())
        return;
    data::Dataset goods(m_module.MainConnection);
    const dm::SqlCondition match =
        dm::CodeOrTextCondition(m_module.MainConnection, QStringLiteral("BM_SP"), text);
    // The barcode's placeholder stands before those of the match condition, and the parameters
    // below keep that order. Goods whose QY_FLAG is not 'T' are left out.
    goods.setSql(QStringLiteral("select * from BM_SP where (TM=? or %1) and QY_FLAG='T' "
                                "order by LB,BM")
                     .arg(match.text),
                 QVariantList{text} + match.params);
    goods.open();
    if (goods.isEmpty()) {
        ui::warn(QStringLiteral("无符合条件的商品！"));
        return;
    }
    // True means that nothing was picked; otherwise the current row of `goods` is the one to copy.
    if (dm::PickGoodsFromList(m_module.session(), goods, QStringLiteral("PRICE,PFJ,LSJ,HYJ")))
        return;
    fillFromGoods(goods);
}

bool LabelList::removeCurrentLine()
{
    if (!m_lines.isOpen() || m_lines.isEmpty())
        return false;
    m_lines.remove();
    return true;
}

bool LabelList::chooseGoods(QObject* owner)
{
    QStringList codes{QString(), QStringLiteral("1")};
    if (!dm::ChooseGoods(codes, owner) || codes.isEmpty())
        return false;
    if (m_lines.isEmpty())
        m_lines.append();
    data::Dataset goods(m_module.MainConnection);
    goods.setSql(QStringLiteral("select * from BM_SP where BM=?"));
    bool first = true;
    for (const QString& code : codes) {
        goods.close();
        goods.setParams({code});
        goods.open();
        if (goods.isEmpty())
            continue;
        if (!first) {
            m_lines.post();
            // insert() puts the new line before the current one, so the cursor first moves to the
            // following line; behind the last line there is none and the new line is appended.
            const int next = m_lines.currentRow() + 1;
            if (next < m_lines.recordCount()) {
                m_lines.moveTo(next);
                m_lines.insert();
            } else {
                m_lines.append();
            }
        }
        fillFromGoods(goods);
        first = false;
    }
    if (m_lines.isEditing())
        m_lines.post();
    // `first` is cleared by the first line filled, so this answers whether any code was found.
    return !first;
}

// The query must deliver the columns of copyGoodsFields() and a quantity SL. Unlike
// fillFromGoods(), the quantity is not raised to 1, so a stock of 0 or less gives a line that
// prints nothing. Answers the number of lines added.
int LabelList::appendRows(const QString& sql, const QVariantList& params)
{
    data::Dataset rows(m_module.MainConnection);
    rows.setSql(sql, params);
    rows.open();
    const data::ControlsOff quiet(m_lines);
    int added = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        m_lines.append();
        copyGoodsFields(rows, m_lines);
        m_lines.field(QStringLiteral("SL"))
            .setAsInt(wholeNumber(rows.field(QStringLiteral("SL")).asDouble()));
        m_lines.post();
        ++added;
    }
    if (added == 0)
        ui::warn(QStringLiteral("无符合条件的商品！"));
    return added;
}

// Answers -1 when the warehouse is missing, which keeps that case apart from 0 for no goods found.
int LabelList::extractFromStock()
{
    if (needsWarehouse())
        return -1;
    // The stock is summed per goods item in the subselect, so a goods item with several stock rows
    // gives one line. The condition 1=1 lets the optional conditions below all begin with "and".
    QString sql = QStringLiteral("select ") + GoodsColumns + QStringLiteral(",K.SL,") +
                  PriceColumns +
                  QStringLiteral(
                      " from BM_SP S inner join (select SPBM,sum(KCSL) as SL from "
                      "KC_KCDTB where CKBM=? group by SPBM) K on S.BM=K.SPBM where 1=1");
    QVariantList params{m_warehouse};
    // Limits the list to goods without a barcode or with one that starts with 20, the prefix
    // inStoreBarcode() gives.
    if (m_onlyInStore)
        sql += QStringLiteral(" and (S.TM is null or S.TM='' or S.TM like '20%')");
    // An empty category and "%" both mean all goods. The pattern is added after the warehouse
    // because its placeholder comes later in the statement.
    if (!m_category.isEmpty() && m_category != QLatin1String("%")) {
        sql += QStringLiteral(" and ") + db::likeEscaped(QStringLiteral("S.LB"));
        params << db::prefixPattern(m_category);
    }
    sql += QStringLiteral(" order by S.LB,S.BM");
    return appendRows(sql, params);
}

// Takes the receipt lines whose FLAG is 'T' in their own order, each with its own quantity, so a
// goods item received on two lines is listed twice.
int LabelList::extractFromReceipt(const QString& receiptNumber)
{
    return appendRows(QStringLiteral("select ") + GoodsColumns + QStringLiteral(",M.SL,") +
                          PriceColumns +
                          QStringLiteral(" from RKD_MX M,BM_SP S where M.SPBM=S.BM and M.ID=? "
                                         "and M.FLAG='T' order by M.XH"),
                      {receiptNumber});
}

// Replaces the barcode of every line, existing ones included, and stores each in BM_SP during the
// walk; the list itself follows in the closing save, whose result is the answer.
bool LabelList::generateBarcodes()
{
    if (!ui::askYesNo(GenerateQuestion, QStringLiteral("提示：")))
        return false;
    if (m_lines.isEditing())
        m_lines.post();
    {
        const data::ControlsOff quiet(m_lines);
        for (m_lines.last(); !m_lines.bof(); m_lines.prior()) {
            const QString code = m_lines.field(QStringLiteral("SPBM")).asString();
            const QString barcode = inStoreBarcode(code);
            m_lines.edit();
            m_lines.field(QStringLiteral("SPTM")).setAsString(barcode);
            m_lines.post();
            // setAsString() does not pass through the text handler of SPTM, which itself ends with
            // that call, so the goods item has to be updated here.
            setBarcode(m_module.MainConnection, code, barcode);
            if (m_lines.recNo() == 1)
                break;
        }
    }
    return save(true);
}

bool LabelList::mayClose() const
{
    // The qualified name reaches the helper of the namespace; without it the method would call
    // itself.
    return masterdata::mayClose(m_lines);
}

// Numbers the lines by position, then replaces the operator's rows in one transaction, so the old
// rows are not given up without the new ones. A failure is shown and answered with false, not
// thrown.
bool LabelList::save(bool silent)
{
    if (m_lines.isEditing())
        m_lines.post();
    db::Database& database = m_module.MainConnection;
    const QString owner = m_module.session().OperatorCode;
    // The lines are renumbered, so the list is written anew: a moved line never meets the key
    // of another on its way.
    const data::Dataset::Bookmark current = m_lines.bookmark();
    {
        const data::ControlsOff quiet(m_lines);
        int number = 0;
        for (m_lines.first(); !m_lines.eof(); m_lines.next()) {
            ++number;
            if (m_lines.field(QStringLiteral("XH")).asInt() == number &&
                m_lines.field(QStringLiteral("ID")).asString() == owner)
                continue;
            m_lines.edit();
            m_lines.field(QStringLiteral("XH")).setAsInt(number);
            m_lines.field(QStringLiteral("ID")).setAsString(owner);
            m_lines.post();
        }
        m_lines.gotoBookmark(current);
    }
    // The insert names every field of the dataset in field order, the same order in which the
    // values are read by column index below.
    const QStringList names = m_lines.fieldNames();
    QString insert = QStringLiteral("insert into SP_TMDY(") + names.join(QLatin1Char(',')) +
                     QStringLiteral(") values(") +
                     QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                     QLatin1Char(')');
    try {
        db::Transaction transaction(database);
        database.execute(QStringLiteral("delete from SP_TMDY where ID=?"), {owner},
                         QStringLiteral("保存条码打印清单"));
        for (int row = 0; row < m_lines.recordCount(); ++row) {
            QVariantList values;
            values.reserve(names.size());
            for (int column = 0; column < names.size(); ++column)
                values << m_lines.valueAt(row, column);
            database.execute(insert, values, QStringLiteral("保存条码打印清单"));
        }
        transaction.commit();
    } catch (...) {
        ui::showFailure(QStringLiteral("保存"), ui::failureReason(std::current_exception(), {}));
        return false;
    }
    // Reached only after the commit, so after a failed save the changes still count as pending and
    // can be saved again.
    m_lines.commitUpdates();
    if (!silent)
        ui::inform(QStringLiteral("保存成功！"));
    return true;
}

bool LabelList::deleteAll()
{
    if (!ui::askYesNo(QStringLiteral("您确信要删除全部商品吗?"), QStringLiteral("提示：")))
        return false;
    // Drops an edit in progress first, so that a half-entered line is not posted on the way.
    m_lines.cancel();
    {
        const data::ControlsOff quiet(m_lines);
        while (!m_lines.isEmpty()) {
            m_lines.first();
            m_lines.remove();
        }
    }
    try {
        db::Transaction transaction(m_module.MainConnection);
        m_module.MainConnection.execute(QStringLiteral("delete from SP_TMDY where ID=?"),
                                        {m_module.session().OperatorCode},
                                        QStringLiteral("删除条码打印清单"));
        transaction.commit();
    } catch (...) {
        ui::showFailure(QStringLiteral("删除"), ui::failureReason(std::current_exception(), {}));
        return false;
    }
    // The single delete has already emptied the operator's rows, so the removals pending in the
    // dataset are settled here without being written one by one.
    m_lines.commitUpdates();
    ui::inform(QStringLiteral("删除成功！"));
    return true;
}

// Quantities 3, 0 and 2 give five records, three of the first line and two of the third. The total
// is checked before any record is made, so a refused print leaves `copies` empty.
bool LabelList::fillLabels(data::Dataset& copies)
{
    if (m_lines.isEditing())
        m_lines.post();
    copies.close();
    copies.copyStructureFrom(m_lines);
    copies.createDataset();
    const int quantity = m_lines.field(QStringLiteral("SL")).index();
    // The sum is 64 bits wide because many lines near the limit could exceed an int. Negative
    // quantities count as 0 and so cannot hide the excess of other lines.
    qint64 total = 0;
    for (int row = 0; row < m_lines.recordCount(); ++row)
        total += std::max(0, wholeNumber(m_lines.valueAt(row, quantity).toDouble()));
    if (total > MaxLabels) {
        ui::showFailure(QStringLiteral("打印"),
                        QStringLiteral("共%1张标签，一次最多打印%2张，请分批打印。")
                            .arg(total)
                            .arg(MaxLabels));
        return false;
    }
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        QVariantList values;
        for (int column = 0; column < m_lines.fieldCount(); ++column)
            values << m_lines.valueAt(row, column);
        const int count = wholeNumber(values.at(quantity).toDouble());
        for (int i = 0; i < count; ++i)
            copies.appendRecord(values);
    }
    copies.first();
    return true;
}

bool LabelList::print(QWidget* parent, const QString& pdfFile)
{
    if (!save(true))
        return false;
    // The report and the variables below keep pointers to `copies`, so it is declared before them
    // and destroyed after them.
    data::Dataset copies;
    if (!fillLabels(copies))
        return false;
    // Nothing to print would still feed a blank label.
    if (copies.recordCount() == 0) {
        ui::warn(QStringLiteral("没有要打印的标签，请先填写[打印数量]！"));
        return false;
    }
    const std::optional<dm::DocPrintFormat> found =
        dm::DocPrintFormatToUse(m_module, QStringLiteral("SPTM"));
    if (!found)
        return false;
    const dm::DocPrintFormat& format = *found;
    print::DatasetReportData report(&copies, &copies);
    dm::PrintVariables variables(m_module, copies, &copies, 0, QString());
    report.setVariableLookup([&copies, &variables](const QString& name, int line) -> QVariant {
        if (copies.findField(name))
            return {};  // a field of the label, read by the report itself
        const std::optional<QString> value = variables.value(name, line);
        return value ? QVariant(*value) : QVariant();
    });
    // A file name given by the caller goes before the preview setting of the format; the printer
    // is used when neither applies.
    const print::ReportDestination destination = !pdfFile.isEmpty() ? print::ReportDestination::Pdf
                                                 : format.preview
                                                     ? print::ReportDestination::Preview
                                                     : print::ReportDestination::Printer;
    if (!print::printReportFile(format.fileName, report, {}, destination, pdfFile, parent))
        return false;
    if (destination == print::ReportDestination::Printer)
        ui::inform(QStringLiteral("打印完成！"));
    return true;
}

}  // namespace masterdata
