#pragma once

#include <QString>
#include <QVariant>

namespace db {
class Database;
}

namespace dm {

// The goods row a barcode is typed into.
class GoodsRow {
public:
    virtual ~GoodsRow() = default;
    // The row's goods code (BM); empty for a row not yet given one.
    virtual QString code() const = 0;
    virtual bool hasField(const QString& name) const = 0;
    virtual void setField(const QString& name, const QVariant& value) = 0;
};

// The file of the optional barcode library named by the [Public] CodeBarStorage setting: a bare
// name lies in the home folder's "data/", a name without an extension gets ".db", and ".mdb" of
// older settings reads as ".db". Empty for an empty setting.
QString BarcodeLibraryPath(const QString& setting, const QString& programFolder);

// The check of a barcode typed into the goods register; true when it has handled the entry:
// - a row that has a code, whose barcode another goods item of goodsTable already has, asks
//   "该条码已被[<name>(<code>)]使用，您确信输入正确吗?" (Yes/No, No preselected); No refuses the
//   barcode and answers true;
// - a 13-character barcode found in the library (table CodeBar) fills every field of the row the
//   library row also has, the barcode included, and answers true.
// Otherwise false: the caller stores the barcode as typed. Every problem with the library (none
// set, no file, not a database, no such table) means "not found". Database errors on the goods
// table propagate as db::Error; a goodsTable that is not a plain name throws std::invalid_argument.
bool CheckBarcode(db::Database& database, GoodsRow& row, const QString& goodsTable,
                  const QString& barcode, const QString& libraryPath);

}  // namespace dm
