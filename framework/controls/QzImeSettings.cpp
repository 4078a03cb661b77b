/*
 * Holds the mode and the two connections in one object made on first use; the signal goes out only
 * when the mode really changes.
 */
#include "framework/controls/QzImeSettings.h"

namespace qz {

void ImeSettings::setImeType(TImeType type)
{
    if (type > imeStandard)
        type = imePinyin;
    if (type == m_imeType)
        return;
    m_imeType = type;
    emit imeTypeChanged(type);
}

void ImeSettings::setConnections(Database *system, Database *business)
{
    // Only the pointers are kept; nothing here deletes the connections.
    m_system = system;
    m_business = business;
}

ImeSettings &imeSettings()
{
    static ImeSettings settings;
    return settings;
}

TImeType NextImeMode()
{
    ImeSettings &s = imeSettings();
    // From imeStandard, (3 + 1) % 4 is 0, imePinyin.
    s.setImeType(TImeType((s.imeType() + 1) % 4));
    return s.imeType();
}

QString ImeModeCaption(TImeType type)
{
    switch (type) {
    case imePinyin:
        return QStringLiteral("拼音");
    case imeWubi:
        return QStringLiteral("五笔");
    case imeWubiStroke:
        return QStringLiteral("五笔划");
    case imeStandard:
        return QStringLiteral("标准");
    }
    return QString();
}

} // namespace qz
