#pragma once

#include "platform/data/Dataset.h"

#include <QString>

namespace dm {
class TFormDM;
}

namespace masterdata {

// The rules of the goods search TFormSearchSP: a goods item looked up by code (barcode and short
// spelling too for a typed text), then found line by line in the caller's document lines (a
// goods column SPBM), from the start or after the current line.
class GoodsSearch {
public:
    GoodsSearch(dm::TFormDM& module, data::Dataset& lines, int mode);

    bool stocktake() const { return m_mode == 1; }
    const QString& code() const { return m_code; }
    const QString& name() const { return m_name; }
    bool fromStart() const { return m_fromStart; }
    // "从开始处搜索[&S]" before a search from the start, else "搜索下一处[&N]".
    QString buttonCaption() const;
    data::Dataset& lines() { return m_lines; }

    // The code box was edited: the name goes and the next search starts from the first line.
    void codeEdited();
    // Looks a text up (typed: by barcode and short spelling too); several goods open the match
    // list. Nothing found: "无符合条件的商品！" and the code is emptied. False when no goods item
    // was taken. In stocktake mode a search from the start follows a taken goods item.
    bool lookUp(const QString& text, bool typed);
    // The goods picker for one goods item, then its lookup by code alone.
    bool pick();
    // Moves the lines to the next line of the goods; answers whether one was found. Without a
    // code, "请先选择商品！".
    bool search();

private:
    dm::TFormDM& m_module;
    data::Dataset& m_lines;
    data::Dataset m_goods;
    int m_mode;
    QString m_code;
    QString m_name;
    bool m_fromStart = true;
};

}  // namespace masterdata
