#pragma once

#include "platform/data/Field.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace data {

// A compiled filter text such as "FW like '%,SL,%' and (XSW>0 or BM='01')". Literals are
// converted to the kind of the field they are compared with once, when compiling, so checking
// a row allocates nothing for the usual filters.
class FilterExpression {
public:
    // Index and kind of a field by name; index -1 when there is none.
    using FieldResolver = std::function<int(const QString& name, FieldKind* kind)>;

    // Brackets and "not" nested deeper than this are refused: nobody types that many.
    static constexpr int MaxDepth = 100;

    // Throws DatasetError naming the problem (unknown field, bad literal, syntax, nesting).
    static std::unique_ptr<FilterExpression> compile(const QString& text,
                                                     const FieldResolver& resolve);
    ~FilterExpression();

    // The row's values in field order.
    bool matches(const QVariant* row) const;

    struct Operand {
        int field = -1;  // a field, or -1 for the literal
        FieldKind kind = FieldKind::Text;
        QVariant literal;
    };
    enum class Op {
        And,
        Or,
        Not,
        Equal,
        NotEqual,
        Less,
        Greater,
        LessEqual,
        GreaterEqual,
        Like,
        NotLike,
        IsNull,
        IsNotNull,
        In,
        NotIn
    };
    struct Node {
        Op op = Op::And;
        int left = -1;           // the child node of not
        std::vector<int> terms;  // the child nodes of and/or, in order
        Operand a;
        Operand b;
        QString pattern;             // like: case-folded
        std::vector<QVariant> list;  // in: literals of the field's kind
    };

private:
    FilterExpression() = default;
    // SQL's three values: a comparison with null is unknown, and so is "not unknown".
    enum class Truth { False, True, Unknown };
    Truth evaluate(int node, const QVariant* row) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
    friend class FilterParser;
};

}  // namespace data
