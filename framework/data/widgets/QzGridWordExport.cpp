/*
 * Turns a grid's records into a Word document and hands it to a program that shows it.
 * ExportGridToWord fills a writer through AddGridToDocx, takes an unused name from
 * NewExportFileName, saves, then calls the opener. The opener and the export folder are
 * process-wide settings that the Set functions replace.
 */
#include "framework/data/widgets/QzGridWordExport.h"

#include "framework/data/QzDocxWriter.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>

namespace qz {

namespace {

TWordDocumentOpener &opener()
{
    static TWordDocumentOpener o = [](const QString &fileName) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    };
    return o;
}

QString &exportFolder()
{
    static QString folder;
    return folder;
}

// A column without a field gives an empty text, so the row still has one cell per visible column.
QString cellText(const TQZColumn *column)
{
    const TField *field = column->GetField();
    if (!field)
        return {};
    if (field->DataType() == TFieldType::ftBoolean)
        return field->AsBoolean() ? QStringLiteral("是") : QStringLiteral("否");
    return field->AsString();
}

} // namespace

void SetWordDocumentOpener(TWordDocumentOpener o)
{
    opener() = std::move(o);
}

QString WordExportFolder()
{
    // A folder that was set wins; otherwise the documents folder is used, or the home folder when
    // the platform reports none.
    if (!exportFolder().isEmpty())
        return exportFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void SetWordExportFolder(const QString &folder)
{
    exportFolder() = folder;
}

QString NewExportFileName(const TQZCustomDBGrid *grid, const QString &extension)
{
    QString base = grid->window() ? grid->window()->windowTitle() : QString();
    if (base.isEmpty())
        base = grid->objectName();
    if (base.isEmpty())
        base = QStringLiteral("数据输出");
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    base.remove(QChar(0));
    const QDir dir(WordExportFolder());
    // The name is caption, stamp and extension: a window titled "A/B" gives "A_B-STAMP.docx", and
    // a second export within the same second gives "A_B-STAMP-2.docx".
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = dir.filePath(QStringLiteral("%1-%2.%3").arg(base, stamp, extension));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = dir.filePath(QStringLiteral("%1-%2-%3.%4").arg(base, stamp, QString::number(n), extension));
    return name;
}

void AddGridToDocx(TQzDocxWriter &doc, TQZCustomDBGrid *source, const QString &title1, const QString &title2)
{
    if (!title1.isEmpty())
        doc.AddParagraph(title1);
    const QList<TQZColumn *> columns = source->VisibleColumns();
    QStringList header;
    for (const TQZColumn *column : columns)
        header << column->Title()->GetCaption();
    doc.AddTableRow(header);
    TDataSet *ds = source->DataSet();
    if (ds && ds->Active()) {
        ds->DisableControls();
        // Runs on normal exit and on an exception alike. The record is restored before the
        // controls are enabled, and a failing GotoBookmark is swallowed because an exception
        // leaving a destructor ends the program.
        struct Restore {
            TDataSet *ds;
            TBookmark saved;
            ~Restore()
            {
                // The user finds the record he was on.
                if (!saved.isEmpty() && ds->BookmarkValid(saved)) {
                    try {
                        ds->GotoBookmark(saved);
                    } catch (...) {
                    }
                }
                ds->EnableControls();
            }
        } restore{ds, ds->GetBookmark()};
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const TQZColumn *column : columns)
                row << cellText(column);
            doc.AddTableRow(row);
        }
    }
    doc.AddParagraph(QString());
    if (!title2.isEmpty())
        doc.AddParagraph(title2);
}

bool ExportGridToWord(TQZCustomDBGrid *grid, const QString &title1, const QString &title2, TQZCustomDBGrid *source,
                      const QString &notInstalled)
{
    if (!source)
        source = grid;
    if (!source)
        return false;
    TQzDocxWriter doc;
    AddGridToDocx(doc, source, title1, title2);
    // The file is named for the grid asked, even when the data comes from another source grid.
    const QString fileName = NewExportFileName(grid ? grid : source, QStringLiteral("docx"));
    try {
        // The export folder may not exist yet, so its path is created before saving.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        doc.SaveToFile(fileName);
    } catch (const EDocxError &e) {
        error(QGuiApplication::applicationDisplayName(), e.message());
        return false;
    }
    // The opener is tested first because calling an empty std::function throws.
    if (!opener() || !opener()(fileName)) {
        inform(QGuiApplication::applicationDisplayName(), notInstalled);
        return false;
    }
    return true;
}

} // namespace qz
