#pragma once

#include <QList>
#include <QString>

namespace qz {

class Report;

// The standard print template of a bill kind: the list it belongs to (the
// editor's caption), its name in that list and the file it ships as under
// db/templates. Each prints the head (Mstdataset) and the lines
// (DltDataset1) the editor's 打印 hands over.
struct StandardTemplateKind {
    QString reportClass;
    QString fileName;
    QString templateName() const;
};

// The kinds whose bills exist now; the settlement bills and the payment
// voucher add theirs with their tables.
const QList<StandardTemplateKind> &standardTemplateKinds();

// Builds the kind's template (the shipped file is its saved form).
bool buildStandardTemplate(const QString &reportClass, Report &report);

// The standard print template of a list window (its caption is the
// class): the listed rows in columns, under them the list's totals. A list
// with totals hands them as master (Mstdataset) and its rows as first
// detail (DltDataset1); a list without hands its rows as master.
const QList<StandardTemplateKind> &listTemplateKinds();
bool buildListTemplate(const QString &reportClass, Report &report);

// Both families, bill kinds first: what ships in db/templates.
QList<StandardTemplateKind> shippedTemplateKinds();

// The tickets the card dialogs print from the program's report folder
// (CardAddRpt.qzr for a recharge, CardZsItem.qzr for a points-for-gift
// bill): one row of Mstdataset on a narrow page. Shipped as their saved
// form in app/main/report.
const QStringList &ticketTemplateFiles();
bool buildTicketTemplate(const QString &fileName, Report &report);

} // namespace qz
