/*
 * Compiles a filter text into a list of nodes and tests rows against it with three-valued logic.
 * compile() runs a FilterParser, which resolves field names to row positions, converts literals to
 * the kind of the field they meet, and appends its nodes to the expression. matches() then walks
 * the nodes from the root with evaluate(), using no names and no parsing. Since positions are
 * fixed at compile time, a changed field order needs a new compile. Errors in the text surface as
 * DatasetError from compile().
 */
#include "platform/data/FilterExpression.h"

#include "platform/data/DatasetError.h"
#include "platform/data/Values_p.h"

namespace data {

namespace {

enum class Token { End, Name, Text, Number, Date, LParen, RParen, Comma, Compare };

struct Lexeme {
    Token type = Token::End;
    QString text;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

}  // namespace

// Recursive descent with one token of lookahead. Each parse method starts with its first token
// already in m_token and leaves there the first token after its part. parseOr() calls parseAnd(),
// that calls parseNot(), and that calls parseCondition(), which sets the precedence. The methods
// down to parseCondition() return the index of their node; children are added before the node that
// refers to them.
class FilterParser {
public:
    FilterParser(const QString& text, const FilterExpression::FieldResolver& resolve,
                 FilterExpression& out)
        : m_text(text), m_resolve(resolve), m_out(out)
    {
        advance();
    }

    int parse()
    {
        const int root = parseOr();
        // parseOr() stops at the first token it can't use. In "A = 1 B = 2" that is B, and without
        // this check the rest would be dropped silently.
        if (m_token.type != Token::End)
            fail(QStringLiteral("多余的内容[%1]").arg(m_token.text));
        return root;
    }

private:
    using Op = FilterExpression::Op;
    using Node = FilterExpression::Node;
    using Operand = FilterExpression::Operand;

    [[noreturn]] void fail(const QString& why) const
    {
        throw DatasetError(QStringLiteral("过滤条件[%1]有误：%2").arg(m_text, why));
    }

