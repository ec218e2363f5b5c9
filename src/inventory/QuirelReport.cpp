#include "QuirelReport.h"

#include "DocumentRelease.h"
#include "ProgramImageHandler.h"
#include "ReportDocument.h"
#include "ReportPrintJob.h"
#include "ReportTableBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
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
// A print shows its progress once it has taken this long.
const int PrintProgressDelayMilliseconds = 500;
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
    if (m_printJob)
        return; // one print at a time
    // A new printer for every job: choices made in the dialog are not kept.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setCreator(QStringLiteral("Quirel"));
    printer->setDocName(m_title);
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(tr("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    startPrinting(std::move(printer));
}

std::unique_ptr<ReportPrintJob> QuirelReport::printJob(QPrinter &printer) const
{
    printer.setCreator(QStringLiteral("Quirel"));
    printer.setDocName(m_title);
    if (m_table)
        return std::make_unique<ReportPrintJob>(*m_table, printer);
    return std::make_unique<ReportPrintJob>(*m_document, printer);
}

void QuirelReport::printTo(QPrinter &printer)
{
    const std::unique_ptr<ReportPrintJob> job = printJob(printer);
    if (!job->begin())
        return;
    while (!job->printSheet()) {
    }
}

void QuirelReport::startPrinting(std::unique_ptr<QPrinter> printer)
{
    if (m_printJob || !printer)
        return;
    m_printer = std::move(printer);
    m_printJob = printJob(*m_printer);
    if (!m_printJob->begin()) {
        endPrinting(false);
        return;
    }
    m_printProgress = new QProgressDialog(tr("Printing %1").arg(m_title), tr("Cancel"), 0, m_printJob->total(), this);
    m_printProgress->setWindowTitle(tr("Print"));
    m_printProgress->setWindowModality(Qt::WindowModal);
    m_printProgress->setMinimumDuration(PrintProgressDelayMilliseconds);
    m_printProgress->setAutoReset(false);
    m_printProgress->setAutoClose(false);
    connect(m_printProgress, &QProgressDialog::canceled, this, [this] { endPrinting(false); });
    m_printProgress->setValue(0);
    QTimer::singleShot(0, this, &QuirelReport::printSlice);
}

void QuirelReport::printSlice()
{
    if (!m_printJob)
        return; // cancelled
    QElapsedTimer slice;
    slice.start();
    bool complete = false;
    do
        complete = m_printJob->printSheet();
    while (!complete && slice.elapsed() < SliceMilliseconds);
    if (complete) {
        endPrinting(true);
        return;
    }
    QTimer::singleShot(0, this, &QuirelReport::printSlice);
    // A modal progress dialog runs the event loop in here: Cancel may end
    // the print before it returns.
    if (m_printProgress)
        m_printProgress->setValue(m_printJob->done());
}

void QuirelReport::endPrinting(bool printed)
{
    if (!m_printer)
        return;
    // A job stopped before its end cancels itself.
    m_printJob.reset();
    m_printer.reset();
    if (m_printProgress) {
        m_printProgress->hide();
        m_printProgress->deleteLater();
    }
    Q_EMIT printingFinished(printed);
}
