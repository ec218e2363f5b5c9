#include "QuirelReport.h"

#include "DocumentRelease.h"
#include "ProgramImageHandler.h"
#include "ReportDocument.h"
#include "ReportTableBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {
// Work per event-loop pass while a page is built.
const qint64 SliceMilliseconds = 25;
// Quiet time after the last resize before the tables take the new width.
const int FitDelayMilliseconds = 100;
} // namespace

QuirelReport::QuirelReport(QWidget *parent) : QTextBrowser(parent), m_title(tr("Quirel Report"))
{
    setOpenLinks(false);
    m_document = new ReportDocument(this);
    setDocument(m_document);
    ProgramImageHandler::install(m_document);
    watch(m_document);
    m_pacer.pace(m_document);
    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(FitDelayMilliseconds);
    connect(&m_fitTimer, &QTimer::timeout, this, &QuirelReport::refit);
}

QuirelReport::~QuirelReport() = default;

void QuirelReport::watch(ReportDocument *document)
{
    // Any other change of the shown page (a setHtml) ends a build under way,
    // so that its result never replaces a newer page.
    connect(document, &QTextDocument::contentsChange, this, [this, document](int, int, int) {
        if (!m_ownEdit && document == m_document) {
            dropBuild();
            m_table.reset();
            // Not from within the document's own change.
            QMetaObject::invokeMethod(this, &QuirelReport::followViewWidth, Qt::QueuedConnection);
        }
        m_pacer.restart();
    });
}

void QuirelReport::setTitle(const QString &t)
{
    m_title = t;
}

QVariant QuirelReport::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(type);
    return ReportDocument::programResource(name);
}

void QuirelReport::setTable(const ReportTable &table)
{
    dropBuild();
    m_table = table;
    m_ownEdit = true;
    ReportTableBuilder head(m_document, table);
    head.start();
    fitTables(m_document);
    m_ownEdit = false;
    holdPageWidth();
    if (head.isComplete()) {
        Q_EMIT tableComplete();
        return;
    }
    buildAside();
}

void QuirelReport::buildAside()
{
    m_nextDocument = new ReportDocument(this);
    m_builder = std::make_unique<ReportTableBuilder>(m_nextDocument, *m_table);
    m_builder->start();
    m_builder->fitTo(availableWidth());
    queueSlice();
}

bool QuirelReport::isComplete() const
{
    return !m_builder;
}

void QuirelReport::completeTable()
{
    if (!m_builder)
        return;
    while (!m_builder->addRows(ReportTableBuilder::RowsPerTable)) {
    }
    finishBuild();
}

void QuirelReport::queueSlice()
{
    if (m_sliceQueued)
        return;
    m_sliceQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_sliceQueued = false;
        buildSlice();
    });
}

void QuirelReport::buildSlice()
{
    if (!m_builder)
        return;
    QElapsedTimer slice;
    slice.start();
    bool complete = m_builder->isComplete();
    if (complete) {
        // Showing the page lays out its first screen: a pass of its own.
        finishBuild();
        return;
    }
    while (!complete && slice.elapsed() < SliceMilliseconds)
        complete = m_builder->addRows(ReportTableBuilder::RowsPerTable);
    queueSlice();
}

void QuirelReport::finishBuild()
{
    m_builder.reset();
    ReportDocument *shown = m_document;
    const int scrolled = verticalScrollBar()->value();
    // The new page is laid out from the top down to the place in view:
    // from the top only, unless that place is near.
    const bool keepPlace = scrolled <= 4 * viewport()->height();
    verticalScrollBar()->setValue(0);
    m_document = m_nextDocument;
    m_nextDocument = nullptr;
    fitTables(m_document); // fitted as it was built: nothing to change
    m_ownEdit = true;
    setDocument(m_document);
    ProgramImageHandler::install(m_document);
    m_ownEdit = false;
    watch(m_document);
    m_pacer.pace(m_document);
    holdPageWidth();
    DocumentRelease::release(shown);
    // The head is the same in both, so a place near the top stays; one far
    // down would have the whole page above it laid out at once.
    if (keepPlace)
        verticalScrollBar()->setValue(scrolled);
    Q_EMIT tableComplete();
}

void QuirelReport::dropBuild()
{
    m_builder.reset();
    DocumentRelease::release(m_nextDocument);
    m_nextDocument = nullptr;
}

qreal QuirelReport::availableWidth() const
{
    return viewport()->width() - 2 * m_document->documentMargin();
}

void QuirelReport::fitTables(QTextDocument *document)
{
    const bool own = m_ownEdit;
    m_ownEdit = true;
    ReportTableBuilder::fitToWidth(document, availableWidth());
    m_ownEdit = own;
}

QSize QuirelReport::sizeHint() const
{
    return QSize(800, 600);
}

void QuirelReport::holdPageWidth()
{
    const qreal tables = ReportTableBuilder::pageWidth(m_document);
    if (tables <= 0) {
        followViewWidth();
        return;
    }
    setLineWrapColumnOrWidth(int(std::ceil(tables + 2 * m_document->documentMargin())));
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_pacer.restart();
}

void QuirelReport::followViewWidth()
{
    if (m_table)
        return;
    setLineWrapMode(QTextEdit::WidgetWidth);
    m_pacer.restart();
}

void QuirelReport::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    m_fitTimer.start(); // once a burst of resizes is over
}

void QuirelReport::refit()
{
    if (!m_table || !ReportTableBuilder::needsFitting(m_document, availableWidth()))
        return;
    // The head alone, shown while the page is built, takes a new width at
    // little cost; the whole page is built again aside at the new width and
    // replaces the one shown, which would lay out every table again for
    // each one changed (half a minute for years of batches).
    if (m_builder || m_table->rows().size() <= ReportTableBuilder::FirstRows) {
        fitTables(m_document);
        holdPageWidth();
        if (!m_builder)
            return;
    }
    dropBuild();
    buildAside();
}

void QuirelReport::print()
{
    // A new printer for every job: choices made in the dialog are not kept.
    QPrinter printer(QPrinter::HighResolution);
    printer.setCreator(QStringLiteral("Quirel"));
    printer.setDocName(m_title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

void QuirelReport::printTo(QPrinter &printer)
{
    printer.setCreator(QStringLiteral("Quirel"));
    printer.setDocName(m_title);

    std::unique_ptr<QTextDocument> clone;
    if (m_table) {
        auto copy = std::make_unique<ReportDocument>();
        ProgramImageHandler::install(copy.get());
        ReportTableBuilder(copy.get(), *m_table).buildForPrint(printer);
        clone = std::move(copy);
    } else {
        // Parented to the view's document only so that its resources, too,
        // come from the program alone; released here.
        clone.reset(m_document->clone(m_document));
        ProgramImageHandler::install(clone.get());
        ReportTableBuilder::layOutForSheets(clone.get(), printer);
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const qreal width = clone->pageSize().width();
    const qreal height = clone->pageSize().height();
    const int pages = clone->pageCount();
    for (int page = 1; page <= pages; ++page) {
        clone->drawContents(&painter, QRectF(0, (page - 1) * height, width, height));
        if (page < pages) {
            printer.newPage();
            painter.translate(0, -height);
        }
    }
    painter.end();
}