    bool isKeyword(const char* word) const
    {
        return m_token.type == Token::Name &&
               m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void advance()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n && m_text[m_pos].isSpace())
            ++m_pos;
        m_token = Lexeme();
        if (m_pos >= n)
            return;
        const QChar c = m_text[m_pos];
        if (c == u'\'' || c == u'"') {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= n)
                    fail(QStringLiteral("引号没有结束"));
                if (m_text[m_pos] == c) {
                    // A doubled quote stands for one: 'it''s' gives it's. The other kind of quote
                    // needs no doubling.
                    if (m_pos + 1 < n && m_text[m_pos + 1] == c) {
                        value += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_text[m_pos++];
            }
            m_token = {Token::Text, value};
        } else if (c == u'#') {
            const qsizetype end = m_text.indexOf(u'#', m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("日期没有结束"));
            // Only cut out here; shape() converts the text once the field it is compared with is
            // known.
            m_token = {Token::Date, m_text.mid(m_pos + 1, end - m_pos - 1)};
            m_pos = end + 1;
        } else if (c == u'[') {
            const qsizetype end = m_text.indexOf(u']', m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("字段名没有结束"));
            m_token = {Token::Name, m_text.mid(m_pos + 1, end - m_pos - 1)};
            m_token.text.prepend(QChar(0));  // a bracketed name is never a keyword
            m_pos = end + 1;
        } else if (c == u'(' || c == u')' || c == u',') {
            m_token = {c == u'(' ? Token::LParen : c == u')' ? Token::RParen : Token::Comma, c};
            ++m_pos;
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            QString op(c);
            ++m_pos;
            if (m_pos < n && (m_text[m_pos] == u'=' || (c == u'<' && m_text[m_pos] == u'>'))) {
                op += m_text[m_pos];
                ++m_pos;
            }
            if (op == QLatin1String("!"))
                fail(QStringLiteral("不认识的符号[!]"));
            m_token = {Token::Compare, op};
        } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && m_pos + 1 < n &&
                                   (m_text[m_pos + 1].isDigit() || m_text[m_pos + 1] == u'.'))) {
            const qsizetype start = m_pos++;
            while (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.' ||
                                 m_text[m_pos] == u'e' || m_text[m_pos] == u'E'))
                ++m_pos;
            m_token = {Token::Number, m_text.mid(start, m_pos - start)};
        } else if (isNameChar(c)) {
            const qsizetype start = m_pos;
            while (m_pos < n && isNameChar(m_text[m_pos]))
                ++m_pos;
            m_token = {Token::Name, m_text.mid(start, m_pos - start)};
        } else {
            fail(QStringLiteral("不认识的符号[%1]").arg(c));
        }
    }

    int add(Node node)
    {
        // Nodes refer to each other by index because push_back may move the vector's contents.
        m_out.m_nodes.push_back(std::move(node));
        return int(m_out.m_nodes.size()) - 1;
    }

    // A chain of terms joined by one operator, kept flat so that long chains need no deep stack.
    template <typename Parse>
    int parseChain(const char* keyword, Op op, Parse parseTerm)
    {
        // "A=1 or B=2 or C=3" becomes one Or node with three terms; a single term is handed up
        // without a node around it.
        const int first = (this->*parseTerm)();
        if (!isKeyword(keyword))
            return first;
        Node node;
        node.op = op;
        node.terms.push_back(first);
        while (isKeyword(keyword)) {
            advance();
            node.terms.push_back((this->*parseTerm)());
        }
        return add(std::move(node));
    }

    // The loosest operator: "A=1 or B=2 and C=3" means A=1 or (B=2 and C=3).
    int parseOr() { return parseChain("or", Op::Or, &FilterParser::parseAnd); }

    int parseAnd() { return parseChain("and", Op::And, &FilterParser::parseNot); }

    // Brackets and "not" nest; each level is one more frame while parsing and evaluating.
    void enter()
    {
        // Counts the levels open at the moment, not brackets in total: "(A=1) and (B=2)" reaches
        // 1, not 2.
        if (++m_depth > FilterExpression::MaxDepth)
            fail(QStringLiteral("括号或 not 嵌套超过%1层").arg(FilterExpression::MaxDepth));
    }

    int parseNot()
    {
        // Binds tighter than and: "not A=1 and B=2" negates A=1 only.
        if (isKeyword("not")) {
            advance();
            enter();
            Node node;
            node.op = Op::Not;
            node.left = parseNot();
            --m_depth;
            return add(std::move(node));
        }
        // Brackets group conditions, not operands, so "(A) = 1" fails inside them. They add no
        // node of their own: the inner index goes up as it is.
        if (m_token.type == Token::LParen) {
            advance();
            enter();
            const int inner = parseOr();
            if (m_token.type != Token::RParen)
                fail(QStringLiteral("缺少右括号"));
            advance();
            --m_depth;
            return inner;
        }
        return parseCondition();
    }

    Operand parseOperand()
    {
        Operand operand;
        switch (m_token.type) {
            case Token::Name: {
                // null, true and false are keywords here; a field of such a name has to be written
                // in square brackets, as [null].
                if (isKeyword("null")) {
                    operand.literal = QVariant();
                    break;
                }
                if (isKeyword("true") || isKeyword("false")) {
                    operand.literal = isKeyword("true");
                    operand.kind = FieldKind::Boolean;
                    break;
                }
                QString name = m_token.text;
                // Takes off the mark advance() puts before a bracketed name, so the resolver gets
                // the plain name.
                if (!name.isEmpty() && name.at(0) == QChar(0))
                    name.remove(0, 1);
                FieldKind kind = FieldKind::Text;
                operand.field = m_resolve(name, &kind);
                if (operand.field < 0)
                    fail(QStringLiteral("没有字段[%1]").arg(name));
                operand.kind = kind;
                break;
            }
            case Token::Text:
                operand.literal = m_token.text;
                break;
            case Token::Date:
                operand.literal = m_token.text;
                operand.kind = FieldKind::DateTime;
                break;
            case Token::Number: {
                bool ok = false;
                const double value = m_token.text.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("[%1]不是数字").arg(m_token.text));
                operand.literal = value;
                operand.kind = FieldKind::Float;
                break;
            }
            default:
                fail(QStringLiteral("缺少字段名或值"));
        }
        advance();
        return operand;
    }

    // A literal compared with a field takes the field's kind.
    void shape(Operand& literal, const Operand& other)
    {
        // Acts only on a literal facing a field; nulls and other pairs stay as they are. '5'
        // against an Integer field becomes the whole number 5 here, once, and text that can't
        // convert fails while compiling instead of at each row.
        if (literal.field >= 0 || other.field < 0 || literal.literal.isNull())
            return;
        bool ok = false;
        QVariant value = values::convert(literal.literal, other.kind, &ok);
        if (!ok)
            fail(QStringLiteral("[%1]不能与字段比较").arg(values::text(literal.literal)));
        literal.literal = value;
        literal.kind = other.kind;
    }

    int parseCondition()
    {
        Operand a = parseOperand();
        Node node;
        node.op = Op::Equal;
        bool negate = false;
        if (isKeyword("is")) {
            advance();
            if (isKeyword("not")) {
                negate = true;
                advance();
            }
            if (!isKeyword("null"))
                fail(QStringLiteral("is 后面应是 null"));
            advance();
            node.op = negate ? Op::IsNotNull : Op::IsNull;
            node.a = a;
            return add(std::move(node));
        }
        // This not follows the operand, as in "A not in (1, 2)"; one before a condition is taken
        // by parseNot().
        if (isKeyword("not")) {
            negate = true;
            advance();
        }
        if (isKeyword("like")) {
            advance();
            if (m_token.type != Token::Text)
                fail(QStringLiteral("like 后面应是引号中的样式"));
            node.op = negate ? Op::NotLike : Op::Like;
            node.a = a;
            // Folded once here, since evaluate() hands the pattern to values::like() for each row
            // as it stands.
            node.pattern = m_token.text.toCaseFolded();
            advance();
            return add(std::move(node));
        }
        if (isKeyword("in")) {
            advance();
            if (m_token.type != Token::LParen)
                fail(QStringLiteral("in 后面应是括号"));
            advance();
            node.op = negate ? Op::NotIn : Op::In;
            node.a = a;
            for (;;) {
                // At least one value is needed: for "in ()" parseOperand() meets the closing
                // bracket and fails.
                Operand item = parseOperand();
                if (item.field >= 0)
                    fail(QStringLiteral("in 的列表只能是值"));
                shape(item, a);
                node.list.push_back(item.literal);
                if (m_token.type == Token::Comma) {
                    advance();
                    continue;
                }
                if (m_token.type != Token::RParen)
                    fail(QStringLiteral("缺少右括号"));
                advance();
                break;
            }
            return add(std::move(node));
        }
        if (negate)
            fail(QStringLiteral("not 后面应是 like 或 in"));
        if (m_token.type != Token::Compare)
            fail(QStringLiteral("缺少比较符号"));
        // Copied, because the next advance() replaces m_token.
        const QString op = m_token.text;
        advance();
        Operand b = parseOperand();
        // As a plain comparison a null side would make evaluate() answer Unknown for every row, so
        // these signs become null tests. NULL on the left, or after a sign such as <, stays a
        // comparison and matches no row.
        if (b.field < 0 && b.literal.isNull() && a.field >= 0 &&
            (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("!="))) {
            // "FIELD = NULL" as the original's filters allowed.
            node.op = op == QLatin1String("=") ? Op::IsNull : Op::IsNotNull;
            node.a = a;
            return add(std::move(node));
        }
        // At most one of the two calls acts, so the field may stand on either side: "5 < QTY"
        // turns the 5 into QTY's kind.
        shape(a, b);
        shape(b, a);
        if (op == QLatin1String("="))
            node.op = Op::Equal;
        else if (op == QLatin1String("<>") || op == QLatin1String("!="))
            node.op = Op::NotEqual;
        else if (op == QLatin1String("<"))
            node.op = Op::Less;
        else if (op == QLatin1String(">"))
            node.op = Op::Greater;
        else if (op == QLatin1String("<="))
            node.op = Op::LessEqual;
        else if (op == QLatin1String(">="))
            node.op = Op::GreaterEqual;
        else
            fail(QStringLiteral("不认识的符号[%1]").arg(op));
        node.a = a;
        node.b = b;
        return add(std::move(node));
    }

    // References to the arguments of compile(), so the parser must not outlive that call.
    const QString& m_text;
    const FilterExpression::FieldResolver& m_resolve;
    FilterExpression& m_out;
    qsizetype m_pos = 0;
    int m_depth = 0;
    Lexeme m_token;
};

