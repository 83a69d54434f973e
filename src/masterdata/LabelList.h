#pragma once

#include "platform/data/Dataset.h"

#include <QString>

class QObject;
class QWidget;

namespace dm {
class TFormDM;
}

namespace print {
class ReportData;
}

namespace masterdata {

// The rules of the label list "商品条码打印": each operator's own lines of SP_TMDY (goods,
// barcode, number of labels), filled by hand, from a warehouse's stock or from a purchase
// receipt; in-store "20" barcodes for the goods; the copies the labels print from.
class LabelList {
public:
    explicit LabelList(dm::TFormDM& module);

    // The EAN-13 check digit of a 12-digit text; empty for any other text.
    static QString checkDigit(const QString& twelveDigits);
    // The in-store barcode of a goods code: "20", the code's first 10 characters padded on the
    // right with "0", and the check digit; the code itself when that is no 12-digit text.
    static QString inStoreBarcode(const QString& goodsCode);

    data::Dataset& lines() { return m_lines; }

    // Opens the operator's own list in line order.
    void open();

    // The extraction conditions: warehouse code, category code ("%" for all) and the tick box
    // "仅提取没有条码(即值为空)或条码是以20开头的商品".
    void setWarehouse(const QString& code) { m_warehouse = code; }
    const QString& warehouse() const { return m_warehouse; }
    void setCategory(const QString& code) { m_category = code; }
    void setOnlyInStoreBarcodes(bool on) { m_onlyInStore = on; }
    bool onlyInStoreBarcodes() const { return m_onlyInStore; }

    // A new line at the end, numbered after the others.
    void appendLine();
    // Deletes the current line (written with the next save); false on an empty list.
    bool removeCurrentLine();
    // The goods picker in multi-selection: the first code fills the current line, each further
    // one a new line after it. False when nothing was chosen.
    bool chooseGoods(QObject* owner = nullptr);
    // Appends a line for each goods item in stock in the warehouse (category and tick box
    // narrow the list); needs a warehouse. Answers the number of lines added, -1 without one.
    int extractFromStock();
    // Appends the ticked lines of a purchase receipt with their received quantities.
    int extractFromReceipt(const QString& receiptNumber);
    // After the question, gives every line the in-store barcode of its goods code, writes it
    // into the goods records and saves the list silently.
    bool generateBarcodes();

    // Numbers the lines 1..n and writes the list in one transaction.
    bool save(bool silent = false);
    // Asks before unsaved lines are dropped with the window; true when it may close.
    bool mayClose() const;
    // After the question, deletes every line and writes that.
    bool deleteAll();

    // The most labels one print makes, and the most one line may ask for.
    static constexpr int MaxLabels = 100000;

    // The labels as report lines: every line `SL` times (none for 0 or less). More than
    // MaxLabels in all are refused with a message and leave `copies` empty.
    bool fillLabels(data::Dataset& copies);
    // Saves silently, then prints the labels with the label format "SPTM": in its preview when
    // the format says so, else straight to the printer ("打印完成！"). `pdfFile` sends it there
    // instead. False when nothing was printed.
    bool print(QWidget* parent = nullptr, const QString& pdfFile = {});

private:
    void hookFields();
    // A typed goods code or barcode: the goods is looked up and fills the line.
    void goodsCodeTyped(const QString& text);
    // Fills the current line from the current row of a BM_SP query.
    void fillFromGoods(const data::Dataset& goods);
    bool needsWarehouse() const;
    int appendRows(const QString& sql, const QVariantList& params);
    double stockOf(const QString& goodsCode);

    dm::TFormDM& m_module;
    data::Dataset m_lines;
    QString m_warehouse;
    QString m_category = QStringLiteral("%");
    bool m_onlyInStore = true;
};

}  // namespace masterdata
