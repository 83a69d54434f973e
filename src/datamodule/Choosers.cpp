/*
 * Opens the selection windows and small dialogs by class name and carries their arguments and
 * results. Everything goes through runWindow; the Choose and Input functions copy the returned
 * values into the caller's references only after an accepted result. The two Pick functions
 * instead work on an open dataset that the window shares: they prepare its columns, run the match
 * list and settle the row. Their answer has the opposite sense, true meaning cancelled, so the two
 * kinds must not be confused at a call.
 */
#include "datamodule/Choosers.h"

#include "datamodule/Session.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/prompts/DialogRunner.h"

#include <QCoreApplication>
#include <QVariant>

#include <stdexcept>

namespace dm {

namespace {

// Runs a window by class name; a window nobody registered yet says so and answers Rejected.
ui::DialogResult runWindow(const QString& className, QObject* owner,
                           const QVariantMap& arguments = {})
{
    const ui::DialogResult result = ui::runDialogIfProvided(className, owner, arguments);
    // Events can be processed only while an application object exists. The result is already held
    // in a local, so handlers that run here do not change it.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    return result;
}

// On a refusal code and name keep what the caller had. On acceptance both are overwritten, and a
// value the window did not hand back becomes empty text.
bool chooseCodeAndName(const QString& className, QString& code, QString& name, QObject* owner,
                       const QVariantMap& arguments = {})
{
    const ui::DialogResult result = runWindow(className, owner, arguments);
    if (!result.accepted())
        return false;
    code = result.values.value(QStringLiteral("code")).toString();
    name = result.values.value(QStringLiteral("name")).toString();
    return true;
}

// The cast fixes the type stored in the variant as QObject*, which is what a window has to ask
// for. Only the pointer travels, so the dataset must outlive the window.
QVariant datasetArgument(data::Dataset& dataset)
{
    return QVariant::fromValue(static_cast<QObject*>(&dataset));
}

// A match list may name the chosen row instead of moving the dataset to it.
void followChosenRow(data::Dataset& dataset, const ui::DialogResult& result)
{
    // Without a BM value the dataset stays on the row where the window left it. A dataset closed
    // in the meantime is not searched.
    const QVariant code = result.values.value(QStringLiteral("BM"));
    if (code.isValid() && dataset.isOpen())
        dataset.locate(QStringLiteral("BM"), {code});
}

// Sets the flag for each field in both directions, so a column hidden earlier appears again if it
// is listed. Names are compared without regard to case.
void showOnly(data::Dataset& dataset, const QStringList& visible)
{
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        data::Field& field = dataset.fieldAt(i);
        field.setVisible(visible.contains(field.name(), Qt::CaseInsensitive));
    }
}

// A column the query did not select is passed over, so callers may label more columns than there
// are. A width of 0 keeps the present width.
void label(data::Dataset& dataset, const QString& name, const QString& caption, int width = 0)
{
    if (data::Field* field = dataset.findField(name)) {
        field->setDisplayLabel(caption);
        if (width > 0)
            field->setDisplayWidth(width);
    }
}

}  // namespace

// The list carries the options in and the chosen codes out. After a refusal it still holds the
// options, so the caller must test the answer before reading it as codes.
bool ChooseGoods(QStringList& list, QObject* owner)
{
    const ui::DialogResult result =
        runWindow(QStringLiteral("TFormChoiceSP"), owner, {{QStringLiteral("options"), list}});
    if (!result.accepted())
        return false;
    list = result.values.value(QStringLiteral("codes")).toStringList();
    return true;
}

// Shares the in-and-out use of the list with ChooseGoods, but its options have other positions, so
// one list cannot serve both.
bool ChooseGoodsWithStock(QStringList& list, QObject* owner)
{
    const ui::DialogResult result =
        runWindow(QStringLiteral("TFormChoiceSP_KC"), owner, {{QStringLiteral("options"), list}});
    if (!result.accepted())
        return false;
    list = result.values.value(QStringLiteral("codes")).toStringList();
    return true;
}

bool ChoosePartner(QString& code, QString& name, const QString& kind, QObject* owner)
{
    return chooseCodeAndName(QStringLiteral("TFormChoiceWldw"), code, name, owner,
                             {{QStringLiteral("kind"), kind}});
}

// The word is wrapped for the window title: 仓库 gives "<<仓库>>选择". The filter and table go to the
// window unchanged.
bool ChooseCode(QString& code, QString& name, const QString& word, const QString& filter,
                const QString& table, QObject* owner)
{
    return chooseCodeAndName(QStringLiteral("TFormChoiceCode"), code, name, owner,
                             {{QStringLiteral("caption"), QStringLiteral("<<%1>>选择").arg(word)},
                              {QStringLiteral("filter"), filter},
                              {QStringLiteral("table"), table}});
}

