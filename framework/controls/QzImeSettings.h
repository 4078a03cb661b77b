#pragma once

#include <QObject>
#include <QString>

namespace qz {

class Database;

// The input-code mode: which code a picker searches.
enum TImeType : uchar {
    imePinyin = 0,     // 拼音: pinyin initials, column PY
    imeWubi = 1,       // 五笔: wubi letters, column WB
    imeWubiStroke = 2, // 五笔划: wubi stroke letters, column WBH
    imeStandard = 3,   // 标准: the name column itself
};

// What the framework's input-code paths read of the framework data module:
// the process's input-code mode (拼音 at start) and the two connections the
// name look-up searches on, the system one (the material names) and the
// business one (customers, suppliers, service items). The host sets the
// connections once it has them (this program: the account set for both);
// until then a look-up finds nothing.
class ImeSettings : public QObject {
    Q_OBJECT
public:
    TImeType imeType() const { return m_imeType; }
    void setImeType(TImeType type);

    Database *systemConnection() const { return m_system; }
    Database *businessConnection() const { return m_business; }
    void setConnections(Database *system, Database *business);

signals:
    // The mode changed; a window with a mode button shows ImeModeCaption.
    void imeTypeChanged(TImeType type);

private:
    TImeType m_imeType = imePinyin;
    Database *m_system = nullptr;
    Database *m_business = nullptr;
};

// The process's settings.
ImeSettings &imeSettings();

// Steps the mode 拼音 -> 五笔 -> 五笔划 -> 标准 -> 拼音; returns the new one.
TImeType NextImeMode();

// "拼音", "五笔", "五笔划" or "标准".
QString ImeModeCaption(TImeType type);

} // namespace qz
