#include "BatchRecordOpening.h"

#include "NewBatchWindow.h"
#include "RoastingWindow.h"

#include <QAction>
#include <QApplication>
#include <QList>

namespace {
QList<NewBatchWindow *> shownRecordWindows()
{
    QList<NewBatchWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<NewBatchWindow *>(widget); window && window->isVisible())
            windows.append(window);
    }
    return windows;
}
} // namespace

NewBatchWindow *BatchRecordOpening::from(RoastingWindow *roasting)
{
    QAction *newBatch = nullptr;
    for (QAction *action : roasting->findChildren<QAction *>()) {
        if (action->text() == QStringLiteral("&New Batch"))
            newBatch = action;
    }
    if (!newBatch)
        return nullptr;
    const QList<NewBatchWindow *> before = shownRecordWindows();
    newBatch->trigger();
    for (NewBatchWindow *window : shownRecordWindows()) {
        if (!before.contains(window))
            return window;
    }
    return nullptr;
}
