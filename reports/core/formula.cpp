/*
 * Turns a selection formula typed as text into an SQL condition with bound values, and into words
 * for a reader. SelectionFormula::parse gives the text to a Parser, which pulls tokens one at a
 * time from a Lexer and builds a tree of FormulaNode, with comparisons as leaves and 'and' as
 * inner nodes. Names and types are checked against the schema during the parse, so toSql and
 * describe walk the tree without checking again. A mistake ends the parse with a FormulaError
 * whose position counts from 1, whereas token positions count from 0. A blank formula has no tree,
 * and both walks then give empty text.
 */
#include "formula.h"
#include "formats.h"

#include <QDate>
#include <map>
#include <vector>

namespace qm::report {
namespace {

// A whole {table.field} is one Field token, so braces and the dot have no kinds of their own.
// Operators and words that the language refuses have none either, since the Lexer throws on them.
enum class Tok { End, Field, Text, GreaterEq, LessEq, LParen, RParen, Comma, Number, And, In, To, Date };

// A default Token is the end marker, which is what the Lexer returns once the text is used up.
struct Token {
    Tok kind = Tok::End;
    int pos = 0;   // 0-based
    QString text;  // Text: the value; Number: the digits
    QString table; // Field
    QString field; // Field
};

const QString kKnows = QStringLiteral("a selection formula is made of fields written {table.field}, text in single quotes, "
                                      "'in ... to ...', '>=', '<=', 'and' and date(year, month, day)");

// Plain ASCII ranges on purpose of the check: an accented letter, which QChar::isLetter would
// accept, cannot start or continue a name.
bool isIdentStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || c == QLatin1Char('_');
}
bool isIdentChar(QChar c) { return isIdentStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Accepts ORDER_1 but not 1ORDER, "A B" or an empty string, so a field written with nothing on one
// side of the dot is refused.
bool isIdent(const QString &s)
{
    if (s.isEmpty() || !isIdentStart(s[0]))
        return false;
    for (QChar c : s)
        if (!isIdentChar(c))
            return false;
    return true;
}

// An unprintable character would be invisible in the message, so its code is shown instead:
// character 27 is hex 1b, padded to 001b and upper-cased to U+001B.
QString shown(QChar c)
{
    if (c.isPrint())
        return QStringLiteral("'%1'").arg(c);
    return QStringLiteral("U+%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
}

// Splits the formula from left to right, one token per call to next, with m_i at the first unread
// character. It keeps a reference to the text, so the string must outlive it.
class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    Token next()
    {
        const int n = int(m_s.size());
        while (m_i < n && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        // Taken after the blanks are skipped, so that an error points at the token and not at the
        // space before it.
        t.pos = m_i;
        if (m_i >= n)
            return t;
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('{'))
            return field();
        if (c == QLatin1Char('\''))
            return text();
        // Only the two-character forms are operators. A lone '>' or '<' is refused, and '<>' is
        // tested separately so that the message quotes the operator in full.
        if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            const bool ge = c == QLatin1Char('>');
            if (m_i + 1 < n && m_s[m_i + 1] == QLatin1Char('=')) {
                m_i += 2;
                t.kind = ge ? Tok::GreaterEq : Tok::LessEq;
                return t;
            }
            if (!ge && m_i + 1 < n && m_s[m_i + 1] == QLatin1Char('>'))
                throw FormulaError(t.pos + 1, QStringLiteral("the operator '<>' is not supported; use >=, <= or in ... to ..."));
            throw FormulaError(t.pos + 1, QStringLiteral("the operator '%1' is not supported; use >=, <= or in ... to ...").arg(c));
        }
        // The message quotes both characters of '==' or '!=', but just one when no '=' follows.
        if (c == QLatin1Char('=') || c == QLatin1Char('!'))
            throw FormulaError(t.pos + 1, QStringLiteral("the operator '%1' is not supported; use >=, <= or in ... to ...")
                                              .arg(m_s.mid(m_i, (m_i + 1 < n && m_s[m_i + 1] == QLatin1Char('=')) ? 2 : 1)));
        if (c == QLatin1Char('(')) {
            ++m_i;
            t.kind = Tok::LParen;
            return t;
        }
        if (c == QLatin1Char(')')) {
            ++m_i;
            t.kind = Tok::RParen;
            return t;
        }
        if (c == QLatin1Char(',')) {
            ++m_i;
            t.kind = Tok::Comma;
            return t;
        }
        if (c == QLatin1Char('}'))
            throw FormulaError(t.pos + 1, QStringLiteral("a closing brace '}' without an opening brace '{'"));
        if (c == QLatin1Char('"'))
            throw FormulaError(t.pos + 1, QStringLiteral("text is written between single quotes ('...'), not double quotes"));
        // Numbers are unsigned runs of digits. In 12.5 the token is 12, and the dot then fails as
        // an unexpected character on the next call.
        if (isDigit(c)) {
            while (m_i < n && isDigit(m_s[m_i]))
                ++m_i;
            t.kind = Tok::Number;
            t.text = m_s.mid(t.pos, m_i - t.pos);
            return t;
        }
        // The whole word is read before it is compared, so "total" is an unknown word and not 'to'
        // followed by "tal". Keywords match in any case, while the error quotes the word as it was
        // typed.
        if (isIdentStart(c)) {
            while (m_i < n && isIdentChar(m_s[m_i]))
                ++m_i;
            const QString w = m_s.mid(t.pos, m_i - t.pos).toLower();
            if (w == QLatin1String("and"))
                t.kind = Tok::And;
            else if (w == QLatin1String("in"))
                t.kind = Tok::In;
            else if (w == QLatin1String("to"))
                t.kind = Tok::To;
            else if (w == QLatin1String("date"))
                t.kind = Tok::Date;
            else if (w == QLatin1String("or"))
                throw FormulaError(t.pos + 1, QStringLiteral("'or' is not supported; conditions can only be joined with 'and'"));
            else if (w == QLatin1String("not"))
                throw FormulaError(t.pos + 1, QStringLiteral("'not' is not supported"));
            else
                throw FormulaError(
                    t.pos + 1, QStringLiteral("the word '%1' is not known; %2").arg(m_s.mid(t.pos, m_i - t.pos).left(40), kKnows));
            return t;
        }
        throw FormulaError(t.pos + 1, QStringLiteral("the character %1 is not expected here; %2").arg(shown(c), kKnows));
    }

private:
    Token field()
    {
        Token t;
        t.pos = m_i;
        const int n = int(m_s.size());
        int j = m_i + 1;
        // Stopping at a second '{' as well puts the error on the field that lacks its brace: in
        // "{A.B in {C.D}" it is reported at position 1.
        while (j < n && m_s[j] != QLatin1Char('}') && m_s[j] != QLatin1Char('{'))
            ++j;
        if (j >= n || m_s[j] == QLatin1Char('{'))
            throw FormulaError(t.pos + 1, QStringLiteral("the field starting here has no closing brace '}'"));
        const QString inner = m_s.mid(m_i + 1, j - m_i - 1);
        m_i = j + 1;
        // The split is at the first dot, so {a.b.c} gives the field "b.c", which isIdent refuses.
        // Blanks inside the braces are refused in the same way.
        const int dot = int(inner.indexOf(QLatin1Char('.')));
        if (inner.isEmpty())
            throw FormulaError(t.pos + 1, QStringLiteral("the braces name no field; a field is written {table.field}"));
        if (dot < 0)
            throw FormulaError(t.pos + 1,
                               QStringLiteral("'{%1}' names no table; a field is written {table.field}").arg(inner.left(40)));
        t.table = inner.left(dot);
        t.field = inner.mid(dot + 1);
        if (!isIdent(t.table) || !isIdent(t.field))
            throw FormulaError(t.pos + 1,
                               QStringLiteral("'{%1}' is not a field name; a field is written {table.field}").arg(inner.left(40)));
        t.kind = Tok::Field;
        return t;
    }

    // Reads up to a single closing quote; a doubled quote stands for one quote in the value.
    // 'O''Brien' gives O'Brien, and two quotes with nothing between them give an empty text.
    // Braces and keywords inside the quotes are ordinary characters.
    Token text()
    {
        Token t;
        t.pos = m_i;
        const int n = int(m_s.size());
        int j = m_i + 1;
        QString value;
        for (;;) {
            if (j >= n)
                throw FormulaError(t.pos + 1, QStringLiteral("the text starting here has no closing quote"));
            if (m_s[j] == QLatin1Char('\'')) {
                if (j + 1 < n && m_s[j + 1] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    j += 2;
                    continue;
                }
                break;
            }
            value += m_s[j++];
        }
        m_i = j + 1;
        t.kind = Tok::Text;
        t.text = value;
        return t;
    }

    const QString &m_s;
    int m_i = 0;
};

// Names a token for the "not ..." part of parser messages. Long texts and numbers are cut so that
// one huge token cannot fill the message.
QString tokenName(const Token &t)
{
    switch (t.kind) {
    case Tok::End:
        return QStringLiteral("the end of the formula");
    case Tok::Field:
        return QStringLiteral("the field {%1.%2}").arg(t.table, t.field);
    case Tok::Text:
        return QStringLiteral("the text '%1'").arg(t.text.left(40));
    case Tok::GreaterEq:
        return QStringLiteral("'>='");
    case Tok::LessEq:
        return QStringLiteral("'<='");
    case Tok::LParen:
        return QStringLiteral("'('");
    case Tok::RParen:
        return QStringLiteral("')'");
    case Tok::Comma:
        return QStringLiteral("','");
    case Tok::Number:
        return QStringLiteral("the number %1").arg(t.text.left(20));
    case Tok::And:
        return QStringLiteral("'and'");
    case Tok::In:
        return QStringLiteral("'in'");
    case Tok::To:
        return QStringLiteral("'to'");
    case Tok::Date:
        return QStringLiteral("'date'");
    }
    return {};
}

struct Value {
    bool isDate = false;
    QString text; // text, or ISO date
    // Counts from 1, ready for FormulaError, unlike Token::pos.
    int pos = 0;
};

// The 64th 'and' would bring in condition 65 and is refused. The length limit counts QChar units
// and is tested before any token is read.
constexpr int MaxConditions = 64;
constexpr int MaxLength = 4000;

// Recursive descent with one token of lookahead: m_tok is the next token not yet used, and each
// method leaves it on the first token after what it has read. The constructor reads the first
// token, so it can already throw. The formula text and the table are held by reference and must
// last as long as the parser.
class Parser {
public:
    Parser(const QString &s, const TableDef &main) : m_lex(s), m_main(main) { advance(); }

