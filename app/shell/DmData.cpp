/*
 * Builds and opens the two database connections the program works on, and wraps them in helpers
 * for rights, messages and reconnecting. Each constructor runs build(), which creates the child
 * objects, and then open(), which uses them, so that order is fixed. The first module to open
 * successfully is recorded in g_instance, and the free functions further down work through that
 * pointer. Database errors travel as EDatabaseError until a wrapper turns them into a message box
 * and a false result.
 */
#include "app/shell/DmData.h"

#include "app/shell/AppSession.h"
#include "app/shell/ServerConfig.h"
#include "db/Schema.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "platform/AdoConnection.h"
#include "platform/ConnectionString.h"
#include "platform/FormatSettings.h"
#include "platform/MessageService.h"

#include <QSysInfo>
#include <functional>
#include <memory>

namespace qz {

namespace {

// Not an owner. open() sets it and the destructor of the same module clears it, so a module built
// over given connections can stand here without being held in g_owned.
TdmdataUnit *g_instance = nullptr;
// Holds only the module that CreateDataModule() makes. Unless FreeDataModule() runs, that module
// lives until static destruction, after main() has returned.
std::unique_ptr<TdmdataUnit> g_owned;

} // namespace

// ------------------------------------------------------------- creation

TdmdataUnit::TdmdataUnit(QObject *owner) : QObject(owner)
{
    build();
    const ServerConfig &server = appSession().server;
    const auto account = server.accountParams(appSession().accountDBName);
    // Throwing here means ~TdmdataUnit never runs, but the QObject base is already complete and
    // deletes the children made by build(). g_instance is still untouched at this point.
    if (!account)
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("连接方式 '%1' 既不是 1 也不是 2").arg(server.linkMode));
    open(*account, server.masterParams());
}

TdmdataUnit::TdmdataUnit(const ConnectionParams &account, const std::optional<ConnectionParams> &master,
                         QObject *owner)
    : QObject(owner)
{
    build();
    open(account, master);
}

TdmdataUnit::~TdmdataUnit()
{
    // A module that was never registered must leave the pointer alone, or its end would cut the
    // others off from the living one.
    if (g_instance == this)
        g_instance = nullptr;
}

void TdmdataUnit::build()
{
    setObjectName(QStringLiteral("dmdataUnit"));
    ADOConnection = new TADOConnection(this);
    ADOConnection->setObjectName(QStringLiteral("ADOConnection"));
    // EnsureServerConnection() passes this same function to its probe, so a change of opener has
    // to be made in both places.
    ADOConnection->setOpener(openAccountDatabase);
    ADOAcctConn = new TADOConnection(this);
    ADOAcctConn->setObjectName(QStringLiteral("ADOAcctConn"));
    ADOAcctConn->setOpener(openMasterDatabase);
    // The module is the QObject parent of each query, so they are freed with it and must not be
    // deleted elsewhere.
    auto query = [this](const char *name, TADOConnection *on) {
        auto *q = new TQZADOQuery(this);
        q->setObjectName(QLatin1String(name));
        q->setConnection(on);
        return q;
    };
    QryTemp = query("QryTemp", ADOConnection);
    QryTemp2 = query("QryTemp2", ADOConnection);
    QryTitle = query("QryTitle", ADOConnection);
    // Sets the text only. The connection has no parameters yet, so the query cannot be opened
    // before open() has run.
    QryTitle->SQL().setText(QStringLiteral("select * from tReportTitle"));
    AdoqSystemp = query("AdoqSystemp", ADOAcctConn);
    AdoComm = new TADOCommand(this);
    AdoComm->setObjectName(QStringLiteral("AdoComm"));
    AdoComm->setConnection(ADOConnection);
    AdoCommSys = new TADOCommand(this);
    AdoCommSys->setObjectName(QStringLiteral("AdoCommSys"));
    AdoCommSys->setConnection(ADOAcctConn);
    schema::registerColumnNames();
}

// An exception from either connection leaves before g_instance is set, so a half-opened module is
// never registered.
void TdmdataUnit::open(const ConnectionParams &account, const std::optional<ConnectionParams> &master)
{
    ADOConnection->setParams(account);
    ADOConnection->Open();
    if (master) {
        ADOAcctConn->setParams(*master);
        ADOAcctConn->Open();
    }
    // The first module wins: another one opened while it lives works on its own but is not what
    // dmdataUnit() returns.
    if (!g_instance)
        g_instance = this;
}

QString TdmdataUnit::connectionText() const
{
    return ADOConnection->ConnectionString();
}

