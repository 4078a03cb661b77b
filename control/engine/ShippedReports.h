#pragma once

// The record reports that ship with the program in every new account set:
// the report centre's history of a vehicle (its bills, their service lines,
// their material lines) and of a customer (its bills). The list windows and
// the desktop run them by name with one value, the plate or the customer
// code; without a value the run asks for it.
//
// The rules are made here and written as rule files into db/rules by the
// tool MakeShippedReports; a new account set takes those files in (schema
// addShippedReports), so what ships is always what this file builds.

#include <QList>
#include <QString>

namespace qz {

class TQZQueryControl;

struct ShippedReport {
    QString reportName;
    QString description;
    QString fileName; // in db/rules
    void (*build)(TQZQueryControl &rule);
};

const QList<ShippedReport> &ShippedReports();

} // namespace qz
