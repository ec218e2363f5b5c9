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
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &QuirelReport::buildSlice);
    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(FitDelayMilliseconds);
    connect(&m_fitTimer, &QTimer::timeout, this, &QuirelReport::refit);
}

QuirelReport::~QuirelReport() = default;

void QuirelReport::watch(ReportDocument *document)
{
    // Any other change of the shown page (a setHtml) ends a build under way,
    // so that its parts never land in a newer page.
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
    m_table = table;
    showPage(ReportPageMap::Place());
}

void QuirelReport::showPage(const ReportPageMap::Place &place)
{
    dropBuild();
    // The head is built aside, where its edits are not laid out one by one.
    auto *page = new ReportDocument(this);
    auto builder = std::make_unique<ReportTableBuilder>(page, *m_table);
    builder->start();
    builder->fitTo(availableWidth());
    showDocument(page);
    m_ownEdit = true;
    builder->addStandIns(); // measured on the head as shown
    m_ownEdit = false;
    if (!builder->isComplete())
        m_builder = std::move(builder);
    keepPlace(place, false);
    if (m_builder) {
        queueSlice();
        return;
    }
    Q_EMIT tableComplete();
}

void QuirelReport::showDocument(ReportDocument *page)
{
    ReportDocument *shown = m_document;
    m_document = page;
    m_ownEdit = true;
    setDocument(m_document);
    ProgramImageHandler::install(m_document);
    m_ownEdit = false;
    watch(m_document);
    m_pacer.pace(m_document);
    holdPageWidth();
    DocumentRelease::release(shown);
}

void QuirelReport::layOutWhole()
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    layout->blockBoundingRect(m_document->lastBlock());
    // The scroll bar from the laid-out page now, not once the layout gets
    // round to telling.
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

bool QuirelReport::isComplete() const
{
    return !m_builder;
}

void QuirelReport::completeTable()
{
    if (!m_builder)
        return;
    const bool atEnd = isAtEnd();
    const ReportPageMap::Place place = placeInView();
    for (QTextBlock standIn = ReportPageMap::firstStandIn(m_document); standIn.isValid();
         standIn = ReportPageMap::firstStandIn(m_document))
        buildPart(standIn);
    keepPlace(place, atEnd);
    finishIfComplete();
}

void QuirelReport::buildPart(const QTextBlock &standIn)
{
    m_ownEdit = true;
    m_builder->buildPart(standIn);
    m_ownEdit = false;
}

void QuirelReport::queueSlice()
{
    // A timer rather than a posted call: the next slice waits for the next
    // event-loop pass, whatever queued it.
    m_sliceTimer.start();
}

void QuirelReport::buildSlice()
{
    if (!m_builder)
        return;
    QElapsedTimer slice;
    slice.start();
    const bool atEnd = isAtEnd();
    const ReportPageMap::Place place = placeInView();
    // Top down: a part built above the view moves the view's rows, and the
    // place is restored before the next paint.
    do {
        const QTextBlock standIn = ReportPageMap::firstStandIn(m_document);
        if (!standIn.isValid())
            break;
        buildPart(standIn);
    } while (slice.elapsed() < SliceMilliseconds);
    keepPlace(place, atEnd);
    finishIfComplete();
    if (m_builder)
        queueSlice();
}

void QuirelReport::keepPlace(const ReportPageMap::Place &place, bool atEnd)
{
    QScrollBar *bar = verticalScrollBar();
    const bool placing = m_placing;
    m_placing = true;
    // A part built where the view is to be can be taller or shorter than
    // its stand-in, and bring others into view.
    while (m_builder) {
        const qreal height = viewport()->height();
        const qreal top = atEnd ? m_document->documentLayout()->documentSize().height() - height
                                : ReportPageMap::yOf(m_document, place);
        const QList<QTextBlock> standIns = ReportPageMap::standInsBetween(m_document, top, top + height);
        if (standIns.isEmpty())
            break;
        buildPart(standIns.first());
    }
    layOutWhole();
    bar->setValue(atEnd ? bar->maximum() : qRound(ReportPageMap::yOf(m_document, place)));
    m_placing = placing;
}

void QuirelReport::fillView()
{
    if (!m_builder || m_placing)
        return;
    keepPlace(placeInView(), isAtEnd());
    finishIfComplete();
}

ReportPageMap::Place QuirelReport::placeInView() const
{
    return ReportPageMap::placeAt(m_document, verticalScrollBar()->value());
}

bool QuirelReport::isAtEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() > 0 && bar->value() == bar->maximum();
}

void QuirelReport::finishIfComplete()
{
    if (!m_builder || !m_builder->isComplete())
        return;
    m_builder.reset();
    Q_EMIT tableComplete();
}

void QuirelReport::dropBuild()
{
    m_builder.reset();
    m_sliceTimer.stop();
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
    fillView();         // a taller view shows more of the page
}

void QuirelReport::scrollContentsBy(int dx, int dy)
{
    QTextBrowser::scrollContentsBy(dx, dy);
    if (dy != 0)
        fillView();
}

void QuirelReport::refit()
{
    if (!m_table || !ReportTableBuilder::needsFitting(m_document, availableWidth()))
        return;
    const ReportPageMap::Place place = placeInView();
    // The head alone takes a new width at little cost. A longer page is
    // built anew at the new width rather than its tables changed, which
    // would lay out every one of them again for each one changed.
    if (!m_builder && m_table->rows().size() <= ReportTableBuilder::FirstRows) {
        fitTables(m_document);
        holdPageWidth();
        keepPlace(place, false);
        return;
    }
    showPage(place);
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
