#pragma once

#include "platform/ui/grid/GridColumn.h"

#include <QString>

namespace dm {
struct Session;
}

namespace masterdata {

// A grid column of a goods list; the editable ones have blue titles.
ui::GridColumn goodsColumn(const QString& field, const QString& title, bool editable, int width);
// The caption of the goods attribute SX0<attribute + 1>: the session's, or "属性<n>" without one.
QString attributeCaption(const dm::Session& session, int attribute);

}  // namespace masterdata
