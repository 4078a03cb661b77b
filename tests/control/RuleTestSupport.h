#pragma once

// Pieces of the query rules the report-library tests build and store: a
// condition, the grouping of goods rows by shop, and a rule stored in the
// rule table as the library's manager stores it.

#include "control/engine/QueryControl.h"
#include "control/engine/RuleLibrary.h"
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"
#include "platform/Database.h"

#include <QtTest>

namespace qz::test {

// Adds the condition `placeholder` (":qqX" in the statement) with its
// caption, type, SQL text and value.
inline TConditionSQLSection *addCondition(TQZQueryControl &rule, const QString &placeholder, const QString &caption,
                                          const QString &type, const QString &sql, const QString &value)
{
    TConditionSQLSection *c = rule.SQLConditions()->Add();
    c->FieldName = placeholder;
    c->CFieldName = caption;
    c->FieldType = type;
    c->ParName = sql;
    c->FieldValue = value;
    return c;
}

// Groups the goods rows by ShopNo: a header "门店<shop>" shown in Code and
// a subtotal of Qty per shop.
inline void groupByShop(TQZQueryControl &rule)
{
    rule.GSSum = true;
    TGroupFieldSection *key = rule.GroupFieldSections()->Add();
    key->FieldName = QStringLiteral("ShopNo");
    key->disFieldName = QStringLiteral("Code");
    key->CdisFieldName = QStringLiteral("Code");
    key->PreFix = QStringLiteral("门店");
    rule.GroupSumSections()->Add()->FieldName = QStringLiteral("Qty");
}

// Stores `rule` under 报表中心 / `name` (in `group`, none when empty)
// through SaveRule.
inline void storeRule(Database &db, TADOConnection &connection, const QString &name, const TQZQueryControl &rule,
                      const QString &group = QString())
{
    db.exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, GroupCode) VALUES (?, ?, ?)"),
            {QStringLiteral("报表中心"), name, group.isEmpty() ? QVariant() : QVariant(group)});
    TADOQuery row;
    RuleTable(connection, QString()).selectRule(row, QStringLiteral("报表中心"), name);
    TQZQueryControl copy;
    copy.AssignRule(rule);
    copy.setReportData(&row);
    QVERIFY(copy.SaveRule());
}

} // namespace qz::test
