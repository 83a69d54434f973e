#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace data {
class Dataset;
}

namespace masterdata {

// The goods ticked in a picker: their codes in the order they were ticked, with a set for the
// tick shown on every row, so ticks survive paging and filtering at any list size.
class GoodsSelection {
public:
    bool contains(const QString& code) const { return m_set.contains(code); }
    bool isEmpty() const { return m_codes.isEmpty(); }
    int size() const { return int(m_codes.size()); }
    const QStringList& codes() const { return m_codes; }

    // Ticks an unticked code (at the end) and unticks a ticked one; answers whether it is ticked.
    bool toggle(const QString& code);
    void add(const QString& code);
    void remove(const QString& code);
    // Ticks, in the given order, the codes not yet ticked.
    void addAll(const QStringList& codes);
    void removeAll(const QStringList& codes);
    void clear();

    // Gives a goods list (before it first opens) the tick field XZ, 'T' for a ticked BM.
    void showOn(data::Dataset& rows);
    // On a list shown so: the current row's tick toggled; every row of the list ticked in list
    // order ("全选") or unticked ("全撤"), back on the first row.
    void toggleCurrent(data::Dataset& rows);
    void tickAll(data::Dataset& rows);
    void untickAll(data::Dataset& rows);
    // The codes a picker hands back: the ticked ones, else the current row's (none when empty).
    QStringList chosen(const data::Dataset& rows, bool single) const;

private:
    static QStringList codesOf(const data::Dataset& rows);
    static void refresh(data::Dataset& rows);

    QStringList m_codes;
    QSet<QString> m_set;
};

}  // namespace masterdata
