#include "app/shell/AccountStore.h"

#include "app/shell/AccountStoreSupport.h"

#include "platform/CodeRule.h"

#include <QDateTime>

namespace qz {

bool AccountStore::isSample(const QString &dbName)
{
    return sameCode(dbName, sampleName());
}

QString AccountStore::proposedBackupName(const QDate &day)
{
    return QStringLiteral("YY") + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".bak");
}

namespace {

// When a set was made, as the messages show it; a stamp that is no date (a
// damaged or foreign row) is shown as it is.
QString madeOn(const QString &madeAt, const QString &format)
{
    const QDateTime when = QDateTime::fromString(madeAt, Qt::ISODateWithMs);
    if (!when.isValid())
        return madeAt.isEmpty() ? QStringLiteral("日期不明") : madeAt;
    return when.toString(format);
}

} // namespace

QString otherSetText(const SetOrigin &backup, const SetOrigin &set)
{
    QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    // A set removed and made again under its name within the minute.
    if (backup.dbName == set.dbName && madeOn(backup.madeAt, format) == madeOn(set.madeAt, format))
        format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    return QStringLiteral("所选备份来自另一个帐套(%1，建于 %2)，不是当前帐套(%3，建于 %4)的备份。")
        .arg(backup.dbName, madeOn(backup.madeAt, format), set.dbName, madeOn(set.madeAt, format));
}

std::unique_ptr<AccountStore> AccountStore::create(const ServerConfig &config)
{
    if (config.isEmbedded())
        return accountstore::makeSqliteStore(config);
    return accountstore::makePostgresStore(config);
}

} // namespace qz
