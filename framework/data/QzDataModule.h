#pragma once

// What the framework's own data paths need of a host's data module: a
// system connection (where the framework keeps its own tables), a business
// connection, and a scratch query on each. This program's shell never
// installs one, so the paths that read it stay inert; a host that wants
// them installs its module here.

namespace qz {

class TADOConnection;
class TQZADOQuery;

class TdmDatabase {
public:
    TADOConnection *SysConnection = nullptr;
    TADOConnection *BusConnection = nullptr;
    TQZADOQuery *QrySysTemp = nullptr;
    TQZADOQuery *QryBusTemp = nullptr;

    // The installed module, or nullptr (this program installs none).
    static TdmDatabase *instance();
    // Installs a module (not owned); nullptr removes it.
    static void install(TdmDatabase *module);
};

} // namespace qz
