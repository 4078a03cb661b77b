#pragma once

#include <QImage>
#include <QString>

namespace qz {

// The framework's named pictures ("QZCALBMP", "QZDATEBMP", "QZFINDBMP",
// "ICOWARNING", ...), drawn for this program and kept in the resources under
// ":/qz/controls/<name>". A null image for an unknown name.
QImage LoadFrameworkBitmap(const QString &name);

} // namespace qz
