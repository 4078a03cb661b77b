#pragma once

#include "framework/print/ReportDesignModel.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QTableWidget;
class QToolButton;

namespace qz {

class ReportDesignCanvas;

// "报表设计": the designer of a bill template. The band view on the left
// (click selects, drag moves on a 1 mm grid, drag a band's lower edge to
// size it, arrow keys move the selection by 1 mm and Shift+arrows size it),
// the field list of the caller's data sets and the property table on the
// right; every edit goes through the design model, which can undo it.
class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    // `save` stores the design where it came from (a template row) and
    // answers whether it was stored.
    TfrmReportDesigner(Report &report, std::function<bool(const Report &)> save, QWidget *parent = nullptr);
    ~TfrmReportDesigner() override;

    ReportDesignModel &model() { return m_model; }
    // The selection: a band name and an item index (-1: the band itself).
    QString selectedBand() const { return m_band; }
    int selectedItem() const { return m_item; }
    void select(const QString &band, int item);

    bool save();
    void refresh();
    QTableWidget *propertyTable() const { return m_props; }
    QListWidget *fieldList() const { return m_fields; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    friend class ReportDesignCanvas;
    ReportDesignModel m_model;
    std::function<bool(const Report &)> m_save;
    QString m_band;
    int m_item = -1;
    bool m_filling = false;
    ReportDesignCanvas *m_canvas;
    QListWidget *m_fields;
    QTableWidget *m_props;
    QLabel *m_status;

    // Arrow keys, Delete and Ctrl+Z of the band view; false for other keys.
    bool handleKey(QKeyEvent *e);
    QToolButton *addButton(const char *name, const QString &caption, const QString &hint);
    void fillProperties();
    void propertyEdited(int row, int column);
    QPointF newItemPlace() const;
    void pageSetup();
    void addBandMenu(QToolButton *button);
    void removeSelected();
    void addExpression();
    void addFieldFromList();
    void previewDesign();
    void saveToFile();
    void openFromFile();
};

// Opens the designer modally over the report; returns when it is closed.
void designReport(Report &report, const std::function<bool(const Report &)> &save, QWidget *parent = nullptr);

// "表达式": builds an expression from the fields and the functions with
// their descriptions; empty when cancelled.
QString buildExpression(const QStringList &fields, const QString &start, QWidget *parent = nullptr);

} // namespace qz
