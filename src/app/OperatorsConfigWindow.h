/*
 * Declares the window whose single name field feeds NewOperatorRequest through addOperator.
 */
#pragma once

#include "QuirelWindow.h"

class QLineEdit;

// Adds operators.
class OperatorsConfigWindow : public QuirelWindow
{
    Q_OBJECT

public:
    OperatorsConfigWindow();

private:
    void addOperator();

    QLineEdit *m_nameEdit = nullptr;
};
