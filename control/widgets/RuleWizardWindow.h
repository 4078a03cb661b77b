#pragma once

// The rule wizard "设定查询" and the formula editor "公式设定": thin windows
// over RuleWizardState. The rule is written only by 确定 (连接) or 完成
// (SQL合计); 取消 and Esc leave it as it was.

#include "control/engine/RuleWizard.h"
#include "framework/data/widgets/Base.h"

#include <QPointer>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace qz {

class TFrmExpression : public TFrmBase {
    Q_OBJECT
public:
    TFrmExpression(const QStringList &fields, const QString &formula, QWidget *parent = nullptr);
    QString formula() const;
    QListWidget *fieldList() const { return m_fields; }
    // Appends a field reference to the formula (double click or Enter on it).
    void insertField(const QString &reference);

private:
    QListWidget *m_fields;
    QLineEdit *m_formula;
};

class TFrmSetQueryControl : public TFrmBase {
    Q_OBJECT
public:
    // `dictionary` is the connection whose data dictionary offers tables and
    // fields (may be null: nothing is offered).
    TFrmSetQueryControl(TQZQueryControl &rule, Database *dictionary, QWidget *parent = nullptr);
    ~TFrmSetQueryControl() override;
    RuleWizardState &state() { return m_state; }
    // Whether the wizard ended with 确定 or 完成 (the rule was written).
    bool OK() const { return m_ok; }
    QPushButton *button(const QString &caption) const;
    void next();
    void back();
    void finish();

private:
    void showPage();
    void takeEdits();
    void fillSourceFields();
    QWidget *tablePage(const QString &hint, class CollectionTableModel *model);

    TQZQueryControl &m_rule;
    Database *m_dictionary;
    RuleWizardState m_state;
    bool m_ok = false;
    QStackedWidget *m_pages = nullptr;
    QRadioButton *m_wizardKind = nullptr;
    QRadioButton *m_sqlKind = nullptr;
    QPlainTextEdit *m_statement = nullptr;
    QListWidget *m_sourceTables = nullptr;
    QListWidget *m_chosenTables = nullptr;
    QComboBox *m_fieldTable = nullptr;
    QListWidget *m_sourceFields = nullptr;
    QCheckBox *m_subtotals = nullptr;
    QLineEdit *m_keyFields = nullptr;
    QLineEdit *m_crossField = nullptr;
    QLineEdit *m_resultField = nullptr;
    QCheckBox *m_crossSum = nullptr;
    QRadioButton *m_crossAuto = nullptr;
    QRadioButton *m_crossCustom = nullptr;
    QList<class CollectionTableModel *> m_models;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_ok_button = nullptr;
    QPushButton *m_finish = nullptr;
    QList<DictionaryField> m_offered;
};

} // namespace qz
