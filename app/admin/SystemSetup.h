#pragma once

#include "platform/Money.h"

#include <QString>

namespace qz {

class Database;
class Transaction;
struct AppOptions;

// What the system setup shows and saves: the account set's options row and
// the installation's INC.ini keys.
struct SetupValues {
    // INC.ini
    QString platePrefix = QStringLiteral("粤");    // [联系公司] 车牌前导
    QString homePage = QStringLiteral("index.htm"); // [主界面] 主页
    bool dailyReminder = true;                      // [参数] 每日提醒 是/否
    // tReportTitle
    bool useStock = false;
    bool mgmtFee = false;
    QString rateText = QStringLiteral("0"); // Hgf as typed
    bool workDiscountOnTotal = false;
    bool materialDiscountOnTotal = false;
    bool backupOnExit = false;
    QString pointsRateText = QStringLiteral("0"); // XfRate as typed
    QString corpName, corpTel, corpFax, corpAddr, linkMen;
};

class SystemSetup {
public:
    SystemSetup(Database &db, QString iniFile) : m_db(db), m_ini(std::move(iniFile)) {}

    // The options row (the first one) and INC.ini with its defaults.
    SetupValues load();

    // 确定: the rates are checked first; a rate that is not a number
    // changes nothing and gives the refusal. Otherwise the options row is
    // written and committed, then INC.ini and the program-wide values. An
    // empty rate counts as 0; an unticked fee keeps the typed rate in the
    // row but makes the program-wide rate 0. The points rate takes effect at
    // the next start. Returns the refusal, or an empty text. When INC.ini
    // cannot be written (a full disk, a folder that cannot be written) its
    // earlier keys all stay and the text says the file was not saved and why.
    QString save(const SetupValues &values, AppOptions &options);

private:
    void writeRow(Transaction &tx, const SetupValues &v, const Money &rate, const Money &pointsRate);
    Database &m_db;
    QString m_ini;
};

// 生成拼音五笔码: fills PY, WBH and WB of every stock row (the first
// 100,000 by Id), every service item and every car model whose name is not
// empty and whose PY is empty, in the caller's unit of work. Rows that have
// a PY keep their codes. Returns the rows filled.
int GenerateInputCodes(Transaction &tx, Database &db);

} // namespace qz
