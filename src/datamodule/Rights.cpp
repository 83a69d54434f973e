/*
 * Reads stored rights lists and composes SQL conditions whose operator values travel beside the
 * text as bound parameters. A quoted list is first split into whole codes, which serve both for
 * testing one right and for building the warehouse filter. Conditions are merged side by side:
 * text, values, index keys and the descriptions of failing rows are extended together, so the
 * placeholders of each text keep the order of its values.
 */
#include "datamodule/Rights.h"

namespace dm {

// Scans quote to quote, restarting after each closing quote so that the comma between items is
// never taken for a code: '01','02' gives 01 and 02. A pair with nothing between gives an empty
// code.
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

// A name without "_" comes back whole; one beginning with "_" gives an empty code.
QString DocumentTypeCode(const QString& type)
{
    const qsizetype cut = type.indexOf(QLatin1Char('_'));
    return cut < 0 ? type : type.left(cut);
}

// For "OK" the digit is 6, so approving documents of type XSD needs the item XSD6.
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

void AndCondition(SqlCondition& condition, const SqlCondition& part)
{
    // A part without text adds nothing, and its keys are not taken over either.
    if (part.text.isEmpty())
        return;
    // The parentheses keep an "or" inside one side from reaching into the other. With one side
    // empty the other is returned bare.
    const auto joined = [](const QString& text, const QString& more) {
        if (text.isEmpty() || more.isEmpty())
            return text + more;
        return QLatin1Char('(') + text + QStringLiteral(") and (") + more + QLatin1Char(')');
    };
    // The rows failing both sides: those failing the first side, and those meeting it that
    // fail the other, so that the parts stay apart; unknown when either side's are.
    const auto eitherFailing = [](const QString& text, const QVariantList& params,
                                  const QList<SqlPart>& failing, const QString& moreText,
                                  const QList<SqlPart>& moreFailing) {
        if (text.isEmpty())
            return moreFailing;
        if (moreText.isEmpty())
            return failing;
        // One side without such a form leaves the combined list incomplete, and rows counted from
        // it would be missed, so the whole result is empty.
        if (failing.isEmpty() || moreFailing.isEmpty())
            return QList<SqlPart>();
        // With A failing as a1 and B as b1 and b2, the result is a1, (A) and (b1), (A) and (b2).
        // The values of A precede those of each b, as their placeholders do.
        QList<SqlPart> either = failing;
        for (const SqlPart& p : moreFailing)
            either.append(
                {QLatin1Char('(') + text + QStringLiteral(") and (") + p.text + QLatin1Char(')'),
                 params + p.params});
        return either;
    };
    // Few rows meet both sides where few meet either.
    const auto eitherMeeting = [](const QString& text, const SqlPart& meeting,
                                  const QString& moreText, const SqlPart& moreMeeting) {
        if (text.isEmpty())
            return moreMeeting;
        if (moreText.isEmpty() || !meeting.text.isEmpty())
            return meeting;
        return moreMeeting;
    };
    // The part's keys win over keys the condition already has. Nothing is lost by that, because
    // the condition's whole text, not just its rest, moves beside the new keys.
    if (!part.keys.isEmpty()) {
        condition.keys = part.keys;
        condition.keysParams = part.keysParams;
        condition.keysCount = part.keysCount;
        condition.keysCountParams = part.keysCountParams;
        condition.keysTest = part.keysTest;
        condition.keysTestParams = part.keysTestParams;
        const QString beside = joined(condition.text, part.besideKeys);
        condition.besideKeysFailing =
            eitherFailing(condition.text, condition.params, condition.failing, part.besideKeys,
                          part.besideKeysFailing);
        condition.besideKeysFewMeeting = eitherMeeting(condition.text, condition.fewMeeting,
                                                       part.besideKeys, part.besideKeysFewMeeting);
        condition.besideKeys = beside;
        condition.besideKeysParams = condition.params + part.besideKeysParams;
    } else if (!condition.keys.isEmpty()) {
        // The failing rows and the estimate are worked out from the rest as it stood, so both come
        // before the rest and its values are extended.
        condition.besideKeysFailing =
            eitherFailing(condition.besideKeys, condition.besideKeysParams,
                          condition.besideKeysFailing, part.text, part.failing);
        condition.besideKeysFewMeeting = eitherMeeting(
            condition.besideKeys, condition.besideKeysFewMeeting, part.text, part.fewMeeting);
        condition.besideKeys = joined(condition.besideKeys, part.text);
        condition.besideKeysParams += part.params;
    }
    // This and the estimate need the condition's text and values without the part, so they must
    // precede the joining below.
    condition.failing =
        eitherFailing(condition.text, condition.params, condition.failing, part.text, part.failing);
    condition.fewMeeting =
        eitherMeeting(condition.text, condition.fewMeeting, part.text, part.fewMeeting);
    condition.text = joined(condition.text, part.text);
    condition.params += part.params;
    condition.textRows = db::bothRows(condition.textRows, part.textRows);
}

SqlCondition WarehouseCondition(const QString& warehouseRights, const QString& field,
                                const QString& conjunction)
{
    const QStringList codes = RightsCodes(warehouseRights);
    // An empty list matches no row at all, not even those stored under "%".
    if (codes.isEmpty())
        return {QStringLiteral(" %1 1=2 ").arg(conjunction), {}};
    SqlCondition condition;
    QStringList marks;
    for (const QString& code : codes) {
        marks << QStringLiteral("?");
        condition.params << code;
    }
    marks << QStringLiteral("?");
    // Compared by "in", the "%" is an ordinary value here and not a wildcard.
    condition.params << QStringLiteral("%");
    // Codes 01 and 02 with field CK and "and" give " and CK in (?,?,?)" with the values 01, 02 and
    // %. The field and conjunction enter as text, so they must come from code. For use as a part
    // in AndCondition the conjunction has to be empty, since that function writes its own "and".
    condition.text =
        QStringLiteral(" %1 %2 in (%3)").arg(conjunction, field, marks.join(QLatin1Char(',')));
    return condition;
}

}  // namespace dm
