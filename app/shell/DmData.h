#pragma once

#include "platform/Database.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace qz {

class TADOCommand;
class TADOConnection;
class TDataSet;
class TQZADOQuery;
class TQZCustomMemTable;

// The application data module: the connection to the chosen account set
// that every window runs its SQL on, a second one to the catalogue
// ("master") for backup, restore and the data upgrade, the shared scratch
// queries and commands, the options query, and the operations all windows
// share (the rights check above all). Made once after the account set is
// chosen; the program reaches it through dmdataUnit().
class TdmdataUnit : public QObject {
    Q_OBJECT
public:
    // Opens both connections of the running program (the session's server
    // settings and account set). Throws DbError(Connection) when the
    // account set cannot be opened.
    explicit TdmdataUnit(QObject *owner = nullptr);
    // Over given connections; without a catalogue the master connection
    // stays closed.
    TdmdataUnit(const ConnectionParams &account, const std::optional<ConnectionParams> &master,
                QObject *owner = nullptr);
    ~TdmdataUnit() override;

    TADOConnection *ADOConnection; // the account set
    TADOConnection *ADOAcctConn;   // the catalogue ("master")
    TQZADOQuery *QryTemp;          // scratch query of every window and of CheckRight
    TQZADOQuery *QryTemp2;         // second scratch query
    TQZADOQuery *QryTitle;         // "select * from tReportTitle": the options row
    TADOCommand *AdoComm;          // statements on the account set
    TADOCommand *AdoCommSys;       // statements on the catalogue
    TQZADOQuery *AdoqSystemp;      // queries on the catalogue

    // The account-set connection as the text the query library connects with.
    QString connectionText() const;

    // Whether the current operator holds "Module-Operation" (a stored right
    // of the operator, trimmed, letter case aside). A refusal shows
    // "对不起你没有 [Operation] 的权限" when asked to. QryTemp is left on the
    // check's own result. Database errors reach the caller.
    bool CheckRight(const QString &module, const QString &operation, bool showRefusal);

    // Mode 0: "2011-05"; mode 1: the date in the short date format
    // ("2011-05-03"); any other mode: empty.
    static QString MonthText(int mode, const QDateTime &date);

    // Puts two detail data sets side by side for printing: row i of Target
    // holds row i of A and, in fields "O_" + name, row i of B (B's extra
    // rows only "O_" fields). A closed data set is left out. A failure
    // empties Target, shows the error and answers false: a bill never
    // prints with lines silently missing.
    bool MergeDetailTables(TDataSet *a, TDataSet *b, TQZCustomMemTable *target);

private:
    void build();
    void open(const ConnectionParams &account, const std::optional<ConnectionParams> &master);
};

// The program's data module (nullptr before it is made and after it is freed).
TdmdataUnit *dmdataUnit();

// Start-up: makes the program's data module once the account set is
// chosen. A connection that cannot be opened is shown; false then.
bool CreateDataModule();
// Frees the program's data module (the end of the program).
void FreeDataModule();

// Shorthands over the program's data module for the shell's windows.
// The account-set connection; throws DbError(Connection) without a module.
Database &AccountDatabase();
// CheckRight of the data module; false (nothing granted) without one. A
// database error is shown and grants nothing.
bool CheckShellRight(const QString &module, const QString &operation, bool showRefusal = true);

// The connection message of the start check ("不能连接Sql Server服务器数据库,
// 请先运行下“连接服务器”项!"): what the user sees wherever the server cannot
// be reached or refuses the login, never the driver's own text.
QString ServerConnectionMessage();
// What a login the server refuses (outside the group that owns the account
// sets) sees: the cause and what the administrator does about it.
QString ServerPermissionMessage(const QString &login);
// Shows the connection message (caption "提示"), or the permission message
// for a login the server refused; the driver's text of `e` goes to the log
// for whoever set up the server.
void ShowServerFailure(const EDatabaseError &e);

// A database failure in the shell's windows: on a database server a failure
// of the server (no connection, a statement it refused) shows the connection
// message with the driver's text in the log; the program's own refusals,
// and the embedded engine's failures, show their text.
void ShowDatabaseFailure(const EDatabaseError &e);

// Before a command of the main form (更换用户, the next window): opens the
// data module's connections anew when the server was lost meanwhile. When
// the server is still away the connection message is shown, nothing open is
// touched and false is returned: the command does not run.
bool EnsureServerConnection();
// The same over one module (true without one).
bool EnsureServerConnection(TdmdataUnit *module);

// Whether the account set's database answers now, tried on a connection of
// its own (the program's may be closed already): always so on the embedded
// engine and without a data module. Shows nothing; a server away is logged.
bool AccountDatabaseReachable();

// An information box with the caption "信息" and one OK button.
void ShowInfo(const QString &text);

// The platform's plain message box: the application title as caption, no
// icon, one OK button.
void ShowPlainMessage(const QString &text);

// This computer's network name; "Unkown" when it cannot be had.
QString GetComputerNameText();

} // namespace qz
