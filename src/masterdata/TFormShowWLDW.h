#pragma once

#include "masterdata/MatchList.h"

#include <QVariantMap>

namespace masterdata {

// The partner match list "<<往来单位>>选择" over the caller's partner query ("dataset").
class TFormShowWLDW : public MatchList {
    Q_OBJECT

public:
    TFormShowWLDW(QWidget* owner, const QVariantMap& arguments);
};

}  // namespace masterdata
