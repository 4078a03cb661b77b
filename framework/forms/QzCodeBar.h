#pragma once

#include "framework/data/widgets/Base.h"
#include "framework/forms/QzCodeBarList.h"

#include <memory>

class QSpinBox;
class QToolButton;

namespace qz {

class TDataSource;
class TQZDBGrid;
class TQZEdit;

// 条形码设置器: prepares a list of bar codes for labels - fixed codes
// repeated, or a run of serial numbers - and saves it to or reads it from a
// "*.Bar" file. The list lives in CodeBarList; the window shows it and asks
// for file names. The form frees itself when closed.
class TFrmCodeBar : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmCodeBar(QWidget *parent = nullptr);
    ~TFrmCodeBar() override;

    CodeBarList &list() { return m_list; }
    TQZDBGrid *grid() const { return m_grid; }
    TQZEdit *EdtCode() const { return m_edtCode; }
    QSpinBox *SpnCount() const { return m_spnCount; }
    TQZEdit *EdtName() const { return m_edtName; }
    TQZEdit *EdtPrice() const { return m_edtPrice; }
    TQZEdit *EdtStart() const { return m_edtStart; }
    QSpinBox *SpnSerialCount() const { return m_spnSerialCount; }

    // The buttons' work once a file name is known (the buttons ask for it).
    void GenerateFixed();
    void GenerateSerial();
    void SaveList(const QString &fileName);
    void ReadList(const QString &fileName);

private:
    QToolButton *toolButton(const QString &name, const QString &caption, const QIcon &icon);

    CodeBarList m_list;
    std::unique_ptr<TDataSource> m_source;
    TQZDBGrid *m_grid;
    TQZEdit *m_edtCode;
    QSpinBox *m_spnCount;
    TQZEdit *m_edtName;
    TQZEdit *m_edtPrice;
    TQZEdit *m_edtStart;
    QSpinBox *m_spnSerialCount;
};

} // namespace qz
