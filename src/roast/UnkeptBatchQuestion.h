#pragma once

#include <QCoreApplication>

class QWidget;
class Roaster;

// The one question the roasting session asks: whether a load may clear an
// ended batch that went to no record window and into no file.
class UnkeptBatchQuestion
{
    Q_DECLARE_TR_FUNCTIONS(UnkeptBatchQuestion)

public:
    // True when nothing would be lost or the operator agrees to lose it.
    static bool allowsLoad(const Roaster *roaster, QWidget *parent);
};
