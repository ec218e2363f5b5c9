#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QTimer>

#include "ReportLayoutPacer.h"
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
// setTable shows the head of the page at once and builds the whole page in
// a document of its own, a slice per event-loop pass, which then replaces
// the head. A document that the view shows lays out every edit as it is
// made, which costs twenty times the edit itself; a document built aside
// and then shown is laid out only as far as it is in view, the rest in the
// short steps of a ReportLayoutPacer.
//
// A table page keeps the width of its tables whatever the width of the
// view: its columns are fitted to the view once a resize is over, and a
// resize alone lays nothing out again (years of batches take half a minute
// to lay out).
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
    void buildSlice();
    void queueSlice();
    void finishBuild();
    void dropBuild();
    qreal availableWidth() const;
    void fitTables(QTextDocument *document);
    void buildAside();
    void refit();
    void holdPageWidth();
    void followViewWidth();
    std::unique_ptr<ReportPrintJob> printJob(QPrinter &printer) const;
    void printSlice();
    void endPrinting(bool printed);

    QString m_title;
    ReportDocument *m_document = nullptr;      // the one shown
    ReportDocument *m_nextDocument = nullptr;  // the whole page, being built
    std::unique_ptr<ReportTableBuilder> m_builder;
    std::optional<ReportTable> m_table; // the table the page shows, for printing
    bool m_sliceQueued = false;
    bool m_ownEdit = false;
    QTimer m_fitTimer;
    ReportLayoutPacer m_pacer;
    // The print under way.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<ReportPrintJob> m_printJob;
    QPointer<QProgressDialog> m_printProgress;
};
