#pragma once

// The import wizard "数据导入": reads a spreadsheet, a dBase file or a
// memory-table file, shows it, lets the user map source columns to the
// grid's fields (with a prefix and a default per field, kept as a template
// per grid) and writes the rows through RunImport in one transaction.

#include "framework/data/QzImport.h"
#include "framework/data/widgets/DlgBase.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qz {

class Database;
class TDataSource;
class TQZCustomDBGrid;
class TQZDBGrid;
class TQZEdit;
class TQzMemTable;

// Where the wizard writes: the account set's connection and the current
// shop, asked when an import runs. The shell installs them at start-up.
void InstallImportConnection(std::function<Database *()> database, std::function<QString()> shopNo);

class TFrmImport : public TFrmDlgBase {
    Q_OBJECT
public:
    enum Source { srcOwnFormat, srcExcel, srcDbf };

    TFrmImport(TQZCustomDBGrid *grid, const QString &kind, const QString &tableName, QWidget *parent = nullptr);
    ~TFrmImport() override;

    QStackedWidget *Notebook() const { return m_notebook; }
    QString PageName() const;
    QRadioButton *SourceButton(const QString &caption) const;
    TQZEdit *EdtFile() const { return m_edtFile; }
    QLineEdit *EdtFirstRow() const { return m_firstRow; }
    QLineEdit *EdtRows() const { return m_rows; }
    QLineEdit *EdtFirstCol() const { return m_firstCol; }
    QLineEdit *EdtCols() const { return m_cols; }
    TQZDBGrid *dbgImportdata() const { return m_dbgImportData; }
    TQZDBGrid *dbgSetFields() const { return m_dbgSetFields; }
    TQzMemTable *tblImportData() const { return m_tblImportData; }
    TQzMemTable *tblSetFields() const { return m_tblSetFields; }
    QCheckBox *ChkOverwrite() const { return m_overwrite; }
    QProgressBar *Process() const { return m_process; }
    QPushButton *BtnPrior() const { return m_prior; }
    QPushButton *BtnNext() const { return m_next; }
    QPushButton *BtnCancel() const { return m_cancel; }
    QPushButton *BtnSaveTemplate() const { return m_saveTemplate; }
    QPushButton *BtnDeleteTemplate() const { return m_deleteTemplate; }

    // The template of this grid: AppFilePath("bmp/") + form name + "-" + grid name.
    QString TemplateFile() const { return m_templateFile; }
    void LoadFieldMap();
    void SaveTemplate();
    void DeleteTemplate();

    void NextClick();
    void PriorClick();
    // Writes the rows; true when the import ran (the wizard then closes).
    bool RunImport();

    // The open-file dialog of EdtFile's button; tests set their own.
    std::function<QString()> AskSourceFile;

private:
    Source selectedSource() const;
    bool loadSource(Source source, int columnCount);
    void showPage(const QString &name);
    void buildDefaultMap();

    TQZCustomDBGrid *m_grid;
    QString m_kind;
    QString m_tableName;
    QString m_templateFile;
    QStackedWidget *m_notebook;
    QList<QRadioButton *> m_sourceButtons;
    TQZEdit *m_edtFile;
    QLineEdit *m_firstRow;
    QLineEdit *m_rows;
    QLineEdit *m_firstCol;
    QLineEdit *m_cols;
    TQzMemTable *m_tblImportData;
    TQzMemTable *m_tblSetFields;
    TDataSource *m_importSource;
    TDataSource *m_setFieldsSource;
    TQZDBGrid *m_dbgImportData;
    TQZDBGrid *m_dbgSetFields;
    QCheckBox *m_overwrite;
    QProgressBar *m_process;
    QPushButton *m_prior;
    QPushButton *m_next;
    QPushButton *m_cancel;
    QPushButton *m_saveTemplate;
    QPushButton *m_deleteTemplate;
};

// Opens the wizard modally for the grid: kind "Share" writes into
// tableName (keyed by that table's own key); "Rct" appends to the grid's
// own data set. Extra is not used.
void ShowImport(TQZCustomDBGrid *grid, const QString &kind, const QString &tableName, const QString &extra = QString());

} // namespace qz
