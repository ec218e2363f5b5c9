#pragma once

#include "ComponentModel.h"

class QAction;

// A push button for one of the session's actions (Start Batch, End Batch, an
// operator's button).
class ActionControlModel : public ComponentModel
{
    Q_OBJECT

public:
    explicit ActionControlModel(QAction *action);

    QWidget *createDisplay() override;
    QAction *action() const { return m_action; }

private:
    QAction *m_action; // not owned
};
