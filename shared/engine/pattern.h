#pragma once
// Name patterns of the search dialogs: "*" any run of characters, "?" one
// character, everything else literal; letter case is ignored (also outside ASCII).
#include <QByteArrayView>
#include <QString>

namespace qm::pattern {

bool matches(const QString &pattern, const QString &value);
// The same on UTF-8 text, as the database engine hands it to qm_like();
// quick for plain ASCII.
bool matchesUtf8(QByteArrayView pattern, QByteArrayView value);

} // namespace qm::pattern
