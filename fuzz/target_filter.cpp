// Filter texts of grids and stored settings, over a few typed fields and rows.
#include "FuzzSupport.h"

#include "platform/data/DatasetError.h"
#include "platform/data/FilterExpression.h"

#include <QDateTime>

namespace {

// Compiles the input as a filter over six typed columns and, if that succeeds, evaluates it on
// three fixed rows. The compiler is handed resolve, which turns a field name into a type and a
// position in kColumns. The rows in the entry point list their values in that same order, so a
// column added or moved here must be added or moved there too. A DatasetError from compiling or
// matching is an accepted outcome.
struct Column {
    const char* name;
    data::FieldKind kind;
};

const Column kColumns[] = {{"BM", data::FieldKind::Text},     {"SL", data::FieldKind::Float},
                           {"XSW", data::FieldKind::Integer}, {"RQ", data::FieldKind::DateTime},
                           {"QY", data::FieldKind::Boolean},  {"BZ", data::FieldKind::Memo}};

// The comparison ignores case, so "bm" gives 0 and Text. An unknown name gives -1 and leaves *kind
// untouched, so the kind only has meaning when the result is not negative.
int resolve(const QString& name, data::FieldKind* kind)
{
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        if (name.compare(QLatin1String(kColumns[i].name), Qt::CaseInsensitive) == 0) {
            *kind = kColumns[i].kind;
            return i;
        }
    }
    return -1;
}

QByteArray repeated(const QByteArray& part, int times, const QByteArray& end = {})
{
    QByteArray out;
    // The full size is known up front, so the 200,000-term text below is built without regrowing.
    out.reserve(part.size() * times + end.size());
    for (int i = 0; i < times; ++i)
        out += part;
    return out + end;
}

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    return {{QStringLiteral("like"), "BZ like '%,SL,%' and (SL>0 or BM='01')"},
            {QStringLiteral("in"), "XSW in (1, 2, 3) or not QY = true"},
            {QStringLiteral("date"), "RQ >= #2026-03-05# and RQ < '2026-04-01 00:00:00'"},
            {QStringLiteral("null"), "[BM] is not null and SL <> null and XSW not in (0)"}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    const QByteArray term = "SL>1";
    // The numbers in the names describe the load: 6000 nested brackets, 50,000 stacked nots, and
    // 199,999 copies of "SL>1 and " plus a closing term, which makes 200,000 terms. The last one
    // holds 50,000 and-pairs joined by or, plus one term.
    return {{QStringLiteral("brackets-6000"), repeated("(", 6000) + term + repeated(")", 6000)},
            {QStringLiteral("not-50000"), repeated("not ", 50000, term)},
            {QStringLiteral("and-200000"), repeated(term + " and ", 199999, term)},
            {QStringLiteral("or-of-ands"), repeated(term + " and " + term + " or ", 50000, term)}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const auto filter =
            data::FilterExpression::compile(QString::fromUtf8(fuzz::bytesOf(data, size)), resolve);
        // One ordinary row, one with every field null, and one of edge values. The lowest int is
        // written as -2147483647 - 1 because 2147483648 does not fit an int literal, and "%_" puts
        // the wildcards of like into the data.
        const QVariant rows[][std::size(kColumns)] = {
            {QStringLiteral("01"), 2.5, 2, QDateTime(QDate(2026, 3, 5), QTime(9, 30)), true,
             QStringLiteral(",SL,DJ,")},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {QString(), -1e300, -2147483647 - 1, QDateTime(QDate(1, 1, 1), QTime(0, 0)), false,
             QStringLiteral("%_")}};
        for (const auto& row : rows)
            (void)filter->matches(row);
    } catch (const data::DatasetError&) {
    }
    return 0;
}