    std::unique_ptr<FormulaNode> formula()
    {
        auto node = condition();
        int count = 1;
        while (m_tok.kind == Tok::And) {
            // The tree is walked recursively; a bound keeps that shallow.
            if (++count > MaxConditions)
                throw FormulaError(m_tok.pos + 1, QStringLiteral("the formula has more than %1 conditions").arg(MaxConditions));
            // Each 'and' takes the tree so far as its left side, so "a and b and c" becomes ((a
            // and b) and c). The written order is kept from left to right, which sqlOf and flatten
            // build on.
            auto andNode = std::make_unique<FormulaNode>();
            andNode->kind = FormulaNode::Kind::And;
            andNode->position = m_tok.pos + 1;
            advance();
            andNode->left = std::move(node);
            andNode->right = condition();
            node = std::move(andNode);
        }
        // Without this check, text after a complete condition would be silently ignored, as the
        // second value in {T.F} >= 'A' 'B'.
        if (m_tok.kind != Tok::End)
            throw FormulaError(m_tok.pos + 1,
                               QStringLiteral("%1 is not expected after a complete condition; conditions are joined with 'and'")
                                   .arg(tokenName(m_tok)));
        return node;
    }

private:
    void advance() { m_tok = m_lex.next(); }

    std::unique_ptr<FormulaNode> condition()
    {
        if (m_tok.kind == Tok::LParen)
            throw FormulaError(m_tok.pos + 1,
                               QStringLiteral("parentheses are not supported; write conditions joined with 'and'"));
        if (m_tok.kind != Tok::Field)
            throw FormulaError(
                m_tok.pos + 1,
                QStringLiteral("a condition must begin with a field written {table.field}, not %1").arg(tokenName(m_tok)));
        // A copy, because advance overwrites m_tok while the field is still needed for its
        // position and for later messages.
        const Token f = m_tok;
        const FieldDef *field = resolve(f);
        advance();
        auto node = std::make_unique<FormulaNode>();
        node->field = field;
        node->position = f.pos + 1;
        if (m_tok.kind == Tok::In) {
            advance();
            // Both ends go through the same type check. Their order is not compared here: a low
            // value above the high one parses, and the resulting condition matches no rows.
            const Value lo = value(*field, f);
            if (m_tok.kind != Tok::To)
                throw FormulaError(m_tok.pos + 1,
                                   QStringLiteral("'to' is expected after the first value of 'in', not %1").arg(tokenName(m_tok)));
            advance();
            const Value hi = value(*field, f);
            node->kind = FormulaNode::Kind::InRange;
            node->low = lo.text;
            node->high = hi.text;
        } else if (m_tok.kind == Tok::GreaterEq || m_tok.kind == Tok::LessEq) {
            const bool ge = m_tok.kind == Tok::GreaterEq;
            advance();
            const Value v = value(*field, f);
            // A one-sided condition fills only its own bound; the kind tells sqlOf and describe
            // which of the two to read.
            node->kind = ge ? FormulaNode::Kind::AtLeast : FormulaNode::Kind::AtMost;
            (ge ? node->low : node->high) = v.text;
        } else {
            throw FormulaError(m_tok.pos + 1, QStringLiteral("'in', '>=' or '<=' is expected after the field {%1.%2}, not %3")
                                                  .arg(f.table, f.field, tokenName(m_tok)));
        }
        return node;
    }

