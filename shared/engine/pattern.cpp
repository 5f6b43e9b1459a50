#include "pattern.h"

#include <QList>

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

bool matchesUtf8(QByteArrayView pattern, QByteArrayView value)
{
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.data());
    const auto *s = reinterpret_cast<const unsigned char *>(value.data());
    const int pn = int(pattern.size());
    const int sn = int(value.size());
    if (pn == 1 && p[0] == '*')
        return true;
    if (isAscii(p, pn) && isAscii(s, sn))
        return globMatch(p, p + pn, s, s + sn, [](unsigned char a, unsigned char b) { return lower(a) == lower(b); });
    return matches(QString::fromUtf8(pattern), QString::fromUtf8(value));
}

} // namespace qm::pattern
