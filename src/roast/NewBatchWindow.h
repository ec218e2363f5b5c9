#pragma once

#include "QuirelWindow.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <optional>

class Batch;
class GreenItemDelegate;
class GreenSelectionModel;
class NumericEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTextEdit;
class RequestInfo;
class RequestResult;
class ResultTable;
class Roaster;

// The window in which the operator records a finished batch: roasted coffee,
// green coffees and weights, roasted weight and loss, approval, notes. It
// loads the roasted coffee's roasting plan into the roaster (or none), which
// registers it to receive the batch, and saves the batch to the database or
// its roast log to a file.
class NewBatchWindow : public QuirelWindow
{
    Q_OBJECT
    Q_PROPERTY(QString timestamp READ timestamp WRITE setTimestamp NOTIFY timestampChanged)

public:
    // Columns of the roasted-coffee list.
    enum RoastedColumn {
        NameColumn = 0,
        ItemColumn = 1,
        PlanColumn = 2,
        GreenIdsColumn = 3,
        GreenQuantitiesColumn = 4,
        RoastedColumnCount = 5
    };

    NewBatchWindow();
    ~NewBatchWindow() override;

    void setRoaster(Roaster *roaster);
    QString timestamp() const { return m_timestamp; }
    // The window records one batch: once handed an ended batch, it takes no
    // later start time nor batch.
    bool holdsEndedBatch() const { return m_hasBatchData; }
    // The batch held is on its way into the database and no answer has come.
    bool awaitsSaveAnswer() const { return m_savePending; }
    // A batch was handed over and has gone into neither the database nor a file.
    bool holdsUnsavedBatch() const { return m_hasBatchData && !m_batchKept; }
    QByteArray roastLog() const { return m_roastLog; }
    Roaster *roaster() const;

public Q_SLOTS:
    void setTimestamp(const QString &t);
    void setBatchData(Batch *batch);
    void saveFile();
    void setTitle();
    void saveBatch();
    void appendNote(const QString &note);

Q_SIGNALS:
    void timestampChanged(const QString &timestamp);

protected:
    void closeEvent(QCloseEvent *event) override;
    // The roasted coffees are read again whenever the window comes to the front.
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void buildCentralWidget();
    void restoreColumnWidths();
    void storeColumnWidths();
    void requestLists();
    void receiveLists(const RequestResult &result);
    void listRoastedCoffees(const ResultTable &roasted);
    void selectGreenCoffees(int row);
    void showGreenWeight();
    // The roasted weight entered: 0 when the entry is empty, nothing while
    // it holds no number or one below 0.
    std::optional<double> roastedWeight() const;
    // Why the roasted weight cannot be saved; empty when it can, or will once
    // its expression is evaluated.
    QString roastedWeightProblem() const;
    void updateLoss();
    void updateSaveState();
    void loadProfile();
    void receiveProfile(const RequestResult &result);
    void chooseNoProfile();
    // Asks before a load clears an ended batch that nothing kept.
    bool mayClearLiveBatch();
    // A profile goes into a live session: false, and the operator told why,
    // once the session is gone.
    bool hasSession();
    void receiveSaveResult(const RequestResult &result);
    // Why saveBatch() would not send the batch now; empty when it would.
    QString refusalReason() const;
    // The green total the save stores: the sum of the coffees' uses.
    double storedGreenTotal() const;
    QString currentRoastedCell(int column) const;
    void showStatus(const QString &text);
    void send(RequestInfo *request, void (NewBatchWindow::*receiver)(const RequestResult &));

    QPointer<Roaster> m_roaster;
    QComboBox *m_roastedCoffee = nullptr;
    QStandardItemModel *m_roastedItems = nullptr;
    GreenSelectionModel *m_greenSelection = nullptr;
    GreenItemDelegate *m_greenDelegate = nullptr;
    QTableView *m_greenTable = nullptr;
    NumericEdit *m_roastedWeight = nullptr;
    QTextEdit *m_notes = nullptr;
    QCheckBox *m_approved = nullptr;
    QCheckBox *m_saveAsPlan = nullptr;
    QLabel *m_greenWeight = nullptr;
    QLabel *m_loss = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_saveHint = nullptr; // why Save is off, in view: a disabled button shows no tooltip
    QPushButton *m_saveButton = nullptr;
    QString m_timestamp;
    QString m_duration;
    QByteArray m_roastLog;
    // The machine's database id, taken with the batch: the batch is stored
    // under it even once its session is gone.
    std::optional<int> m_machineId;
    // Why the ended batch's roast log could not be made, when it could not.
    QString m_roastLogProblem;
    bool m_hasBatchData = false;
    // The batch handed over went into the database or a file.
    bool m_batchKept = false;
    bool m_savePending = false;
    bool m_listsPending = false;
    bool m_listsWantedAgain = false;
    // The lists have come at least once.
    bool m_listed = false;
};