// ------------------------------------------------------------ operations

bool TdmdataUnit::CheckRight(const QString &module, const QString &operation, bool showRefusal)
{
    const Dialect &d = ADOConnection->dialect();
    // QryTemp is shared, so a result the caller still has open in it is lost here. Read what is
    // needed from it before asking for a right.
    QryTemp->Close();
    QryTemp->SQL().setText(QStringLiteral("SELECT * FROM t_UserDB WHERE ")
                           + d.equalsNoCase(QStringLiteral("UserCode"), QStringLiteral(":UserCode"))
                           + QStringLiteral(" AND ")
                           + d.equalsNoCase(QStringLiteral("TRIM(Rights)"), QStringLiteral(":Rights")));
    // The parameters come from the SQL text, so they are filled after it is set. Module "Stock"
    // with operation "Edit" is looked up as "Stock-Edit"; only the stored column is trimmed, not
    // this value.
    QryTemp->Parameters().ParamByName(QStringLiteral("UserCode")).setValue(appSession().currentUserCode);
    QryTemp->Parameters().ParamByName(QStringLiteral("Rights")).setValue(module + QLatin1Char('-') + operation);
    QryTemp->Open();
    const bool granted = !QryTemp->IsEmpty();
    if (!granted && showRefusal)
        ShowPlainMessage(QStringLiteral("对不起你没有 [") + operation + QStringLiteral("] 的权限"));
    return granted;
}

QString TdmdataUnit::MonthText(int mode, const QDateTime &date)
{
    const QDate d = date.date();
    switch (mode) {
    case 0:
        // Padding the month to two digits lets the texts sort by date: "2011-09" comes before
        // "2011-10".
        return QStringLiteral("%1-%2").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0'));
    case 1:
        return defaultFormatSettings().dateText(d);
    default:
        return QString();
    }
}

bool TdmdataUnit::MergeDetailTables(TDataSet *a, TDataSet *b, TQZCustomMemTable *target)
{
    // A null or closed data set contributes neither fields nor rows, and the other one is still
    // copied.
    const bool withA = a && a->Active();
    const bool withB = b && b->Active();
    try {
        target->Close();
        target->FieldDefs().Clear();
        if (withA)
            for (const TFieldDef &d : a->FieldDefs())
                target->FieldDefs().Add(d.Name, d.DataType, d.Size, d.Required);
        // The "O_" prefix keeps fields of the same name apart. They are not required, because rows
        // of A beyond the end of B leave them empty.
        if (withB)
            for (TField *f : b->Fields())
                target->FieldDefs().Add(QStringLiteral("O_") + f->FieldName(), f->DataType(), f->Size(), false);
        target->CreateTable();
        target->Open();
        if (withA) {
            for (a->First(); !a->Eof(); a->Next()) {
                target->Append();
                for (TField *f : a->Fields())
                    if (TField *t = target->FindField(f->FieldName()))
                        t->setAsVariant(f->AsVariant());
                target->Post();
            }
        }
        // Walks B and the target in step. With two rows in A and three in B, the first two target
        // rows are edited and the third is appended. Without A the target starts empty, so each
        // row of B is appended.
        if (withB) {
            b->First();
            target->First();
            while (!b->Eof()) {
                if (target->Eof())
                    target->Append();
                else
                    target->Edit();
                for (TField *f : b->Fields())
                    if (TField *t = target->FindField(QStringLiteral("O_") + f->FieldName()))
                        t->setAsVariant(f->AsVariant());
                target->Post();
                b->Next();
                target->Next();
            }
        }
        return true;
    } catch (const EDatabaseError &e) {
        // Cancel() drops a row still being edited before the table is emptied. A second error
        // during this clean-up is swallowed so that the message below reports the first one.
        try {
            if (target->Active()) {
                target->Cancel();
                target->EmptyTable();
            }
        } catch (const EDatabaseError &) {
        }
        ShowPlainMessage(QStringLiteral("合并打印明细出错: ") + e.message());
        return false;
    }
}

// --------------------------------------------------------- the program's

TdmdataUnit *dmdataUnit()
{
    return g_instance;
}

// Free an existing module before calling this again, since open() registers a new one only while
// g_instance is empty.
bool CreateDataModule()
{
    try {
        g_owned = std::make_unique<TdmdataUnit>();
        return true;
    } catch (const EDatabaseError &e) {
        g_owned.reset();
        ShowDatabaseFailure(e);
        return false;
    }
}

void FreeDataModule()
{
    g_owned.reset();
}

