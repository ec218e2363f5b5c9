#pragma once

#include "ReportWindow.h"

#include <QUrl>

class BatchDetailsRequest;
class QAction;
class QPushButton;

// One recorded batch from its details link; its roast log can be loaded as
// a roasting plan or saved to a file once it has arrived.
class BatchDetailsReport : public ReportWindow
{
    Q_OBJECT

public:
    explicit BatchDetailsReport(const QUrl &url);

    BatchDetailsRequest *request() const { return m_request; }

public Q_SLOTS:
    void loadAsRoastingPlan();
    void saveProfile();

private:
    void showDetails();

    BatchDetailsRequest *m_request = nullptr;
    QPushButton *m_loadPlan = nullptr;
    QAction *m_saveProfile = nullptr;
};
