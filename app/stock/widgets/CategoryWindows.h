#pragma once

#include "app/stock/widgets/CategoryDialog.h"

namespace qz {

// The category entry "材料分类".
class TFrmSortSetEditpj : public TCategoryEntry {
    Q_OBJECT
public:
    explicit TFrmSortSetEditpj(QWidget *parent = nullptr);
};

// The category dialog "材料分类" over tMaterialSort; its 帮助 button is
// hidden, F1 still opens the help.
class TFrmSortSetpj : public TCategoryDialog {
    Q_OBJECT
public:
    explicit TFrmSortSetpj(QWidget *parent = nullptr);

protected:
    std::unique_ptr<CategoryStore> categories(Database &db) const override;
    std::unique_ptr<TCategoryEntry> newEntry() override;
    QString helpFile() const override;
};

} // namespace qz
