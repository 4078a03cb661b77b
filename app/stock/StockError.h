#pragma once

#include "app/documents/DocumentError.h"

namespace qz {

// The checks of a stock document before its save (kind() is Check).
class StockError : public DocumentError {
public:
    enum class Check {
        EmptyWarehouse, // "仓库编码不能为空!!" (a transfer: its source)
        EmptyTarget,    // "调入仓编码不能为空!!"
        EmptyItemCode,  // "材料编码不能为空!" / "配件编码不能为空!"; line() tells which line
    };

    StockError(Check check, const QString &message) : DocumentError(Kind::Check, message), m_check(check) {}

    Check check() const { return m_check; }

private:
    Check m_check;
};

} // namespace qz
