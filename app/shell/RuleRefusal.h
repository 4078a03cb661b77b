#pragma once

#include <QString>
#include <stdexcept>

namespace qz {

// A business rule refusing what was entered. `message()` is the text the
// window shows as it is; the rules never show it themselves. The modules'
// own refusals derive from it so shared windows can tell a refusal (shown
// as a notice) from a failure of the data (shown as an error).
class RuleRefusal : public std::runtime_error {
public:
    explicit RuleRefusal(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace qz
