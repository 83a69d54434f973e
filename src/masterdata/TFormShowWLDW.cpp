/*
 * Passes the caller's dataset from the argument map to MatchList, which does the rest; an absent
 * entry or another type arrives there as null.
 */
#include "masterdata/TFormShowWLDW.h"

#include "platform/data/Dataset.h"

namespace masterdata {

TFormShowWLDW::TFormShowWLDW(QWidget* owner, const QVariantMap& arguments)
    : MatchList(QStringLiteral("<<往来单位>>选择"),
                qobject_cast<data::Dataset*>(
                    arguments.value(QStringLiteral("dataset")).value<QObject*>()),
                owner)
{
    setObjectName(QStringLiteral("FormShowWLDW"));
}

}  // namespace masterdata
