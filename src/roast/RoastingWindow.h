#pragma once

#include "QuirelWindow.h"

#include <QString>
#include <QTimer>

#include <memory>

class NoticeLabel;
class QSplitter;
class QTableView;
class Roaster;
class TimerDisplay;

// The window the operator roasts in: one Roaster's indicators, controls,
// batch table and graphs, in splitters whose layout is kept per machine.
// Several windows may show one Roaster; each holds a share of it, so the
// Roaster lives at least as long as its last window.
class RoastingWindow : public QuirelWindow
{
    Q_OBJECT

public:
    explicit RoastingWindow(std::shared_ptr<Roaster> roaster);
    ~RoastingWindow() override;

    Roaster *roaster() const { return m_roaster.get(); }
    // Tells the operator something beside the session's notices, until the
    // next message: a status bar message would hide those notices.
    void showMessage(const QString &text);

public Q_SLOTS:
    void openFile();
    void saveFile();
    void autoScrollTable();
    void setTitle(const QString &title);
    void restoreTableColumnWidths();

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void openNewBatchWindow();
    // Clear, once the operator agrees to lose a batch kept nowhere.
    void clearBatches();

private:
    void buildMenus();
    void buildIndicators();
    QWidget *buildLowerPart();
    void setDefaultSizes();
    void restoreSavedState();
    void saveState();
    // "RoastingWindow/<machine key>": the layout of this machine's windows.
    QString machineStateGroup() const;

    std::shared_ptr<Roaster> m_roaster;
    QTableView *m_table;
    NoticeLabel *m_message = nullptr;
    QTimer m_autoScrollTimer;
    QSplitter *m_centralSplit;
    QSplitter *m_indicatorsSplit;
    QSplitter *m_dataViewsSplit;
    QSplitter *m_graphsSplit;
    TimerDisplay *m_timerDisplay = nullptr;
};
