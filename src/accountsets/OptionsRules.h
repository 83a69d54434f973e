#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class QObject;

#include <optional>

namespace dm {
class TFormDM;
}

namespace accountsets {

// A typed number (a whole one when `whole`) from `low` to `high`; otherwise tells why in the
// words of the numeric boxes ("[<title>]的值[<typed>]不是合法的整数！", "…超出允许范围[low -
// high]！") and answers none.
std::optional<double> rangedNumber(const QString& title, const QString& typed, int low, int high,
                                   bool whole);

struct DecimalPlaceRow {
    int XH = 0;
    QString XM;
    std::optional<int> XSW;  // none: no value
    QString FW;
};

struct AccountRoleRow {
    int ID = 0;
    QString KMMC;
    QString KMBM;
};

struct PromotionPeriodRow {
    QDateTime QSSJ;
    QDateTime JZSJ;
    double ZK = 100;
    bool inUse = true;  // QY_FLAG
};

// The work of the account-set options apart from their widgets: the parameters of GG_XTBL, the
// decimal places, the accounting roles, the promotion periods and this computer's keys of
// Default.ini. Messages go through the Prompter.
class OptionsRules {
public:
    // The GG_XTBL columns the dialog edits; the 'T'/'F' ones are `flagColumns`.
    static const QStringList& parameterColumns();
    static const QStringList& flagColumns();
    // The [Public] and [POS] keys the dialog writes.
    static const QStringList& publicKeys();
    static const QStringList& posKeys();

    explicit OptionsRules(dm::TFormDM& dm);

    // Reads the tables and the keys (session values and the defaults where keys are missing);
    // the session's default supplier and customer go into the edited row when BM_WLDW has
    // them. Throws db::Error.
    void load();

    QMap<QString, QVariant> parameters;  // by GG_XTBL column; flags as bool
    QList<DecimalPlaceRow> decimalPlaces;
    QList<AccountRoleRow> accountRoles;
    QList<PromotionPeriodRow> promotionPeriods;
    QMap<QString, QString> publicValues;  // by [Public] key
    QMap<QString, bool> posValues;        // by [POS] key
    QString supplierName;
    QString customerName;

    // The accounting roles may be edited only while the account set is activated.
    bool rolesEditable() const;
    // A typed decimal place: empty (no value) or a whole number from 0 to 4. Otherwise tells
    // why and keeps the old value; answers whether it was taken.
    bool setDecimalPlaces(int row, const QString& typed);
    // A typed default supplier (or customer) code: looked up by code or short spelling among all
    // partners; none tells "无符合条件的供货商！" ("…客户！"), several are offered in the match
    // list. DEFAULT_GHS (DEFAULT_KH) and the name take the match, or become empty.
    void lookUpPartner(bool supplier, const QString& typed, QObject* owner = nullptr);
    // A new promotion period: ZK 100, from now to now, in use.
    PromotionPeriodRow newPromotionPeriod() const;
    // A typed start, end ("yyyy-MM-dd hh:mm:ss", the time may be left out) or discount (a
    // number from 0 to 100) of a promotion period. Otherwise tells why and keeps the old value;
    // answers whether it was taken.
    enum class PeriodField { Start, End, Discount };
    bool setPromotionPeriod(int row, PeriodField field, const QString& typed);
    // The text a period's start or end is shown and typed in.
    static QString periodTimeText(const QDateTime& time);

    // Every value the dialog edits, as text, so that two moments compare: whether something
    // was changed and not saved.
    QStringList editedValues() const;

    // The width of a text column of GG_XTBL as the account set's table declares it; 0: none.
    int textWidth(const QString& column) const;

    // Writes the keys of Default.ini, then the four tables in one transaction, the periods
    // numbered 1, 2, ... in their order; tells the outcome. Only what changed since `load` is
    // written; when another program changed the same since, nothing is and the edits stay.
    // A failure rolls the tables back; the keys stay written. A period that ends before it
    // starts, or a text longer than its column, is told and nothing is written.
    bool save();

private:
    struct Tables {
        QMap<QString, QVariant> parameters;
        QList<DecimalPlaceRow> decimalPlaces;
        QList<AccountRoleRow> accountRoles;
        QList<PromotionPeriodRow> promotionPeriods;
    };
    // The four tables as stored.
    Tables readTables() const;

    dm::TFormDM& m_dm;
    Tables m_asRead;  // as load (or the last save) found them
};

}  // namespace accountsets
