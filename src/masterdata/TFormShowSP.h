#pragma once

#include "masterdata/MatchList.h"

#include <QVariantMap>

namespace masterdata {

// The goods match list "<<商品资料>>选择" over the caller's goods query ("dataset"), showing the
// price fields it lists ("priceFields") and beeping first when "beep" is set.
class TFormShowSP : public MatchList {
    Q_OBJECT

public:
    TFormShowSP(QWidget* owner, const QVariantMap& arguments);
};

}  // namespace masterdata