    // Finds the field definition, which the node then points to without owning it. The checks run
    // from table to field to type, so that the message names the first thing that is wrong.
    const FieldDef *resolve(const Token &f)
    {
        const TableDef *t = schema::findTable(f.table);
        if (!t)
            throw FormulaError(f.pos + 1, QStringLiteral("the table '%1' is not known").arg(f.table.left(40)));
        const FieldDef *field = t->field(f.field);
        if (!field)
            throw FormulaError(f.pos + 1, QStringLiteral("the table %1 has no field '%2'").arg(t->name, f.field.left(40)));
        // Compares addresses, not names, so the table given to the parser has to be the very
        // object that schema::findTable returns and not a copy.
        if (t != &m_main)
            throw FormulaError(f.pos + 1,
                               QStringLiteral("this report prints the table %1; the formula cannot select on the table %2")
                                   .arg(m_main.name, t->name));
        // Values are carried as text throughout, so a number column, which would need numeric
        // comparison, is refused here.
        if (field->type == FieldType::Number)
            throw FormulaError(f.pos + 1,
                               QStringLiteral("{%1.%2} is a number; the formula can compare only text fields with text "
                                              "and date fields with date(year, month, day)")
                                   .arg(f.table, f.field));
        return field;
    }

    // Reads one value and insists that it suits the field: quoted text for a text field, date(...)
    // for a date field. The token f serves only to name the field in messages.
    Value value(const FieldDef &field, const Token &f)
    {
        Value v;
        v.pos = m_tok.pos + 1;
        if (m_tok.kind == Tok::Text) {
            if (field.type == FieldType::Date)
                throw FormulaError(
                    v.pos,
                    QStringLiteral("{%1.%2} is a date; compare it with date(year, month, day), not with text").arg(f.table, f.field));
            v.text = m_tok.text;
            advance();
            return v;
        }
        if (m_tok.kind == Tok::Date) {
            if (field.type != FieldType::Date)
                throw FormulaError(
                    v.pos,
                    QStringLiteral("{%1.%2} is text; compare it with text in single quotes, not with a date").arg(f.table, f.field));
            v.isDate = true;
            v.text = date();
            return v;
        }
        throw FormulaError(v.pos, QStringLiteral("a value is expected here (%1), not %2")
                                      .arg(field.type == FieldType::Date ? QStringLiteral("date(year, month, day)")
                                                                         : QStringLiteral("text in single quotes"),
                                           tokenName(m_tok)));
    }

