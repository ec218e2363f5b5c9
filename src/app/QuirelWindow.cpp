/*
 * Restores the window's geometry while it is built and saves it as it closes, both under the
 * settings group; an empty group skips both. A close passes through event() first, which may
 * refuse it, and only then reaches closeEvent(), which saves the geometry and schedules the
 * deletion.
 */
#include "QuirelWindow.h"

#include "OpeningSize.h"
#include "OperatorSwitcher.h"
#include "ScrollingContents.h"
#include "UnkeptBatchQuestion.h"

#include <QCloseEvent>
#include <QSettings>
#include <QStatusBar>

namespace {
const char *const GeometryKey = "geometry";
}

QuirelWindow::QuirelWindow(const QString &settingsGroup)
    : QMainWindow(nullptr), m_settingsGroup(settingsGroup)
{
    statusBar()->addWidget(new OperatorSwitcher);
    if (!m_settingsGroup.isEmpty()) {
        QSettings settings;
        settings.beginGroup(m_settingsGroup);
        if (settings.contains(GeometryKey))
            restoreGeometry(settings.value(GeometryKey).toByteArray());
    }
    OpeningSize::keep(this);
}

QuirelWindow::~QuirelWindow() = default;

// Hides the base class's function, which is not virtual: a call through a QMainWindow pointer
// skips the wrapping.
void QuirelWindow::setCentralWidget(QWidget *contents)
{
    QMainWindow::setCentralWidget(new ScrollingContents(contents));
}

QWidget *QuirelWindow::contents() const
{
    // Null until contents are set, as there is no scroll area to look in yet.
    const auto *scroll = qobject_cast<const QScrollArea *>(centralWidget());
    return scroll ? scroll->widget() : nullptr;
}

void QuirelWindow::closeEvent(QCloseEvent *event)
{
    if (!m_settingsGroup.isEmpty()) {
        QSettings settings;
        settings.beginGroup(m_settingsGroup);
        settings.setValue(GeometryKey, saveGeometry());
    }
    QWidget::closeEvent(event);
    if (event->isAccepted())
        deleteLater();
}

bool QuirelWindow::event(QEvent *event)
{
    if (event->type() != QEvent::Close || !UnkeptBatchQuestion::closeEndsProgram(this))
        return QMainWindow::event(event);
    if (!UnkeptBatchQuestion::allowsQuit(this)) {
        event->ignore();
        return true;
    }
    // Lives until the close event has been handled, closeEvent() of derived classes included.
    const UnkeptBatchQuestion::EndAgreed agreed;
    return QMainWindow::event(event);
}

void QuirelWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        update();
    QMainWindow::changeEvent(event);
}
