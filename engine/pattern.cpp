#include "pattern.h"

#include <QList>
#include <sqlite3.h>

namespace qm::pattern {
namespace {

template <typename Ch, typename Eq>
bool globMatch(const Ch *p, const Ch *pe, const Ch *s, const Ch *se, Eq eq)
{
    // Iterative matcher with one back-track point per star: linear in practice.
    const Ch *starP = nullptr, *starS = nullptr;
    while (s < se) {
        if (p < pe && *p == Ch(u'*')) {
            starP = ++p;
            starS = s;
        } else if (p < pe && (*p == Ch(u'?') || eq(*p, *s))) {
            ++p;
            ++s;
        } else if (starP) {
            p = starP;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < pe && *p == Ch(u'*'))
        ++p;
    return p == pe;
}

bool isAscii(const unsigned char *s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] & 0x80)
            return false;
    return true;
}

inline unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Letters compared without case, also outside ASCII: composed alike (NFC),
// folded, and the sharp s taken as "ss" as its capital form spells it. One
// element per character, so that "?" stands for one character as the user
// sees it.
QList<uint> folded(const QString &text)
{
    QString s = text.normalized(QString::NormalizationForm_C).toCaseFolded();
    s.replace(QChar(0x00DF), QStringLiteral("ss"));
    return s.toUcs4();
}

void likeFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto *p = sqlite3_value_text(argv[0]);
    const int pn = sqlite3_value_bytes(argv[0]);
    const auto *s = sqlite3_value_text(argv[1]);
    const int sn = sqlite3_value_bytes(argv[1]);
    if (!p || !s) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (pn == 1 && p[0] == '*') {
        sqlite3_result_int(ctx, 1);
        return;
    }
    bool r;
    if (isAscii(p, pn) && isAscii(s, sn)) {
        r = globMatch(p, p + pn, s, s + sn, [](unsigned char a, unsigned char b) { return lower(a) == lower(b); });
    } else {
        r = matches(QString::fromUtf8(reinterpret_cast<const char *>(p), pn),
                    QString::fromUtf8(reinterpret_cast<const char *>(s), sn));
    }
    sqlite3_result_int(ctx, r ? 1 : 0);
}

} // namespace

bool matches(const QString &pattern, const QString &value)
{
    if (value.isNull())
        return false; // an empty (Null) field never matches
    const QList<uint> p = folded(pattern);
    const QList<uint> s = folded(value);
    return globMatch(p.constData(), p.constData() + p.size(), s.constData(), s.constData() + s.size(),
                     [](uint a, uint b) { return a == b; });
}

void registerFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "qm_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               likeFunction, nullptr, nullptr, nullptr);
}

} // namespace qm::pattern