    // Entered with m_tok on the word 'date' and left with m_tok past the closing parenthesis. For
    // date(1996,03,15) the parts are 1996, 3 and 15, and the result is 1996-03-15, whose
    // fixed-width form sorts by date when compared as text.
    QString date()
    {
        // Kept from the start, since an impossible date is noticed only after the ')' and should
        // be reported at the word 'date'.
        const int at = m_tok.pos + 1;
        advance();
        if (m_tok.kind != Tok::LParen)
            throw FormulaError(m_tok.pos + 1, QStringLiteral("'(' is expected after 'date'"));
        advance();
        if (m_tok.kind == Tok::RParen)
            throw FormulaError(
                at, QStringLiteral("date() is empty; a date is given as year, month and day, for example date(1996,03,15)"));
        int parts[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            if (m_tok.kind != Tok::Number)
                throw FormulaError(m_tok.pos + 1, QStringLiteral("date() needs three whole numbers, year, month and day, "
                                                                 "for example date(1996,03,15); found %1")
                                                      .arg(tokenName(m_tok)));
            // At most four digits are let through, so toInt below cannot overflow and the year
            // fits the ISO form.
            if (m_tok.text.size() > 4)
                throw FormulaError(m_tok.pos + 1, QStringLiteral("the number %1 is too long for a date").arg(m_tok.text.left(20)));
            parts[k] = m_tok.text.toInt();
            advance();
            if (k < 2) {
                if (m_tok.kind != Tok::Comma)
                    throw FormulaError(m_tok.pos + 1, QStringLiteral("date() needs three numbers separated by commas, "
                                                                     "for example date(1996,03,15); found %1")
                                                          .arg(tokenName(m_tok)));
                advance();
            }
        }
        if (m_tok.kind != Tok::RParen)
            throw FormulaError(m_tok.pos + 1,
                               QStringLiteral("')' is expected after the day of date(), not %1").arg(tokenName(m_tok)));
        advance();
        // QDate refuses days that do not exist, such as date(1996,2,30). The year is taken as
        // typed, so 96 means the year 96 and not 1996.
        const QDate d(parts[0], parts[1], parts[2]);
        if (parts[0] < 1 || !d.isValid())
            throw FormulaError(at, QStringLiteral("date(%1,%2,%3) is not a valid date").arg(parts[0]).arg(parts[1]).arg(parts[2]));
        return d.toString(Qt::ISODate);
    }

