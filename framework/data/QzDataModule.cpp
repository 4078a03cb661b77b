/*
 * Answers whether a structure code or a right is listed in the settings, and holds the one module
 * the process owns. InstallDataModule creates that module and registers it with TdmDatabase. Its
 * destructor removes the registration again.
 */
#include "framework/data/QzDataModule.h"

#include "framework/data/QzADODB.h"
#include "platform/CodeRule.h"

namespace qz {

namespace {

std::unique_ptr<OwnedDataModule> g_owned;

} // namespace

bool TQZSysControl::usesRowLimit(const QString &code) const
{
    // An empty RowLimitCodes splits into one empty entry, which a blank code could otherwise
    // match.
    if (code.trimmed().isEmpty())
        return false;
    for (const QString &entry : RowLimitCodes.split(QLatin1Char(',')))
        if (sameCode(entry, code))
            return true;
    return false;
}

bool TQZSysControl::hasRight(const QString &right) const
{
    if (right.trimmed().isEmpty())
        return false;
    for (const QString &r : Rights)
        if (sameCode(r, right))
            return true;
    return false;
}

OwnedDataModule::OwnedDataModule(TADOConnection *system, TADOConnection *business)
    : m_sysTemp(std::make_unique<TQZADOQuery>()), m_busTemp(std::make_unique<TQZADOQuery>())
{
    SysConnection = system;
    BusConnection = business;
    m_sysTemp->setConnection(system);
    m_busTemp->setConnection(business);
    QrySysTemp = m_sysTemp.get();
    QryBusTemp = m_busTemp.get();
}

OwnedDataModule::~OwnedDataModule()
{
    // Another module may have been installed since; that one stays.
    if (TdmDatabase::instance() == this)
        TdmDatabase::install(nullptr);
}

TdmDatabase *InstallDataModule(TADOConnection *system, TADOConnection *business)
{
    // The old module goes first, together with its scratch queries, so passing null connections
    // amounts to removal.
    g_owned.reset();
    if (!system || !business)
        return nullptr;
    g_owned = std::make_unique<OwnedDataModule>(system, business);
    TdmDatabase::install(g_owned.get());
    return g_owned.get();
}

} // namespace qz
