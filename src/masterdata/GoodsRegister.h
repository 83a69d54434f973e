#pragma once

#include "datamodule/Rights.h"
#include "masterdata/PagedQuery.h"
#include "masterdata/PriceFamily.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/data/Dataset.h"

#include <QString>
#include <QStringList>

namespace dm {
class TFormDM;
}

namespace masterdata {

// The rules of the goods register over one page of BM_SP in batch mode: the category and filter
// that choose the page, new rows with their generated code and remembered values, the entry
// rules of codes, barcodes, ISBNs, names and the price family, the save and the delete check.
class GoodsRegister {
public:
    // Category codes of the tree's special nodes.
    static constexpr const char* AllGoods = "%";
    static constexpr const char* Unclassified = "??";
    static constexpr const char* PercentCategory = "@@";
    // Characters of the short spelling JP.
    static constexpr int ShortSpellingWidth = 20;

    explicit GoodsRegister(dm::TFormDM& module);

    data::Dataset& goods() { return m_goods; }
    PageState& pageState() { return m_page; }

    // The filter-field list: 全部, 编码, 条码, 名称, 简拼, the three attribute captions, 货位编号.
    QStringList searchFields() const;

    // Chooses the goods of a tree node (its code and caption) and shows page 1.
    bool selectCategory(const QString& code, const QString& nodeText);
    const QString& category() const { return m_category; }
    void setHideUnused(bool hide) { m_hideUnused = hide; }
    bool hidesUnused() const { return m_hideUnused; }
    void setFilter(const QString& fieldItem, const QString& text);
    // Loads a page (clamped to 1); pending changes are offered for saving first. False when the
    // user wanted the save and it failed.
    bool loadPage(int page);

    // For a window that opens its own pages in goods() (the goods picker): the tree node new rows
    // go into, without loading; and the entry rules, hooked once after the rows first opened.
    void setCategory(const QString& code, const QString& nodeText);
    void hookOpenedRows();

    // A new row at the end of the page, or a warning when the tree node cannot take goods.
    bool addRow();
    // Deletes the current row unless a document uses its code (then the message of the check);
    // the save checks again before it writes the deletion.
    bool removeCurrent();
    // Checks every row and writes the page in one transaction; needs the right SPTZ. Without
    // `announce` a success shows nothing. A saved page of a paged list counts its rows again.
    bool save(bool announce = true);
    // "简拼": the short spelling of every name of the page, written with the right and the
    // checks of the save.
    bool regenerateShortSpellings();
    bool mayClose() const;

    // "整行复制": remembers every field of the current row but the code.
    void copyRow();
    bool hasCopiedRow() const { return !m_copied.isEmpty(); }
    // "整行粘贴": writes the remembered values into the current row, the barcode included without
    // its question; the barcode and ISBN pairing runs, the prices are taken as they were.
    bool pasteRow();

    // The pickers of the attribute columns (2 or 3), the unit column, the gift-promotion scheme
    // and the last supplier, unfiltered; the chosen name (the scheme's and supplier's code) goes
    // into the current row. False when nothing was chosen.
    bool chooseAttribute(int attribute);
    bool chooseUnit();
    bool chooseScheme();
    bool chooseSupplier();
    // The name of the current row's gift-promotion scheme, empty without one.
    QString schemeName();
    // The commission rates may be changed only with the right TCTZ (asked silently).
    bool mayChangeCommissions();

    // Import mode: new rows only get their category and the in-use flag, however they are
    // appended (the Excel import appends to goods() itself), and the barcode and ISBN pairing
    // is off.
    void setImportMode(bool on);
    // After an import: every row with an ISBN but no barcode gets the barcode made from it,
    // then every row with a barcode but no ISBN the ISBN made from it.
    void pairImportedRows();

private:
    // After a load refused for a failed save: the filter and in-use choice of the rows shown.
    bool keepShownChoice();
    // The condition of the rows shown, with what counts it through the text index; `keys` gets
    // the text index's keys of the typed text (with the rest of the condition beside them).
    dm::SqlCondition pageCondition(KeysQuery& keys) const;
    QString nextGoodsCode(const QString& category, const QString& candidate);
    // The checks and steps every write of the page goes through.
    SaveSteps saveSteps();
    QString removalProblem(const QString& code);
    // Inside the save's transaction: a gift scheme put on a goods item that another program
    // deleted or gave another code since; the schemes named are held to the commit.
    QString goneScheme();
    void hookFields();
    void onNewRow();
    void hookLookups();
    bool pickCode(const QString& field, const QString& table, const QString& word,
                  const QString& filter);

    dm::TFormDM& m_module;
    data::Dataset m_goods;
    PriceFamily m_prices;
    GeneratedCodes m_generated;  // codes proposed for new rows
    RemovedCodes m_removed;      // codes of the rows deleted in the grid
    PageState m_page;
    QString m_category = QStringLiteral("%");
    QString m_nodeText = QStringLiteral("商品类别");
    bool m_hideUnused = false;
    QString m_filterField;
    QString m_filterText;
    struct Choice {
        QString filterField;
        QString filterText;
        bool hideUnused = false;
    } m_shown;  // what chose the rows shown
    bool m_importMode = false;
    bool m_hooked = false;
    bool m_pairing = false;  // barcode and ISBN do not trigger each other
    QList<std::pair<QString, QVariant>> m_copied;
};

}  // namespace masterdata