    Lexer m_lex;
    const TableDef &m_main;
    Token m_tok;
};

// Appends the condition to out and its values to the list, left side before right, so that values
// and '?' marks stay in step. User text travels only as a bound value and is not put into the SQL.
// An 'in' from 'A' to 'F' gives (col >= ? AND col <= ?) with A and F.
void sqlOf(const FormulaNode &n, const QString &alias, QString &out, QVariantList &values)
{
    if (n.kind == FormulaNode::Kind::And) {
        // The parentheses keep the joined conditions together when the result is placed inside a
        // larger WHERE clause.
        out += QLatin1Char('(');
        sqlOf(*n.left, alias, out, values);
        out += QStringLiteral(" AND ");
        sqlOf(*n.right, alias, out, values);
        out += QLatin1Char(')');
        return;
    }
    // The column's own collation applies (NOCASE for text), as in the rest of the suite.
    const QString col = alias + QLatin1Char('.') + schema::quoteIdent(n.field->name);
    switch (n.kind) {
    case FormulaNode::Kind::InRange:
        out += QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(col);
        values << n.low << n.high;
        break;
    case FormulaNode::Kind::AtLeast:
        out += col + QStringLiteral(" >= ?");
        values << n.low;
        break;
    case FormulaNode::Kind::AtMost:
        out += col + QStringLiteral(" <= ?");
        values << n.high;
        break;
    // Dealt with before the switch; listed so that the switch covers each kind.
    case FormulaNode::Kind::And:
        break;
    }
}

// Lists the comparisons in the order they were written, since the left side is visited first. The
// pointers belong to the tree and are valid only while it exists.
void flatten(const FormulaNode *n, std::vector<const FormulaNode *> &out)
{
    if (!n)
        return;
    if (n->kind == FormulaNode::Kind::And) {
        flatten(n->left.get(), out);
        flatten(n->right.get(), out);
    } else {
        out.push_back(n);
    }
}

QString fieldWords(const FieldDef &f)
{
    static const std::map<QString, QString> words = {
        {QStringLiteral("ORDERNO"), QStringLiteral("order number")},
        {QStringLiteral("ORDERDATE"), QStringLiteral("order date")},
        {QStringLiteral("ORDERTYPE"), QStringLiteral("order type")},
    };
    // The lookup ignores case, and a field without an entry is shown by its own name in lower
    // case.
    auto it = words.find(f.name.toUpper());
    return it != words.end() ? it->second : f.name.toLower();
}

QString valueWords(const FieldDef &f, const QString &v)
{
    if (f.type == FieldType::Date)
        return fmt::isoToShortDate(v);
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

SelectionFormula SelectionFormula::parse(const QString &text, const TableDef &mainTable)
{
    SelectionFormula f;
    f.m_text = text;
    // Blank text is a valid formula that selects nothing in particular: the root stays null, while
    // the text is still kept as given.
    if (text.trimmed().isEmpty())
        return f;
    if (text.size() > MaxLength)
        throw FormulaError(MaxLength + 1, QStringLiteral("the formula is longer than %1 characters").arg(MaxLength));
    Parser p(text, mainTable);
    f.m_root = p.formula();
    return f;
}

// An empty result means there is no condition, so the caller must leave out the WHERE or AND
// around it. Values are appended after those already in the list, so the placeholders of this
// condition must follow the earlier ones in the statement.
QString SelectionFormula::toSql(const QString &alias, QVariantList &values) const
{
    if (!m_root)
        return {};
    QString out;
    sqlOf(*m_root, alias, out, values);
    return out;
}

// Lists the conditions in words, joined by commas. For an order date from 1 January, an order
// number in 'A' to 'F' and an order date up to 31 March, the first and third merge into one date
// range, placed where the first stood, and the number range follows.
QString SelectionFormula::describe() const
{
    std::vector<const FormulaNode *> conds;
    flatten(m_root.get(), conds);
    QStringList parts;
    // Marks bounds already merged into an earlier range, so that they are not listed a second
    // time.
    std::vector<bool> used(conds.size(), false);
    for (size_t i = 0; i < conds.size(); ++i) {
        if (used[i])
            continue;
        const FormulaNode *c = conds[i];
        const FieldDef &f = *c->field;
        if (c->kind == FormulaNode::Kind::InRange) {
            parts << QStringLiteral("%1 %2 to %3").arg(fieldWords(f), valueWords(f, c->low), valueWords(f, c->high));
            continue;
        }
        // A lower and an upper bound on one field read as one range.
        QString low = c->kind == FormulaNode::Kind::AtLeast ? c->low : QString();
        QString high = c->kind == FormulaNode::Kind::AtMost ? c->high : QString();
        bool hasLow = c->kind == FormulaNode::Kind::AtLeast, hasHigh = !hasLow;
        for (size_t j = i + 1; j < conds.size(); ++j) {
            const FormulaNode *o = conds[j];
            // The same field means the same definition object, so comparing pointers is enough. A
            // condition that is already a range is not merged.
            if (used[j] || o->field != c->field || o->kind == FormulaNode::Kind::InRange)
                continue;
            // Only the missing side is filled, by the first bound that fits. With >= 'A', >= 'C'
            // and <= 'F' on one field, 'A' pairs with 'F' and 'C' is listed separately as "from
            // 'C'".
            if (o->kind == FormulaNode::Kind::AtLeast && !hasLow) {
                low = o->low;
                hasLow = true;
                used[j] = true;
            } else if (o->kind == FormulaNode::Kind::AtMost && !hasHigh) {
                high = o->high;
                hasHigh = true;
                used[j] = true;
            }
        }
        if (hasLow && hasHigh)
            parts << QStringLiteral("%1 %2 to %3").arg(fieldWords(f), valueWords(f, low), valueWords(f, high));
        else if (hasLow)
            parts << QStringLiteral("%1 from %2").arg(fieldWords(f), valueWords(f, low));
        else
            parts << QStringLiteral("%1 up to %2").arg(fieldWords(f), valueWords(f, high));
    }
    return parts.join(QStringLiteral(", "));
}

QString formulaErrorText(const QString &formula, const FormulaError &e)
{
    return QStringLiteral("The selection formula %1 was rejected at position %2: %3.")
        .arg(formula.left(300))
        .arg(e.position())
        .arg(e.reason());
}

} // namespace qm::report
