#pragma once
// The one failure of a report run: a text in the user's words that the print
// programs show as it is (it becomes LastErrorString).
#include <QString>
#include <stdexcept>

namespace qm::report {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace qm::report
