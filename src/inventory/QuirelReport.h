#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QTimer>

#include "ReportLayoutPacer.h"
#include "ReportPageMap.h"
#include "ReportTable.h"

#include <memory>
#include <optional>

class QPrinter;
class QProgressDialog;
class ReportDocument;
class ReportPrintJob;
class ReportTableBuilder;

// The read-only view of a report page. Links are never followed: a click
// only raises anchorClicked. Pages come in through the browser's setHtml,
// or, for tables in the shared page format, through setTable.
//
// A table page is shown at once as its head (heading, column titles and
// first rows) and a stand-in for each further part of RowsPerTable rows: an
// empty block of the height the part is expected to take. Laying out the
// page then costs next to nothing, so every place on it, the end too, can
// be reached at once. A part is built in its place as it comes into view,
// the others a few per event-loop pass, until the page holds every row;
// whatever is built keeps the row at the top of the view where it is.
//
// A table page keeps the width of its tables whatever the width of the
// view: its columns are fitted to the view once a resize is over, as the
// page built anew at the new width around the row at the top of the view
// (a resize alone lays nothing out again: years of batches take seconds).
class QuirelReport : public QTextBrowser
{
    Q_OBJECT

public:
    explicit QuirelReport(QWidget *parent = nullptr);
    ~QuirelReport() override;

    QString title() const { return m_title; }

    // Replaces the page by the table; tableComplete() follows once every row
    // is in the view's document.
    void setTable(const ReportTable &table);
    // Whether the whole page is in the view's document (always so after
    // setHtml).
    bool isComplete() const;
    // Whether the page shown is laid out to its end (the scroll bar then
    // spans all of it).
    bool isLaidOut() const { return m_pacer.isLaidOut(); }
    // Builds the rest of the page at once.
    void completeTable();

    // Lays a copy of the page out for the printer and prints every sheet
    // before it returns; the view's own document is left as it is. A table
    // page prints from its rows, its column titles at the top of every
    // sheet.
    void printTo(QPrinter &printer);
    // Prints as printTo, a few sheets per pass of the event loop, and
    // returns at once; a print that takes more than a moment shows its
    // progress with Cancel. printingFinished follows.
    void startPrinting(std::unique_ptr<QPrinter> printer);
    bool isPrinting() const { return bool(m_printJob); }

    QVariant loadResource(int type, const QUrl &name) override;
    // Room for a page's heading and columns; a browser's own hint is a
    // thumbnail, and a report window without a stored size opens at it.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

public Q_SLOTS:
    void print();
    void setTitle(const QString &t);

Q_SIGNALS:
    void tableComplete();
    // A print has ended: all its sheets printed, or not (cancelled, or the
    // printer could not be painted on).
    void printingFinished(bool printed);

private:
    void watch(ReportDocument *document);
    // Shows the table page anew, built at the view's width, with `place` at
    // the top of the view.
    void showPage(const ReportPageMap::Place &place);
    void showDocument(ReportDocument *page);
    void buildPart(const QTextBlock &standIn);
    void buildSlice();
    void queueSlice();
    // Builds the parts that come into view and shows `place` at the top of
    // the view, or the end of the page.
    void keepPlace(const ReportPageMap::Place &place, bool atEnd);
    void fillView();
    // The row at the top of the view, and whether the view is at the end of
    // a page longer than it.
    ReportPageMap::Place placeInView() const;
    bool isAtEnd() const;
    void finishIfComplete();
    void dropBuild();
    qreal availableWidth() const;
    void fitTables(QTextDocument *document);
    void refit();
    void holdPageWidth();
    void followViewWidth();
    std::unique_ptr<ReportPrintJob> printJob(QPrinter &printer) const;
    void printSlice();
    void endPrinting(bool printed);
    void layOutWhole();

    QString m_title;
    ReportDocument *m_document = nullptr; // the one shown
    // Builds the parts of the table page shown until it holds every row.
    std::unique_ptr<ReportTableBuilder> m_builder;
    std::optional<ReportTable> m_table; // the table the page shows, for printing
    bool m_ownEdit = false;
    bool m_placing = false;
    QTimer m_sliceTimer;
    QTimer m_fitTimer;
    ReportLayoutPacer m_pacer;
    // The print under way.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<ReportPrintJob> m_printJob;
    QPointer<QProgressDialog> m_printProgress;
};
