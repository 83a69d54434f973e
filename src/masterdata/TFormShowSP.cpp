/*
 * Unpacks a map of named arguments and leaves the list itself to MatchList. The dataset travels as
 * a QObject pointer; when the entry is absent or of another type, qobject_cast hands MatchList a
 * null dataset.
 */
#include "masterdata/TFormShowSP.h"

#include "datamodule/ui/GridSupport.h"
#include "platform/data/Dataset.h"
#include "platform/ui/grid/DataGrid.h"

#include <QApplication>

namespace masterdata {

TFormShowSP::TFormShowSP(QWidget* owner, const QVariantMap& arguments)
    : MatchList(QStringLiteral("<<商品资料>>选择"),
                qobject_cast<data::Dataset*>(
                    arguments.value(QStringLiteral("dataset")).value<QObject*>()),
                owner)
{
    setObjectName(QStringLiteral("FormShowSP"));
    const QString prices = arguments.value(QStringLiteral("priceFields")).toString();
    if (!prices.trimmed().isEmpty())
        dm::ShowPriceColumns(grid(), prices);
    // A missing entry reads as false, so no beep is heard.
    if (arguments.value(QStringLiteral("beep")).toBool())
        QApplication::beep();
}

}  // namespace masterdata
