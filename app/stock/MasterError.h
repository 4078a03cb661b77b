#pragma once

#include <QString>
#include <stdexcept>

namespace qz {

// A refusal of a master-data rule (categories, materials, warehouses,
// suppliers, tools). `message()` is the text the window shows as it is; the rules
// never show it themselves.
class MasterError : public std::runtime_error {
public:
    explicit MasterError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace qz