std::unique_ptr<FilterExpression> FilterExpression::compile(const QString& text,
                                                            const FieldResolver& resolve)
{
    std::unique_ptr<FilterExpression> expression(new FilterExpression);
    FilterParser parser(text, resolve, *expression);
    // The root is known only once everything is parsed. If parsing throws, the unique_ptr frees
    // the half-built expression. Empty text throws too, as parseOperand() finds no operand.
    expression->m_root = parser.parse();
    return expression;
}

FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const QVariant* row) const
{
    // Unknown counts as no match: a row with a null QTY passes neither "QTY = 5" nor "not QTY =
    // 5". The row array must cover every position the resolver returned.
    return m_root < 0 || evaluate(m_root, row) == Truth::True;
}

FilterExpression::Truth FilterExpression::evaluate(int index, const QVariant* row) const
{
    const Node& node = m_nodes[std::size_t(index)];
    auto valueOf = [row](const Operand& o) -> const QVariant& {
        return o.field >= 0 ? row[o.field] : o.literal;
    };
    auto truth = [](bool value) { return value ? Truth::True : Truth::False; };
    switch (node.op) {
        case Op::And:
        case Op::Or: {
            // False beats unknown beats true for and; true beats unknown beats false for or.
            const Truth decides = node.op == Op::And ? Truth::False : Truth::True;
            Truth result = node.op == Op::And ? Truth::True : Truth::False;
            for (const int term : node.terms) {
                const Truth each = evaluate(term, row);
                if (each == decides)
                    return decides;
                // Unknown is only remembered, as a later term may still decide: Unknown and False
                // is False, Unknown or True is True.
                if (each == Truth::Unknown)
                    result = Truth::Unknown;
            }
            return result;
        }
        case Op::Not: {
            const Truth inner = evaluate(node.left, row);
            return inner == Truth::Unknown ? inner : truth(inner == Truth::False);
        }
        case Op::IsNull:
            return truth(valueOf(node.a).isNull());
        case Op::IsNotNull:
            return truth(!valueOf(node.a).isNull());
        case Op::Like:
        case Op::NotLike: {
            const QVariant& value = valueOf(node.a);
            if (value.isNull())
                return Truth::Unknown;
            const bool hit =
                value.typeId() == QMetaType::QString
                    ? values::like(*static_cast<const QString*>(value.constData()), node.pattern)
                    : values::like(values::text(value), node.pattern);
            return truth(node.op == Op::Like ? hit : !hit);
        }
        case Op::In:
        case Op::NotIn: {
            const QVariant& value = valueOf(node.a);
            // Unknown for the negated form as well, so "not like" and "not in" leave out rows with
            // null just as "like" and "in" do.
            if (value.isNull())
                return Truth::Unknown;
            bool hit = false;
            for (const QVariant& item : node.list)
                if (values::compare(value, item, node.a.kind) == 0) {
                    hit = true;
                    break;
                }
            return truth(node.op == Op::In ? hit : !hit);
        }
        // The comparison signs go on to the second switch, after the null test they share.
        default:
            break;
    }
    const QVariant& a = valueOf(node.a);
    const QVariant& b = valueOf(node.b);
    if (a.isNull() || b.isNull())
        return Truth::Unknown;
    // With a field on both sides the left one's kind rules the comparison; with one field it is
    // that field's kind, which shape() has already given to the literal.
    const FieldKind kind = node.a.field >= 0 ? node.a.kind : node.b.kind;
    const int order = values::compare(a, b, kind);
    switch (node.op) {
        case Op::Equal:
            return truth(order == 0);
        case Op::NotEqual:
            return truth(order != 0);
        case Op::Less:
            return truth(order < 0);
        case Op::Greater:
            return truth(order > 0);
        case Op::LessEqual:
            return truth(order <= 0);
        case Op::GreaterEqual:
            return truth(order >= 0);
        default:
            return Truth::False;
    }
}

}  // namespace data
