#pragma once

// What the framework's own data paths need of a host's data module: a
// system connection (where the framework keeps its own tables), a business
// connection, a scratch query on each, and the framework settings (row
// limit of the look-up lists, rights, colours, code table). The program
// installs one over the account set once it is chosen; the settings'
// defaults change nothing on screen.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace qz {

class TADOConnection;
class TQZADOQuery;

// The framework's settings. The input-code mode is not here: it lives in
// ImeSettings (framework/controls/QzImeSettings.h).
struct TQZSysControl {
    // "Top N" of the selection lists whose structure codes are listed in
    // RowLimitCodes (comma separated); a limit below 30 counts as 100.
    int RowLimit = 100;
    QString RowLimitCodes;
    // Whether the material name picker also filters by the model typed.
    bool ModelFilter = false;
    // Rights that hide a bill structure's field (its section's RightField).
    QStringList Rights;
    // Colours as the stored colour value (0x00BBGGRR): the frame lines of
    // labelled edits and vertical grids, and what replaces the design
    // colour clGreen. None: the designed colours stay.
    std::optional<quint32> LineColor;
    std::optional<quint32> FontColor;
    // Two bytes per GB2312 character, for the language conversion.
    QByteArray CodeTable;

    // Whether structure code `code` uses the row limit (ASCII case aside).
    bool usesRowLimit(const QString &code) const;
    // The row limit the look-up lists apply: below 30 counts as 100.
    int effectiveRowLimit() const { return RowLimit < 30 ? 100 : RowLimit; }
    // Whether `right` (trimmed) is one of Rights (ASCII case aside).
    bool hasRight(const QString &right) const;
};

class TdmDatabase {
public:
    TADOConnection *SysConnection = nullptr;
    TADOConnection *BusConnection = nullptr;
    TQZADOQuery *QrySysTemp = nullptr;
    TQZADOQuery *QryBusTemp = nullptr;
    TQZSysControl Settings;

    // The installed module, or nullptr.
    static TdmDatabase *instance();
    // Installs a module (not owned); nullptr removes it.
    static void install(TdmDatabase *module);
};

// A module that owns its scratch queries, over connections it does not own.
class OwnedDataModule : public TdmDatabase {
public:
    OwnedDataModule(TADOConnection *system, TADOConnection *business);
    ~OwnedDataModule();
    OwnedDataModule(const OwnedDataModule &) = delete;
    OwnedDataModule &operator=(const OwnedDataModule &) = delete;

private:
    std::unique_ptr<TQZADOQuery> m_sysTemp, m_busTemp;
};

// Makes and installs the process's module over the two connections with
// default settings; nullptr connections remove it (before the connections
// go). The installed module is returned (nullptr after removing).
TdmDatabase *InstallDataModule(TADOConnection *system, TADOConnection *business);

} // namespace qz