bool ChooseAuxItem(QString& code, QString& name, const QString& kind, const QString& currentCode,
                   QObject* owner)
{
    return chooseCodeAndName(
        QStringLiteral("TFormChoiceFzhs"), code, name, owner,
        {{QStringLiteral("kind"), kind}, {QStringLiteral("code"), currentCode}});
}

bool ChooseLedgerAccount(const QString& accountClass, const QString& text, QString& code,
                         QString& fullName, QObject* owner)
{
    const ui::DialogResult result =
        runWindow(QStringLiteral("TFormChoiceKM"), owner,
                  {{QStringLiteral("accountClass"), accountClass}, {QStringLiteral("text"), text}});
    if (!result.accepted())
        return false;
    // The ID is a path separated by commas: "1001,100101" gives "100101". An empty ID splits into
    // one empty element, so last() still has something to answer and the code becomes empty.
    code = result.values.value(QStringLiteral("ID")).toString().split(QLatin1Char(',')).last();
    fullName = result.values.value(QStringLiteral("QC")).toString();
    return true;
}

bool ChooseLedgerAccountPath(const QString& accountClass, QStringList& path, QString& fullName,
                             QString& auxiliaryKind, QObject* owner)
{
    const ui::DialogResult result = runWindow(QStringLiteral("TFormChoiceKM"), owner,
                                              {{QStringLiteral("accountClass"), accountClass}});
    if (!result.accepted())
        return false;
    const QString id = result.values.value(QStringLiteral("ID")).toString();
    // Splitting empty text would give a list with one empty element, so an empty ID is turned into
    // an empty path explicitly.
    path = id.isEmpty() ? QStringList() : id.split(QLatin1Char(','));
    fullName = result.values.value(QStringLiteral("QC")).toString();
    // Cleared first, so that an account with no flag set does not leave the caller's old kind in
    // place.
    auxiliaryKind.clear();
    static const char* const kinds[] = {"DW", "CK", "BM", "YG"};
    // The loop does not stop at a match, so the order of the array decides: with FZ_DW and FZ_BM
    // both "T" the result is "BM".
    for (const char* kind : kinds) {
        const QString flag =
            result.values.value(QStringLiteral("FZ_") + QLatin1String(kind)).toString();
        if (flag.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
            auxiliaryKind = QLatin1String(kind);
    }
    return true;
}

bool ChooseWarehouse(QString& code, QString& name, QObject* owner)
{
    return chooseCodeAndName(QStringLiteral("TFormChoiceCK"), code, name, owner);
}

// Here the word is the whole caption, without the wrapping that ChooseCode adds.
bool ChooseEmployee(QString& code, QString& name, const QString& word, const QString& text,
                    const QString& warehouse, QObject* owner)
{
    return chooseCodeAndName(QStringLiteral("TFormChoiceYG"), code, name, owner,
                             {{QStringLiteral("caption"), word},
                              {QStringLiteral("text"), text},
                              {QStringLiteral("warehouse"), warehouse}});
}

// The window acts on the dataset through the pointer it is given, so its result holds nothing to
// read and is dropped.
void ShowGoodsSearch(data::Dataset& lines, int mode, QObject* owner)
{
    runWindow(
        QStringLiteral("TFormSearchSP"), owner,
        {{QStringLiteral("dataset"), datasetArgument(lines)}, {QStringLiteral("mode"), mode}});
}

bool InputMemberCard(QString& memberCode, QString& cardNumber, QObject* owner)
{
    const ui::DialogResult result = runWindow(QStringLiteral("TFormInputCard"), owner);
    if (!result.accepted())
        return false;
    const QString member = result.values.value(QStringLiteral("memberCode")).toString();
    // The member code is tested before either reference is written, so an accepted window without
    // a member counts as a refusal and changes nothing.
    if (member.isEmpty())
        return false;
    memberCode = member;
    cardNumber = result.values.value(QStringLiteral("cardNumber")).toString();
    return true;
}

// The text is both the starting value and the result; it is replaced only on acceptance, and may
// then be empty.
bool InputQueryText(const QString& caption, const QString& prompt, int mode, QString& text,
                    QObject* owner)
{
    const ui::DialogResult result = runWindow(QStringLiteral("TFormInputQuery"), owner,
                                              {{QStringLiteral("caption"), caption},
                                               {QStringLiteral("prompt"), prompt},
                                               {QStringLiteral("mode"), mode},
                                               {QStringLiteral("text"), text}});
    if (!result.accepted())
        return false;
    text = result.values.value(QStringLiteral("text")).toString();
    return true;
}

void ShowGoodsPicture(const QString& goodsCode, const QString& warehouse, QObject* owner)
{
    // Returns before any window is looked up, so pending events are not processed either in this
    // case.
    if (goodsCode.isEmpty())
        return;
    runWindow(QStringLiteral("TFormShowPicture"), owner,
              {{QStringLiteral("code"), goodsCode}, {QStringLiteral("warehouse"), warehouse}});
}

// The answer true tells the caller to stop; false means that the current row of goods is to be
// used.
bool PickGoodsFromList(const Session& session, data::Dataset& goods, const QString& priceFields,
                       QObject* owner)
{
    if (goods.recordCount() < 2)
        return false;
    data::Field* code = goods.findField(QStringLiteral("BM"));
    // A label still equal to the field name marks a dataset that has not been set up. Captioning
    // BM ends that state, so later calls keep the columns as they are. A dataset without BM skips
    // the whole setup.
    if (code && code->displayLabel() == code->name()) {
        label(goods, QStringLiteral("BM"), QStringLiteral("商品编码"), 15);
        label(goods, QStringLiteral("MC"), QStringLiteral("商品名称"), 30);
        // The attribute captions come from the session by position: elements 0 to 3 belong to SX01
        // to SX04.
        label(goods, QStringLiteral("SX01"), session.GoodsAttributeCaptions[0], 20);
        label(goods, QStringLiteral("SX02"), session.GoodsAttributeCaptions[1], 20);
        label(goods, QStringLiteral("SX03"), session.GoodsAttributeCaptions[2]);
        label(goods, QStringLiteral("SX04"), session.GoodsAttributeCaptions[3]);
        label(goods, QStringLiteral("JLDW"), QStringLiteral("单位"), 4);
        showOnly(goods, {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("SX01"),
                         QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"),
                         QStringLiteral("JLDW")});
    }
    const ui::DialogResult result = runWindow(QStringLiteral("TFormShowSP"), owner,
                                              {{QStringLiteral("dataset"), datasetArgument(goods)},
                                               {QStringLiteral("priceFields"), priceFields},
                                               {QStringLiteral("beep"), session.AllowBeep}});
    if (!result.accepted()) {
        // Closing the dataset keeps a caller from going on with whichever row happened to be
        // current.
        goods.close();
        return true;
    }
    followChosenRow(goods, result);
    return false;
}

bool PickPartnerFromList(TFormDM& module, data::Dataset& partners, QObject* owner)
{
    if (partners.recordCount() < 2)
        return false;
    const bool hideMembers = module.LacksOtherRight(nullptr, QStringLiteral("HY_SEE"));
    const bool hideSuppliers = module.LacksOtherRight(nullptr, QStringLiteral("SEE_GHS"));
    if (hideMembers || hideSuppliers) {
        // Both settings are saved because the removal needs a writable dataset in batch mode,
        // while the caller expects its own settings back. The mode must be switched before the
        // first removal and restored only after commitUpdates.
        const data::Dataset::UpdateMode mode = partners.updateMode();
        const bool readOnly = partners.isReadOnly();
        partners.setReadOnly(false);
        partners.setUpdateMode(data::Dataset::UpdateMode::Batch);
        data::Field& kind = partners.field(QStringLiteral("DWLX"));
        // Goes from the last row to the first because a removal shifts only the rows behind it:
        // taking out row 3 of 0 to 4 leaves 0 to 2 where they were.
        for (int row = partners.recordCount() - 1; row >= 0; --row) {
            partners.moveTo(row);
            const int partnerKind = kind.asInt();
            // In DWLX, 2 stands for a member and 1 for a supplier; rows of other kinds stay
            // whatever the rights are.
            if ((hideMembers && partnerKind == 2) || (hideSuppliers && partnerKind == 1))
                partners.remove();
        }
        // Dropped from the list only: the rows stay in the database.
        partners.commitUpdates();
        partners.setUpdateMode(mode);
        partners.setReadOnly(readOnly);
        // The loop ends at the top or next to a removed row, so the list is put on its first row
        // explicitly.
        partners.first();
    }
    label(partners, QStringLiteral("BM"), QStringLiteral("编码"));
    label(partners, QStringLiteral("MC"), QStringLiteral("名称"), 30);
    label(partners, QStringLiteral("DZ"), QStringLiteral("地址"), 30);
    label(partners, QStringLiteral("DH"), QStringLiteral("电话"), 20);
    label(partners, QStringLiteral("SJ"), QStringLiteral("手机"), 20);
    showOnly(partners, {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("DZ"),
                        QStringLiteral("DH"), QStringLiteral("SJ")});
    const ui::DialogResult result =
        runWindow(QStringLiteral("TFormShowWLDW"), owner,
                  {{QStringLiteral("dataset"), datasetArgument(partners)}});
    followChosenRow(partners, result);
    // The removal above may have emptied the list, and then there is no current row to read a code
    // from. The code has to be taken before the dataset is closed.
    const QString chosen =
        partners.isEmpty() ? QString() : partners.field(QStringLiteral("BM")).asString();
    partners.close();
    // The reopened query replaces the match list with the BM_WLDW row of that code and all its
    // columns. This happens after a cancel too, so only the answer tells the caller whether a
    // choice was made.
    partners.setSql(QStringLiteral("select * from BM_WLDW where BM=?"), {chosen});
    partners.open();
    return !result.accepted();
}

}  // namespace dm