Database &AccountDatabase()
{
    // The reference returned belongs to the module's connection and must not be kept beyond
    // FreeDataModule().
    if (!g_instance)
        throw DbError(DbError::Kind::Connection, QStringLiteral("帐套数据库未连接"));
    return g_instance->ADOConnection->database();
}

bool CheckShellRight(const QString &module, const QString &operation, bool showRefusal)
{
    if (!g_instance)
        return false;
    try {
        return g_instance->CheckRight(module, operation, showRefusal);
    } catch (const EDatabaseError &e) {
        // The window's command does not run; the user sees why.
        ShowDatabaseFailure(e);
        return false;
    }
}

QString ServerConnectionMessage()
{
    return QStringLiteral("不能连接Sql Server服务器数据库,请先运行下“连接服务器”项!");
}

QString ServerPermissionMessage(const QString &login)
{
    // Both values go through one arg() call, so a login that itself contains "%2" is not expanded.
    return QStringLiteral("数据库服务器拒绝了登录“%1”：这个登录没有使用帐套的权限。\n请管理员把它加入组“%2”。")
        .arg(login, sharedRoleName(appSession().server.masterDatabase()));
}

void ShowServerFailure(const EDatabaseError &e)
{
    qWarning("database server: %s", qPrintable(e.message()));
    // A refused login is not a server out of reach: the user is told so.
    const auto *db = dynamic_cast<const DbError *>(&e);
    // An error that is not a DbError makes the cast give null and falls to the connection message.
    const QString text = db && db->kind() == DbError::Kind::Permission ? ServerPermissionMessage(db->login())
                                                                       : ServerConnectionMessage();
    showMessage(QStringLiteral("提示"), text, MsgKind::Information, MsgOk);
}

void ShowDatabaseFailure(const EDatabaseError &e)
{
    // The embedded engine's texts (a missing account-set file, a locked
    // file) say what is wrong; a server's are for whoever set it up.
    const auto *db = dynamic_cast<const DbError *>(&e);
    // The server message needs a DbError on a non-embedded server that is neither Usage nor
    // Transaction. A plain EDatabaseError therefore shows its own text even on a server.
    if (db && !appSession().server.isEmbedded() && db->kind() != DbError::Kind::Usage &&
        db->kind() != DbError::Kind::Transaction)
        ShowServerFailure(e);
    else
        ShowPlainMessage(e.message());
}

namespace {

// Reopens a connection whose server went away; the server is tried on a
// connection of its own first, so a server still away leaves the open data
// sets as they are.
void reconnectIfLost(TADOConnection *conn, const std::function<void(Database &, const ConnectionParams &)> &opener)
{
    if (conn->ConnectionString().isEmpty() || conn->Reachable())
        return;
    {
        // An exception from the opener leaves before Reconnect() is reached. The inner block also
        // ends the probe before the real connection is reopened.
        Database probe;
        opener(probe, conn->params());
    }
    qWarning("database server: connection %s lost, opened again", qPrintable(conn->objectName()));
    conn->Reconnect();
}

} // namespace

bool EnsureServerConnection(TdmdataUnit *module)
{
    if (!module)
        return true;
    try {
        // The account set comes first. If the catalogue then fails, the result is false although
        // the account connection may already have been reopened.
        reconnectIfLost(module->ADOConnection, openAccountDatabase);
        reconnectIfLost(module->ADOAcctConn, openMasterDatabase);
        return true;
    } catch (const EDatabaseError &e) {
        ShowServerFailure(e);
        return false;
    }
}

bool EnsureServerConnection()
{
    return EnsureServerConnection(g_instance);
}

bool AccountDatabaseReachable()
{
    if (!g_instance || appSession().server.isEmbedded() || g_instance->ADOConnection->ConnectionString().isEmpty())
        return true;
    try {
        // Uses the parameters of the program's connection but not the connection itself, so its
        // open data sets are not disturbed.
        Database probe;
        openAccountDatabase(probe, g_instance->ADOConnection->params());
        return true;
    } catch (const EDatabaseError &e) {
        qWarning("database server: %s", qPrintable(e.message()));
        return false;
    }
}

void ShowInfo(const QString &text)
{
    showMessage(QStringLiteral("信息"), text, MsgKind::Information, MsgOk);
}

void ShowPlainMessage(const QString &text)
{
    showMessage(applicationTitle(), text, MsgKind::Custom, MsgOk);
}

QString GetComputerNameText()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Unkown") : name;
}

} // namespace qz
