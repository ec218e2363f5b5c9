#include "QuirelReport.h"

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

#include <memory>

namespace {
// Work per event-loop pass while a page is built.
const qint64 SliceMilliseconds = 25;
} // namespace

QuirelReport::QuirelReport(QWidget *parent) : QTextBrowser(parent), m_title(tr("Quirel Report"))
{
    setOpenLinks(false);
    m_document = new ReportDocument(this);
    setDocument(m_document);
    ProgramImageHandler::install(m_document);
    watch(m_document);
}

QuirelReport::~QuirelReport() = default;

void QuirelReport::watch(ReportDocument *document)
{
    // Any other change of the shown page (a setHtml) ends a build under way,
    // so that its result never replaces a newer page.
    connect(document, &QTextDocument::contentsChange, this, [this, document](int, int, int) {
        if (!m_ownEdit && document == m_document)
            dropBuild();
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
    m_ownEdit = true;
    ReportTableBuilder head(m_document, table);
    head.start();
    m_ownEdit = false;
    if (head.isComplete()) {
        Q_EMIT tableComplete();
        return;
    }
    m_nextDocument = new ReportDocument(this);
    m_builder = std::make_unique<ReportTableBuilder>(m_nextDocument, table);
    m_builder->start();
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
    bool complete = false;
    while (!complete && slice.elapsed() < SliceMilliseconds)
        complete = m_builder->addRows(ReportTableBuilder::RowsPerTable);
    if (complete)
        finishBuild();
    else
        queueSlice();
}

void QuirelReport::finishBuild()
{
    m_builder.reset();
    ReportDocument *shown = m_document;
    const int scrolled = verticalScrollBar()->value();
    m_document = m_nextDocument;
    m_nextDocument = nullptr;
    m_ownEdit = true;
    setDocument(m_document);
    ProgramImageHandler::install(m_document);
    m_ownEdit = false;
    watch(m_document);
    delete shown;
    // The head is the same in both, so the place the reader scrolled to stays.
    verticalScrollBar()->setValue(scrolled);
    Q_EMIT tableComplete();
}

void QuirelReport::dropBuild()
{
    m_builder.reset();
    delete m_nextDocument;
    m_nextDocument = nullptr;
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
    completeTable(); // the printed page holds every row
    printer.setCreator(QStringLiteral("Quirel"));
    printer.setDocName(m_title);

    // Parented to the view's document only so that its resources, too, come
    // from the program alone; released here.
    const std::unique_ptr<QTextDocument> clone(m_document->clone(m_document));
    ProgramImageHandler::install(clone.get());
    clone->setUseDesignMetrics(true);
    clone->documentLayout()->setPaintDevice(&printer);
    clone->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    clone->setDocumentMargin(0);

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
