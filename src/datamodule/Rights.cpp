#include "datamodule/Rights.h"

namespace dm {

QStringList RightsCodes(const QString& list)
{
    QStringList codes;
    qsizetype open = list.indexOf(QLatin1Char('\''));
    while (open >= 0) {
        const qsizetype close = list.indexOf(QLatin1Char('\''), open + 1);
        if (close < 0)
            break;
        codes << list.mid(open + 1, close - open - 1);
        open = list.indexOf(QLatin1Char('\''), close + 1);
    }
    return codes;
}

bool RightsListGrants(const QString& list, const QString& code)
{
    return RightsCodes(list).contains(code);
}

QString DocumentTypeCode(const QString& type)
{
    const qsizetype cut = type.indexOf(QLatin1Char('_'));
    return cut < 0 ? type : type.left(cut);
}

std::optional<DocumentAction> DocumentActionOf(const QString& word)
{
    static const struct {
        const char* word;
        char digit;
        const char16_t* rightName;
    } actions[] = {
        {"See", '1', u"查看权"},
        {"Add", '2', u"新增权"},
        {"Delete", '3', u"删除权"},
        {"Export", '4', u"导出权"},
        {"Print", '5', u"打印权"},
        {"OK", '6', u"审核权"},
        {"Not OK", '7', u"反审权(取消审核权)"},
    };
    for (const auto& a : actions)
        if (word == QLatin1String(a.word))
            return DocumentAction{QLatin1Char(a.digit), QString::fromUtf16(a.rightName)};
    return std::nullopt;
}

SqlCondition WarehouseCondition(const QString& warehouseRights, const QString& field,
                                const QString& conjunction)
{
    const QStringList codes = RightsCodes(warehouseRights);
    if (codes.isEmpty())
        return {QStringLiteral(" %1 1=2 ").arg(conjunction), {}};
    SqlCondition condition;
    QStringList marks;
    for (const QString& code : codes) {
        marks << QStringLiteral("?");
        condition.params << code;
    }
    marks << QStringLiteral("?");
    condition.params << QStringLiteral("%");
    condition.text =
        QStringLiteral(" %1 %2 in (%3)").arg(conjunction, field, marks.join(QLatin1Char(',')));
    return condition;
}

}  // namespace dm
