#pragma once

// An account set on one engine with the framework's data module installed
// over its connection (both the system and the business connection), taken
// away again when the fixture goes.

#include "framework/data/QzDataModule.h"
#include "platform/AdoConnection.h"
#include "tests/support/TestSupport.h"

namespace qz::test {

struct DataModuleFixture {
    explicit DataModuleFixture(const QString &engine) : scratch(engine, true)
    {
        conn.setParams(scratch.params());
        conn.Open();
        dm = InstallDataModule(&conn, &conn);
    }
    ~DataModuleFixture() { InstallDataModule(nullptr, nullptr); }
    DataModuleFixture(const DataModuleFixture &) = delete;
    DataModuleFixture &operator=(const DataModuleFixture &) = delete;
    Database &db() { return scratch.db(); }

    ScratchDatabase scratch;
    TADOConnection conn;
    TdmDatabase *dm = nullptr;
};

} // namespace qz::test
