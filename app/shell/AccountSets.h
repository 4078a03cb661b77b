#pragma once

#include "app/shell/AccountStore.h"
#include "app/shell/ServerConfig.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qz {

// One row of the catalogue VuroZededizu.
struct AccountSetRow {
    int id = 0;
    QString dbName;   // DBName
    QString acctName; // AcctName
    QDateTime dates;  // creation date
};

// What the new-set window hands over.
struct NewAccountRequest {
    QString dbName;
    QString acctName;
    QString userId;   // the server login typed, checked against ConSQL.ini
    QString password;
    QString corpName;
    QString corpTel;
    QString corpAddr;
    QDate startDate;
};

// A refusal or failure of an account-set operation. message() is the text
// the window shows, with the cause the staff can act on after it when there
// is one (a full disk, named); detail() the driver's text behind a failure,
// if any.
class AccountSetError : public std::runtime_error {
public:
    enum class Kind {
        WrongUser,         // "用户名称或密码错误,请重新输入!"
        WrongPassword,     // "用户名称或密码错误,,请重新输入!"
        SampleAttached,    // "例子帐套已经设置！"
        SampleFailed,      // "例子帐套设置出错！"
        DuplicateAcctName, // "帐套名称重复,请重新输入!"
        InvalidDbName,     // "数据库名必须输入以英文字母开头的字母或数字!"
        DuplicateDbName,   // "数据库名重复,请重新输入!"
        CreateFailed,      // "创建不成功!"
        RemoveFailed,      // "删除出错！"
        RestoreFailed,     // "删除出错，帐套没有恢复！" (detail: where the set is kept)
        EmptyAcctName,     // "帐套名称不能为空,请重新输入!"
        DbNameTooLong,     // "数据库名不能超过30个字符,请重新输入!"
        AcctNameTooLong,   // "帐套名称不能超过60个字符,请重新输入!"
    };
    explicit AccountSetError(Kind kind, const QString &detail = QString(), const QString &cause = QString());
    Kind kind() const { return m_kind; }
    QString message() const;
    QString detail() const { return m_detail; }
    static QString messageOf(Kind kind);

private:
    Kind m_kind;
    QString m_detail;
    QString m_cause;
};

// Progress of a long operation, 0 to 100.
using ProgressFn = std::function<void(int)>;

// The account sets of one server: the catalogue, the making of a new set
// from the template, the sample set, and removal. Each operation either
// completes or leaves no trace: never a catalogue row without its database,
// nor a database made here without its row.
class AccountSets {
public:
    // What the catalogue keeps of a set's database name and account name.
    static constexpr int MaxDbNameLength = 30;
    static constexpr int MaxAcctNameLength = 60;

    explicit AccountSets(const ServerConfig &config);
    ~AccountSets();

    // Connects to the catalogue (with the link mode of ConSQL.ini) and
    // creates the catalogue table when it is missing (only then: a login
    // that may use the table need not be allowed to create it). Opens all
    // or nothing: after a failure isOpen() is false and every operation
    // below refuses with DbError(Connection).
    void open();
    void close();
    bool isOpen() const;
    // Whether the catalogue is open and its server still answers (a stopped
    // or restarted server leaves the connection looking open).
    bool isReachable();
    Database &catalogue() { return m_catalogue; }
    const ServerConfig &config() const { return m_config; }

    // The catalogue rows, in the order they were made.
    QList<AccountSetRow> rows();
    // Removes the rows whose database no longer exists; returns how many.
    int prune();
    // Removes what restores stopped half way left beside the sets (see
    // AccountStore::removeRestoreLeftovers); what cannot be removed now
    // stays for the next time, with a warning in the log.
    void removeRestoreLeftovers();

    // The proposal for the n-th account set: "Qel00" + n and "晨帆帐套Qel00" + n.
    static QString proposedDbName(int n);
    static QString proposedAcctName(int n);
    static QString sampleAcctName() { return QStringLiteral("晨帆汽车美容例子帐套"); }
    // A database name is a letter and then letters or digits, 30 at most.
    static bool isValidDbName(const QString &name);

    // Account sets are made and removed only on the server's own computer.
    bool canCreateAndRemove() const;

    // The typed server login must be ConSQL.ini's (ignoring letter case).
    void checkServerLogin(const QString &userId, const QString &password) const;

    // Attaches the sample account set; of the request only the server login
    // counts (progress 10, 50, 100).
    void createSample(const NewAccountRequest &request, const ProgressFn &progress = {});
    // Makes a new account set from the template with its options row
    // (progress 10, 20, 60, 100).
    void create(const NewAccountRequest &request, const ProgressFn &progress = {});

    // A connection to an account set with the server login.
    std::unique_ptr<Database> openAccountSet(const QString &dbName) const;
    // Whether the account set can be worked in: on the embedded engine its
    // file and journals can be written and its folder has room (throws
    // StorageFailure naming the file or folder and what is wrong). A
    // database server keeps its own files: nothing to check here.
    void checkWritable(const QString &dbName) const;

    // Ends the other sessions on the set and removes it with its catalogue
    // row (this row only). Progress 30, 60, 70, 100.
    void remove(const AccountSetRow &row, const ProgressFn &progress = {});

private:
    // The store and the catalogue of an open AccountSets; DbError(Connection)
    // "数据库连接没有打开" when open() failed or was never called.
    AccountStore &store();
    Database &usableCatalogue();
    void writeOptionsRow(const NewAccountRequest &request);
    // Where the sets are kept, as a cause names it: the Data folder on the
    // embedded engine, the database server otherwise.
    QString setsPlace() const;
    bool catalogueHas(const QString &column, const QString &value);
    void insertRow(const QString &dbName, const QString &acctName);

    ServerConfig m_config;
    Database m_catalogue;
    std::unique_ptr<AccountStore> m_store;
};

} // namespace qz
