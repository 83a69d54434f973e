/*
 * Builds the columns and attribute captions that goods lists share.
 */
#include "masterdata/GoodsColumns.h"

#include "datamodule/Session.h"

namespace masterdata {

ui::GridColumn goodsColumn(const QString& field, const QString& title, bool editable, int width)
{
    ui::GridColumn column = ui::columnOf(field, title, width, !editable);
    if (editable)
        column.titleColor = Qt::blue;
    return column;
}

QString attributeCaption(const dm::Session& session, int attribute)
{
    // `attribute` counts from 0 and must lie within the session's captions; without a caption, 0
    // gives 属性1.
    const QString& caption = session.GoodsAttributeCaptions[std::size_t(attribute)];
    return caption.isEmpty() ? QStringLiteral("属性%1").arg(attribute + 1) : caption;
}

}  // namespace masterdata
